/*
 * Turns a fixed-size, NUL-padded byte field into text. Reading stops at the first NUL or at the
 * field's end, and bytes outside printable ASCII become spaces.
 */
#include "music/module_text.h"

std::string module_text_field(const char* bytes, size_t size) {
    std::string text;
    for (size_t i = 0; i < size && bytes[i] != 0; ++i) {
        const auto c = static_cast<unsigned char>(bytes[i]);
        text += (c >= 32 && c < 127) ? static_cast<char>(c) : ' ';
    }
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
}
