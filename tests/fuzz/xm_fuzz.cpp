// Fuzz target: arbitrary bytes as an XM image. A song that loads must keep
// the sample invariant the mixer relies on; it is then rendered for two
// seconds through the offline path, on a mixer path and in a profile
// chosen by the input's size so that every path and profile sees inputs
// and a crash reproduces, and freed.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "music/memory_file.h"
#include "music/mixer.h"
#include "music/offline_render.h"
#include "support/sample_invariant.h"

namespace {
const uint8_t* fuzz_data = nullptr;
int32_t fuzz_size = 0;

void* open_fuzz_image(void*) { return memfile_open_image(fuzz_data, fuzz_size); }

MixerIsa path_for(size_t size) {
    const auto wanted = static_cast<MixerIsa>(size % 3);
    return static_cast<int>(wanted) <= static_cast<int>(mixer_best_isa()) ? wanted : mixer_best_isa();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 24)) return 0;
    fuzz_data = data;
    fuzz_size = static_cast<int32_t>(size);
    music_set_file_callbacks(open_fuzz_image, memfile_close, memfile_read, memfile_seek, memfile_tell);
    // Either profile, chosen by the size as the path is.
    const PlayProfile profile = (size / 3) % 2 ? PlayProfile::tracker : PlayProfile::exact;
    Module* module = music_load(nullptr, nullptr, profile);
    if (!module) return 0;
    const std::string fault = module_sample_fault(*module);
    if (!fault.empty()) {
        std::fprintf(stderr, "loaded sample breaks the invariant: %s\n", fault.c_str());
        __builtin_trap();
    }
    mixer_use_isa(path_for(size));
    if (music_render_start(module, 44100)) {
        for (int block = 0; block < 100; ++block) music_render_block(module);  // two seconds
        music_render_stop(module);
    }
    music_free(module);
    return 0;
}
