// Fuzz target: arbitrary bytes as a song image (XM or S3M), loaded and freed only, so
// the loader alone runs thousands of inputs a second. What loads must keep
// the sample invariant the mixer relies on.
#include <cstdio>
#include <string>

#include "music/loader.h"
#include "support/sample_invariant.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 24)) return 0;
    // Both profiles' loaders: the tracker's also reads the older layouts.
    for (PlayProfile profile : {PlayProfile::exact, PlayProfile::tracker}) {
        Module* module = music_load_image(data, static_cast<int32_t>(size), profile);
        if (!module) continue;
        const std::string fault = module_sample_fault(*module);
        if (!fault.empty()) {
            std::fprintf(stderr, "loaded sample breaks the invariant: %s\n", fault.c_str());
            __builtin_trap();
        }
        music_release(module);
    }
    return 0;
}
