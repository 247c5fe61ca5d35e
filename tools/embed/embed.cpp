// embed INPUT OUTPUT.cpp ARRAY_SYMBOL [SIZE_SYMBOL]: turns a file into C++
// source that links it into an executable as a byte array (and its length).
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    if (argc != 4 && argc != 5) {
        std::fprintf(stderr, "usage: embed INPUT OUTPUT.cpp ARRAY_SYMBOL [SIZE_SYMBOL]\n");
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "embed: cannot read %s\n", argv[1]);
        return 1;
    }
    const std::vector<unsigned char> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    std::FILE* out = std::fopen(argv[2], "w");
    if (!out) {
        std::fprintf(stderr, "embed: cannot write %s\n", argv[2]);
        return 1;
    }
    std::fprintf(out, "// Generated from %s by embed; do not edit.\n#include <cstdint>\n\n", argv[1]);
    std::fprintf(out, "alignas(16) extern const uint8_t %s[] = {", argv[3]);
    for (size_t i = 0; i < bytes.size(); ++i) std::fprintf(out, "%s%u,", i % 24 ? "" : "\n", bytes[i]);
    if (bytes.empty()) std::fprintf(out, "0");
    std::fprintf(out, "\n};\n");
    if (argc == 5) std::fprintf(out, "extern const int32_t %s = %zu;\n", argv[4], bytes.size());
    return std::fclose(out) == 0 ? 0 : 1;
}
