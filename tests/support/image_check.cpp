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
//   image_check sharper SHARP.png SOFT.png RATIO
//       the mean absolute Laplacian below the band (mesh and particles) of
//       the first shot's picture is at least RATIO times the second's.
//   image_check pillarbox SHOT.png
//       outside the centred 4:3 picture the shot is black, inside it is not.
//   image_check same A.png B.png MAX_MEAN MAX_SHARE
//       two pictures of the same frame from different rasterisers: the mean
//       absolute difference (0-255 per channel) is at most MAX_MEAN and the
//       share of pixels off by more than 48 in a channel at most MAX_SHARE,
//       over the whole and over the band and the scene below it; prints the
//       figures and the whole pixel shift that best lines the scenes up.
//   image_check close A.png B.png MAX_MEAN MAX_SHARE
//       two frames of the same size, pixel for pixel at their full size (no
//       averaging down): the same bounds as `same`, and prints how many
//       pixels differ at all and the largest difference.
// Shots larger than 640x480 are read as their centred 4:3 picture,
// averaged down to 640x480, so band, scene and text work on any screen.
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

// The largest centred 4:3 area of a shot: where the device puts its picture.
struct Area {
    int x, y, width, height;
};

Area picture_area(const Image& shot) {
    const int width = std::min(shot.width, shot.height * 4 / 3);
    const int height = width * 3 / 4;
    return {(shot.width - width) / 2, (shot.height - height) / 2, width, height};
}

// Each 640x480 pixel takes the mean of the shot pixels whose centres fall in it.
Image down_to_640x480(const Image& shot) {
    const Area a = picture_area(shot);
    Image out{640, 480, std::vector<uint8_t>(640 * 480 * 3)};
    std::vector<double> sums(640 * 480 * 3, 0.0);
    std::vector<int> counts(640 * 480, 0);
    for (int y = 0; y < a.height; ++y) {
        const int oy = static_cast<int>((y + 0.5) * 480 / a.height);
        for (int x = 0; x < a.width; ++x) {
            const int ox = static_cast<int>((x + 0.5) * 640 / a.width);
            const size_t o = static_cast<size_t>(oy) * 640 + ox;
            for (int c = 0; c < 3; ++c) sums[o * 3 + c] += shot.at(a.x + x, a.y + y)[c];
            ++counts[o];
        }
    }
    for (size_t o = 0; o < counts.size(); ++o) {
        for (int c = 0; c < 3; ++c) {
            out.rgb[o * 3 + c] = static_cast<uint8_t>(counts[o] ? std::lround(sums[o * 3 + c] / counts[o]) : 0);
        }
    }
    return out;
}

bool read_picture(const std::string& path, Image* picture) {
    Image shot;
    if (!read_png(path, &shot) || shot.width < 640 || shot.height < 480) return false;
    *picture = shot.width == 640 && shot.height == 480 ? shot : down_to_640x480(shot);
    return true;
}

double mean_abs_laplacian(const Image& shot, const Area& a) {
    double sum = 0;
    long count = 0;
    for (int y = std::max(a.y, 1); y < a.y + a.height - 1; ++y) {
        for (int x = std::max(a.x, 1); x < a.x + a.width - 1; ++x) {
            for (int c = 0; c < 3; ++c) {
                const int l = 4 * shot.at(x, y)[c] - shot.at(x - 1, y)[c] - shot.at(x + 1, y)[c] -
                              shot.at(x, y - 1)[c] - shot.at(x, y + 1)[c];
                sum += std::abs(l);
                ++count;
            }
        }
    }
    return count ? sum / static_cast<double>(count) : 0;
}

// The part of the picture below the band, where the mesh and the particles are.
Area below_band(const Image& shot) {
    Area a = picture_area(shot);
    const int band_rows = a.height * 208 / 480;
    a.y += band_rows;
    a.height -= band_rows;
    return a;
}

int sharper(const std::string& sharp_path, const std::string& soft_path, double ratio) {
    Image sharp, soft;
    if (!read_png(sharp_path, &sharp) || !read_png(soft_path, &soft)) return 1;
    const double a = mean_abs_laplacian(sharp, below_band(sharp)), b = mean_abs_laplacian(soft, below_band(soft));
    std::printf("sharpness: mean absolute Laplacian %.2f against %.2f (ratio %.2f, asked %.2f)\n", a, b,
                b > 0 ? a / b : 0.0, ratio);
    return a >= ratio * b && a > 0 ? 0 : 1;
}

int pillarbox(const std::string& path) {
    Image shot;
    if (!read_png(path, &shot)) return 1;
    const Area a = picture_area(shot);
    long bar_pixels = 0, lit_bar_pixels = 0, lit_picture_pixels = 0;
    for (int y = 0; y < shot.height; ++y) {
        for (int x = 0; x < shot.width; ++x) {
            const uint8_t* p = shot.at(x, y);
            const bool lit = p[0] + p[1] + p[2] > 6;
            const bool inside = x >= a.x && x < a.x + a.width && y >= a.y && y < a.y + a.height;
            if (inside) {
                lit_picture_pixels += lit;
            } else {
                ++bar_pixels;
                lit_bar_pixels += lit;
            }
        }
    }
    std::printf("pillarbox: picture %dx%d at %d,%d; %ld of %ld bar pixels lit; %ld picture pixels lit\n", a.width,
                a.height, a.x, a.y, lit_bar_pixels, bar_pixels, lit_picture_pixels);
    return lit_bar_pixels == 0 && lit_picture_pixels > static_cast<long>(a.width) * a.height / 4 ? 0 : 1;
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
    if (!read_picture(path, &shot)) {
        std::printf("%s: not a readable screenshot of at least 640x480\n", path.c_str());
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
    if (!read_picture(first_path, &first) || !read_picture(second_path, &second)) return 1;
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
    if (!read_picture(path, &shot)) return 1;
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
struct Difference {
    double mean = 0;   // per channel, 0-255
    double share = 0;  // of pixels off by more than 48 in a channel
};

// Over area a of the first picture, against the second moved by (dx, dy).
Difference difference(const Image& a_image, const Image& b_image, const Area& a, int dx, int dy) {
    double sum = 0;
    long pixels = 0, off = 0;
    for (int y = std::max(a.y, -dy); y < std::min(a.y + a.height, a_image.height - dy); ++y) {
        for (int x = std::max(a.x, -dx); x < std::min(a.x + a.width, a_image.width - dx); ++x) {
            const uint8_t* p = a_image.at(x, y);
            const uint8_t* q = b_image.at(x + dx, y + dy);
            int worst = 0;
            for (int c = 0; c < 3; ++c) {
                const int d = std::abs(p[c] - q[c]);
                sum += d;
                worst = std::max(worst, d);
            }
            off += worst > 48;
            ++pixels;
        }
    }
    if (pixels == 0) return {};
    return {sum / (3.0 * static_cast<double>(pixels)), static_cast<double>(off) / static_cast<double>(pixels)};
}

int same(const char* first, const char* second, double max_mean, double max_share) {
    Image a, b;
    if (!read_picture(first, &a) || !read_picture(second, &b)) {
        std::fprintf(stderr, "cannot read %s or %s as a picture of at least 640x480\n", first, second);
        return 1;
    }
    const struct {
        const char* name;
        Area area;
    } parts[] = {{"whole", {0, 0, 640, 480}}, {"band", {0, 0, 640, 208}}, {"scene", below_band(a)}};
    bool ok = true;
    for (const auto& part : parts) {
        const Difference d = difference(a, b, part.area, 0, 0);
        std::printf("%s: mean difference %.2f, pixels off by more than 48: %.2f%%\n", part.name, d.mean, 100 * d.share);
        ok = ok && d.mean <= max_mean && d.share <= max_share;
    }
    int best_dx = 0, best_dy = 0;
    double best = 1e9;
    for (int dy = -2; dy <= 2; ++dy) {
        for (int dx = -2; dx <= 2; ++dx) {
            const double mean = difference(a, b, parts[2].area, dx, dy).mean;
            if (mean < best) best = mean, best_dx = dx, best_dy = dy;
        }
    }
    std::printf("scene lines up best moved by (%d, %d): mean difference %.2f\n", best_dx, best_dy, best);
    if (!ok) std::fprintf(stderr, "the pictures differ by more than %.2f mean or %.2f%% of pixels\n", max_mean, 100 * max_share);
    return ok ? 0 : 1;
}
int close(const char* first, const char* second, double max_mean, double max_share) {
    Image a, b;
    if (!read_png(first, &a) || !read_png(second, &b) || a.width != b.width || a.height != b.height) {
        std::fprintf(stderr, "cannot read %s and %s as frames of one size\n", first, second);
        return 1;
    }
    const Difference d = difference(a, b, {0, 0, a.width, a.height}, 0, 0);
    long differing = 0;
    int largest = 0;
    for (size_t i = 0; i < a.rgb.size(); i += 3) {
        int worst = 0;
        for (int c = 0; c < 3; ++c) worst = std::max(worst, std::abs(a.rgb[i + c] - b.rgb[i + c]));
        differing += worst > 0;
        largest = std::max(largest, worst);
    }
    std::printf("%dx%d: mean difference %.4f, pixels off by more than 48: %.4f%%, pixels that differ: %ld, "
                "largest difference: %d\n",
                a.width, a.height, d.mean, 100 * d.share, differing, largest);
    const bool ok = d.mean <= max_mean && d.share <= max_share;
    if (!ok) std::fprintf(stderr, "the frames differ by more than %.4f mean or %.4f%% of pixels\n", max_mean, 100 * max_share);
    return ok ? 0 : 1;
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
    if (command == "sharper" && argc == 5) return sharper(argv[2], argv[3], std::atof(argv[4]));
    if (command == "pillarbox" && argc == 3) return pillarbox(argv[2]);
    if (command == "same" && argc == 6) return same(argv[2], argv[3], std::atof(argv[4]), std::atof(argv[5]));
    if (command == "close" && argc == 6) return close(argv[2], argv[3], std::atof(argv[4]), std::atof(argv[5]));
    std::fprintf(stderr, "usage: image_check band|pillarbox SHOT.png | scene A.png B.png | text SHOT.png Y0 Y1 MIN |\n"
                         "       region SHOT.png X Y W H | sharper SHARP.png SOFT.png RATIO |\n"
                         "       same|close A.png B.png MAX_MEAN MAX_SHARE\n");
    return 2;
}
