// Loads XM images built in memory through the player's memory-file operations.
#pragma once
#include <memory>
#include <vector>

#include "music/module.h"

struct ModuleFree {
    void operator()(Module* module) const { music_free(module); }
};
using ModulePtr = std::unique_ptr<Module, ModuleFree>;

// Installs memory-file operations over the image and loads it.
ModulePtr load_xm(const std::vector<uint8_t>& image, SampleLoadCallback on_sample_load = nullptr,
                  PlayProfile profile = PlayProfile::exact);
inline ModulePtr load_xm(const std::vector<uint8_t>& image, PlayProfile profile) {
    return load_xm(image, nullptr, profile);
}
void install_image_callbacks(const std::vector<uint8_t>& image);
