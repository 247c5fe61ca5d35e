// Writes RGBA pictures as PNG files (the alpha is dropped).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

bool write_png_rgb(const std::string& path, int width, int height, const std::vector<uint8_t>& rgba);
