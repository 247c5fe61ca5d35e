// Fuzz target: arbitrary bytes as an XM image. A song that loads is rendered
// for two seconds through the offline path and freed.
#include <cstddef>
#include <cstdint>

#include "music/memory_file.h"
#include "music/output.h"

namespace {
const uint8_t* fuzz_data = nullptr;
int32_t fuzz_size = 0;

void* open_fuzz_image(void*) { return memfile_open_image(fuzz_data, fuzz_size); }
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 24)) return 0;
    fuzz_data = data;
    fuzz_size = static_cast<int32_t>(size);
    music_set_file_callbacks(open_fuzz_image, memfile_close, memfile_read, memfile_seek, memfile_tell);
    Module* module = music_load(nullptr, nullptr);
    if (!module) return 0;
    if (music_render_start(module, 44100)) {
        for (int block = 0; block < 100; ++block) music_render_block();  // two seconds
        music_render_stop();
    }
    music_free(module);
    return 0;
}
