/*
 * Loads an in-memory XM image by pointing the player's file callbacks at it. load_xm records the
 * image in a file-wide pointer, and open_current, called for the null name passed to music_load,
 * opens a memory file over that image.
 */
#include "support/xm_load.h"

#include "music/memory_file.h"

namespace {
const std::vector<uint8_t>* current_image = nullptr;

void* open_current(void*) {
    return memfile_open_image(current_image->data(), static_cast<int32_t>(current_image->size()));
}
}  // namespace

void install_image_callbacks(const std::vector<uint8_t>& image) {
    current_image = &image;
    music_set_file_callbacks(open_current, memfile_close, memfile_read, memfile_seek, memfile_tell);
}

ModulePtr load_xm(const std::vector<uint8_t>& image, SampleLoadCallback on_sample_load, PlayProfile profile) {
    install_image_callbacks(image);
    return ModulePtr(music_load(nullptr, on_sample_load, profile));
}
