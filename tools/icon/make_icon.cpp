// make_icon OUT.png SIZE: the program's icon, drawn here: a rounded square
// of the band's dusk (violet above, amber at the horizon, dark hills) with a
// pale quill across it, supersampled 4 x 4 for smooth edges.
#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {
struct Rgba {
    double r, g, b, a;
};

double mix(double a, double b, double t) { return a + (b - a) * t; }

bool inside_rounded_square(double x, double y) {
    constexpr double kRadius = 0.18;
    const double dx = std::max({kRadius - x, 0.0, x - (1 - kRadius)});
    const double dy = std::max({kRadius - y, 0.0, y - (1 - kRadius)});
    return dx * dx + dy * dy <= kRadius * kRadius;
}

// Distance from (x, y) to the segment a-b, and where along it the nearest point lies.
double segment_distance(double x, double y, double ax, double ay, double bx, double by, double* along) {
    const double vx = bx - ax, vy = by - ay;
    const double t = std::clamp(((x - ax) * vx + (y - ay) * vy) / (vx * vx + vy * vy), 0.0, 1.0);
    *along = t;
    return std::hypot(x - (ax + t * vx), y - (ay + t * vy));
}

Rgba colour_at(double x, double y) {
    if (!inside_rounded_square(x, y)) return {0, 0, 0, 0};
    // Sky: deep violet at the top to amber at the horizon.
    const double t = std::clamp(y / 0.72, 0.0, 1.0);
    Rgba c{mix(0.16, 0.98, t * t), mix(0.08, 0.55, t * t), mix(0.36, 0.30, t), 1};
    const double hills = 0.70 + 0.05 * std::sin(x * 9.0) + 0.03 * std::sin(x * 23.0 + 1.0);
    if (y > hills) c = {mix(0.22, 0.10, (y - hills) / 0.3), 0.09, mix(0.30, 0.16, (y - hills) / 0.3), 1};
    // The quill: a tapering vane from the upper right to the nib at the lower left.
    double along = 0;
    const double d = segment_distance(x, y, 0.80, 0.14, 0.24, 0.84, &along);
    const double width = 0.015 + 0.085 * std::sin(along * 3.14159 * 0.9) * (1 - along * 0.4);
    if (d < width) c = {0.97, 0.94, 0.86, 1};
    if (d < 0.012 && along > 0.05) c = {0.75, 0.68, 0.58, 1};  // the shaft
    return c;
}
}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: make_icon OUT.png SIZE\n");
        return 2;
    }
    const int size = std::atoi(argv[2]);
    if (size < 16 || size > 1024) return 2;
    constexpr int kSub = 4;
    std::vector<uint8_t> pixels(static_cast<size_t>(size) * size * 4);
    for (int py = 0; py < size; ++py) {
        for (int px = 0; px < size; ++px) {
            Rgba sum{0, 0, 0, 0};
            for (int sy = 0; sy < kSub; ++sy) {
                for (int sx = 0; sx < kSub; ++sx) {
                    const Rgba c = colour_at((px + (sx + 0.5) / kSub) / size, (py + (sy + 0.5) / kSub) / size);
                    sum = {sum.r + c.r * c.a, sum.g + c.g * c.a, sum.b + c.b * c.a, sum.a + c.a};
                }
            }
            uint8_t* out = &pixels[(static_cast<size_t>(py) * size + px) * 4];
            const double alpha = sum.a / (kSub * kSub);
            const double unpremultiply = sum.a > 0 ? 1 / sum.a : 0;
            out[0] = static_cast<uint8_t>(std::lround(255 * sum.r * unpremultiply));
            out[1] = static_cast<uint8_t>(std::lround(255 * sum.g * unpremultiply));
            out[2] = static_cast<uint8_t>(std::lround(255 * sum.b * unpremultiply));
            out[3] = static_cast<uint8_t>(std::lround(255 * alpha));
        }
    }
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(size);
    image.height = static_cast<png_uint_32>(size);
    image.format = PNG_FORMAT_RGBA;
    if (!png_image_write_to_file(&image, argv[1], 0, pixels.data(), 0, nullptr)) {
        std::fprintf(stderr, "make_icon: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
