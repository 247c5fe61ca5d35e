#include "png_file.h"

#include <png.h>

#include <csetjmp>
#include <cstdio>

namespace {
// libpng reports errors by jumping out of the writer; the file is closed and
// removed by the caller either way.
bool encode(std::FILE* file, int width, int height, const std::vector<uint8_t>& rgba) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!png) return false;
    png_infop info = png_create_info_struct(png);
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, info ? &info : nullptr);
        return false;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8, PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    // A capture is a stream of frames for a video encoder: the fastest
    // deflate level writes them several times faster than the default,
    // with the same pixels, for files about a third larger. One filter for
    // every row (Up suits the smooth pictures) spares the per-row search.
    png_set_compression_level(png, 1);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_UP);
    png_write_info(png, info);
    // The alpha byte of each pixel is dropped on the way out.
    png_set_filler(png, 0, PNG_FILLER_AFTER);
    for (int y = 0; y < height; ++y) {
        png_write_row(png, rgba.data() + static_cast<size_t>(y) * width * 4);
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}
}  // namespace

bool write_png_rgb(const std::string& path, int width, int height, const std::vector<uint8_t>& rgba) {
    // Written beside and renamed into place: a picture interrupted or cut
    // short by a full disk never appears under its name.
    const std::string part = path + ".part";
    std::FILE* file = std::fopen(part.c_str(), "wb");
    if (!file) return false;
    const bool encoded = encode(file, width, height, rgba);
    const bool closed = std::fclose(file) == 0;
    if (!encoded || !closed || std::rename(part.c_str(), path.c_str()) != 0) {
        std::remove(part.c_str());
        return false;
    }
    return true;
}
