// image_check: measures screenshots for the end-to-end tests.
//   image_check band SHOT.png
//       screen rows 0-207 against texture rows 48-255 of the decoded band
//       picture, sampled as the device samples it (texel centres half a
//       pixel off, linear filtering).
//   image_check scene FIRST.png SECOND.png
//       the part below the band holds a lit, coloured scene that moves
//       between the two shots.
//   image_check text SHOT.png Y0 Y1 MIN
//       at least MIN pixels in rows Y0 to Y1 - 1 carry the scroller's warm
//       tint (red 255, green 232, blue 128, at any alpha over the dark).
//   image_check region SHOT.png X Y W H
//       prints the mean colour and brightness spread of a region.
#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "gfx/texture.h"

extern const uint8_t background_image[];

namespace {
struct Image {
    int width = 0, height = 0;
    std::vector<uint8_t> rgb;
    const uint8_t* at(int x, int y) const { return &rgb[(static_cast<size_t>(y) * width + x) * 3]; }
};

bool read_png(const std::string& path, Image* image) {
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&png, path.c_str())) return false;
    png.format = PNG_FORMAT_RGB;
    image->width = static_cast<int>(png.width);
    image->height = static_cast<int>(png.height);
    image->rgb.resize(PNG_IMAGE_SIZE(png));
    return png_image_finish_read(&png, nullptr, image->rgb.data(), 0, nullptr) != 0;
}

Image decoded_band() {
    std::vector<uint16_t> texels(1024 * 256);
    for (int by = 0; by < 64; ++by) {
        for (int bx = 0; bx < 256; ++bx) {
            gfx_decode_dxt1_block(background_image + 8 * (by * 256 + bx), &texels[by * 4 * 1024 + bx * 4], 1024);
        }
    }
    Image band{1024, 256, std::vector<uint8_t>(1024 * 256 * 3)};
    for (size_t i = 0; i < texels.size(); ++i) {
        const int r = texels[i] >> 11, g = (texels[i] >> 5) & 63, b = texels[i] & 31;
        band.rgb[3 * i] = static_cast<uint8_t>((r << 3) | (r >> 2));
        band.rgb[3 * i + 1] = static_cast<uint8_t>((g << 2) | (g >> 4));
        band.rgb[3 * i + 2] = static_cast<uint8_t>((b << 3) | (b >> 2));
    }
    return band;
}

int band(const std::string& path) {
    Image shot;
    if (!read_png(path, &shot) || shot.width < 640 || shot.height < 208) {
        std::printf("%s: not a readable 640x480 screenshot\n", path.c_str());
        return 1;
    }
    const Image picture = decoded_band();
    std::vector<int> errors;
    double brightness = 0;
    for (int y = 0; y < 208; ++y) {
        for (int x = 0; x < 640; ++x) {
            // Pixel centres fall on texel corners: the four texels around them weigh equally.
            const int tx0 = (x + 1023) % 1024, ty0 = y + 47;
            for (int c = 0; c < 3; ++c) {
                const double expected = (picture.at(tx0, ty0)[c] + picture.at(x, ty0)[c] + picture.at(tx0, ty0 + 1)[c] +
                                         picture.at(x, ty0 + 1)[c]) / 4.0;
                errors.push_back(static_cast<int>(std::lround(std::fabs(expected - shot.at(x, y)[c]))));
                brightness += shot.at(x, y)[c];
            }
        }
    }
    std::sort(errors.begin(), errors.end());
    const double mean_brightness = brightness / static_cast<double>(errors.size());
    const int median = errors[errors.size() / 2];
    const double close = static_cast<double>(std::upper_bound(errors.begin(), errors.end(), 12) - errors.begin()) /
                         static_cast<double>(errors.size());
    // The particles and the mesh may cover parts of the band; the rest must match.
    std::printf("band: mean brightness %.1f, error median %d, within 12 levels %.1f%%\n", mean_brightness, median,
                100 * close);
    return (mean_brightness > 30 && median <= 3 && close >= 0.6) ? 0 : 1;
}

int scene(const std::string& first_path, const std::string& second_path) {
    Image first, second;
    if (!read_png(first_path, &first) || !read_png(second_path, &second)) return 1;
    int lit = 0, coloured = 0, changed = 0, total = 0;
    for (int y = 208; y < 480; ++y) {
        for (int x = 0; x < 640; ++x, ++total) {
            const uint8_t* a = first.at(x, y);
            const uint8_t* b = second.at(x, y);
            const int sum = a[0] + a[1] + a[2];
            lit += sum > 150;
            coloured += sum > 150 && (std::max({a[0], a[1], a[2]}) - std::min({a[0], a[1], a[2]})) > 60;
            changed += std::abs(a[0] - b[0]) + std::abs(a[1] - b[1]) + std::abs(a[2] - b[2]) > 30;
        }
    }
    std::printf("scene: lit %.1f%%, coloured %.1f%%, changed %.1f%%\n", 100.0 * lit / total, 100.0 * coloured / total,
                100.0 * changed / total);
    return (lit > total / 50 && coloured > total / 100 && changed > total / 100) ? 0 : 1;
}

int text(const std::string& path, int y0, int y1, int minimum) {
    Image shot;
    if (!read_png(path, &shot)) return 1;
    int tinted = 0;
    for (int y = y0; y < y1 && y < shot.height; ++y) {
        for (int x = 0; x < shot.width; ++x) {
            const uint8_t* p = shot.at(x, y);
            if (p[0] < 90) continue;
            const double g = p[1] / static_cast<double>(p[0]), b = p[2] / static_cast<double>(p[0]);
            tinted += g > 0.86 && g < 0.96 && b > 0.4 && b < 0.56;
        }
    }
    std::printf("text: %d tinted pixels in rows %d-%d\n", tinted, y0, y1 - 1);
    return tinted >= minimum ? 0 : 1;
}

int region(const std::string& path, int x0, int y0, int w, int h) {
    Image shot;
    if (!read_png(path, &shot)) return 1;
    double sum[3] = {0, 0, 0};
    int bright = 0;
    for (int y = y0; y < y0 + h && y < shot.height; ++y) {
        for (int x = x0; x < x0 + w && x < shot.width; ++x) {
            const uint8_t* p = shot.at(x, y);
            for (int c = 0; c < 3; ++c) sum[c] += p[c];
            bright += (p[0] + p[1] + p[2]) > 120;
        }
    }
    const double n = static_cast<double>(w) * h;
    std::printf("mean %.1f %.1f %.1f bright_pixels %d\n", sum[0] / n, sum[1] / n, sum[2] / n, bright);
    return 0;
}
}  // namespace

int main(int argc, char** argv) {
    const std::string command = argc > 1 ? argv[1] : "";
    if (command == "band" && argc == 3) return band(argv[2]);
    if (command == "scene" && argc == 4) return scene(argv[2], argv[3]);
    if (command == "text" && argc == 6) return text(argv[2], std::atoi(argv[3]), std::atoi(argv[4]), std::atoi(argv[5]));
    if (command == "region" && argc == 7) {
        return region(argv[2], std::atoi(argv[3]), std::atoi(argv[4]), std::atoi(argv[5]), std::atoi(argv[6]));
    }
    std::fprintf(stderr, "usage: image_check band SHOT.png | region SHOT.png X Y W H\n");
    return 2;
}
