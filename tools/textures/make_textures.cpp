// make_textures DIR: the mesh's two textures and the particle sprite, as
// packed R5G6B5 images with full box-filtered mip chains:
//   mesh_a.r565    256 x 256: the mesh's own coordinates as a pattern
//   mesh_b.r565    256 x 256: an environment that reads as reflected light
//   particle.r565  32 x 32:   a soft round glow
// and a PPM of each level 0 for looking at.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {
constexpr double kPi = 3.14159265358979323846;

// Channels are nominally 0 to 1. Sums may exceed that until they are clamped by min, r565 or the
// PPM writer.
struct Rgb {
    double r, g, b;
};

using Picture = std::vector<Rgb>;  // square, side from its size

// Three cosines a third of a turn apart give a smooth colour wheel with period 1 in h, with each
// channel in [0, 1]. For example, h = 0 gives (1, 0.25, 0.25).
Rgb hue(double h) {
    const double r = 0.5 + 0.5 * std::cos(2 * kPi * (h + 0.0));
    const double g = 0.5 + 0.5 * std::cos(2 * kPi * (h - 1.0 / 3));
    const double b = 0.5 + 0.5 * std::cos(2 * kPi * (h - 2.0 / 3));
    return {r, g, b};
}

// Tiles of colour that change with both coordinates, framed by bright
// grid lines: the tumbling mesh shows how its surface is parametrised.
Picture coordinates_pattern(int side) {
    Picture p(static_cast<size_t>(side * side));
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x) {
            // Sampling at pixel centres keeps u and v strictly inside (0, 1), so cell indices stay
            // 0 to 3.
            const double u = (x + 0.5) / side, v = (y + 0.5) / side;
            const int cell_u = static_cast<int>(u * 4), cell_v = static_cast<int>(v * 4);
            Rgb c = hue(0.55 + 0.12 * cell_u + 0.05 * cell_v);
            // Neighbouring cells alternate between 0.45 and 0.8 in brightness, like a
            // checkerboard.
            const double shade = 0.45 + 0.35 * ((cell_u + cell_v) % 2);
            c = {c.r * shade, c.g * shade, c.b * shade};
            const double fu = u * 4 - cell_u, fv = v * 4 - cell_v;
            const double edge = std::min({fu, 1 - fu, fv, 1 - fv});
            // edge is the distance to the nearest cell border in cell units. The line falls to 1/e
            // at about 0.028 of a cell, which is under 2 pixels of a 64-pixel cell at side 256.
            const double line = std::exp(-edge * edge / 0.0008);
            const double dot = std::exp(-((fu - 0.5) * (fu - 0.5) + (fv - 0.5) * (fv - 0.5)) / 0.01);
            p[static_cast<size_t>(y * side + x)] = {std::min(1.0, c.r + line * 0.9 + dot * 0.5),
                                                    std::min(1.0, c.g + line * 0.85 + dot * 0.5),
                                                    std::min(1.0, c.b + line * 0.7 + dot * 0.4)};
        }
    }
    return p;
}

// A sky seen in a mirror ball: warm light from one side, cool from the
// other, a hot highlight and a bright horizon ring.
Picture environment(int side) {
    Picture p(static_cast<size_t>(side * side));
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x) {
            // dx and dy run over (-1, 1), with dy = -1 at the top row.
            const double dx = (x + 0.5) / side * 2 - 1, dy = (y + 0.5) / side * 2 - 1;
            const double r = std::sqrt(dx * dx + dy * dy);
            const Rgb warm{1.0, 0.62, 0.32}, cool{0.25, 0.35, 0.85};
            // t blends from cool on the left (dx = -1) to warm on the right (dx = 1).
            const double t = 0.5 + 0.5 * dx;
            Rgb c{cool.r + (warm.r - cool.r) * t, cool.g + (warm.g - cool.g) * t, cool.b + (warm.b - cool.b) * t};
            // Brightness runs from 0.85 at the top down to 0.35 at the bottom.
            const double base = 0.35 + 0.25 * (1 - dy);
            const double ring = std::exp(-(r - 0.72) * (r - 0.72) / 0.004);
            // The highlight is centred right of and above the middle, at (0.35, -0.4).
            const double highlight = std::exp(-((dx - 0.35) * (dx - 0.35) + (dy + 0.4) * (dy + 0.4)) / 0.02);
            p[static_cast<size_t>(y * side + x)] = {std::min(1.0, c.r * base + ring * 0.5 + highlight),
                                                    std::min(1.0, c.g * base + ring * 0.45 + highlight),
                                                    std::min(1.0, c.b * base + ring * 0.4 + highlight * 0.9)};
        }
    }
    return p;
}

Picture glow(int side) {
    Picture p(static_cast<size_t>(side * side));
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x) {
            const double dx = (x + 0.5) / side * 2 - 1, dy = (y + 0.5) / side * 2 - 1;
            const double r2 = dx * dx + dy * dy;
            // Subtracting exp(-4.5) makes the glow reach zero at r2 = 1, and max keeps the corners
            // at zero. The centre is about 0.989.
            const double a = std::max(0.0, std::exp(-r2 * 4.5) - std::exp(-4.5));
            p[static_cast<size_t>(y * side + x)] = {a, a * 0.85, a * 0.6};
        }
    }
    return p;
}

Picture half(const Picture& p) {
    // The side is recovered from the pixel count, so the picture must be square.
    const int side = static_cast<int>(std::lround(std::sqrt(p.size())));
    // With an odd side, the last row and column are dropped.
    const int h = side / 2;
    Picture out(static_cast<size_t>(h * h));
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < h; ++x) {
            Rgb sum{0, 0, 0};
            for (int k = 0; k < 4; ++k) {
                // k = 0 to 3 picks the 2x2 block's pixels (0,0), (0,1), (1,0) and (1,1), averaging
                // them with equal weights.
                const Rgb& c = p[static_cast<size_t>((2 * y + k / 2) * side + 2 * x + k % 2)];
                sum = {sum.r + c.r / 4, sum.g + c.g / 4, sum.b + c.b / 4};
            }
            out[static_cast<size_t>(y * h + x)] = sum;
        }
    }
    return out;
}

uint16_t r565(const Rgb& c) {
    // Each channel is clamped, scaled to 0..max and rounded. White gives 31<<11 | 63<<5 | 31 =
    // 0xFFFF, and pure red gives 0xF800.
    const auto q = [](double v, int max) { return static_cast<int>(std::lround(std::clamp(v, 0.0, 1.0) * max)); };
    return static_cast<uint16_t>((q(c.r, 31) << 11) | (q(c.g, 63) << 5) | q(c.b, 31));
}

bool write_chain(const std::string& dir, const std::string& name, Picture level) {
    std::ofstream out(dir + "/" + name + ".r565", std::ios::binary);
    std::ofstream ppm(dir + "/" + name + ".ppm", std::ios::binary);
    const int side = static_cast<int>(std::lround(std::sqrt(level.size())));
    ppm << "P6\n" << side << " " << side << "\n255\n";
    for (const Rgb& c : level) {
        // The PPM preview covers level 0 only and truncates rather than rounds when scaling to
        // bytes.
        const uint8_t rgb[3] = {static_cast<uint8_t>(std::clamp(c.r, 0.0, 1.0) * 255),
                                static_cast<uint8_t>(std::clamp(c.g, 0.0, 1.0) * 255),
                                static_cast<uint8_t>(std::clamp(c.b, 0.0, 1.0) * 255)};
        ppm.write(reinterpret_cast<const char*>(rgb), 3);
    }
    // Levels are written largest first, each texel little-endian, halving until 1x1. A 256 side
    // gives 9 levels and 87381 texels (174762 bytes), and a 32 side gives 6 levels and 1365
    // texels.
    while (true) {
        for (const Rgb& c : level) {
            const uint16_t texel = r565(c);
            const char bytes[2] = {static_cast<char>(texel & 0xFF), static_cast<char>(texel >> 8)};
            out.write(bytes, 2);
        }
        if (level.size() == 1) break;
        level = half(level);
    }
    // Success reflects only the .r565 stream.
    return static_cast<bool>(out);
}
}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        // Exit codes: 2 for wrong usage, 1 when a texture write fails, 0 otherwise.
        std::fprintf(stderr, "usage: make_textures DIR\n");
        return 2;
    }
    // The && chain stops at the first failed texture, so later files are not written.
    const bool ok = write_chain(argv[1], "mesh_a", coordinates_pattern(256)) &&
                    write_chain(argv[1], "mesh_b", environment(256)) && write_chain(argv[1], "particle", glow(32));
    return ok ? 0 : 1;
}
