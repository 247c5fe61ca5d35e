// make_band FONT.ttf OUT.dxt1 [OUT.ppm]: paints the background band, a
// 1024 x 256 dusk sky over the presentation's name, and compresses it to DXT1.
// Only texture rows 48-255 and columns 0-639 are ever on screen.
#include <ft2build.h>
#include FT_FREETYPE_H

#define STB_DXT_IMPLEMENTATION
#include <stb/stb_dxt.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {
constexpr int kWidth = 1024;
constexpr int kHeight = 256;
// The first texture row on screen; the sky gradient, star field and star fade are all measured
// from this row.
constexpr int kVisibleTop = 48;
constexpr int kVisibleWidth = 640;
constexpr double kPi = 3.14159265358979323846;

struct Color {
    double r, g, b;
};

// Linear blend of each channel: t = 0 gives a and t = 1 gives b, so t = 0.25 from {0,0,0} to
// {200,100,40} gives {50,25,10}.
Color mix(Color a, Color b, double t) { return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t}; }

class Canvas {
public:
    Canvas() : pixels_(kWidth * kHeight) {}
    Color& at(int x, int y) { return pixels_[static_cast<size_t>(y) * kWidth + x]; }
    // Paints over the pixel with coverage alpha, capped at 1; points off the canvas and zero or
    // negative alpha are ignored, so callers may draw past the edges.
    void blend(int x, int y, Color c, double alpha) {
        if (x < 0 || y < 0 || x >= kWidth || y >= kHeight || alpha <= 0) return;
        Color& p = at(x, y);
        p = mix(p, c, std::min(alpha, 1.0));
    }
    // Adds light without clamping; channels may exceed 255 here and are only clamped when rgba()
    // converts them.
    void add(int x, int y, Color c, double amount) {
        if (x < 0 || y < 0 || x >= kWidth || y >= kHeight) return;
        Color& p = at(x, y);
        p = {p.r + c.r * amount, p.g + c.g * amount, p.b + c.b * amount};
    }
    // Clamps each channel to 0..255 and truncates it to a byte; alpha is always opaque.
    std::vector<uint8_t> rgba() const {
        std::vector<uint8_t> out(pixels_.size() * 4);
        for (size_t i = 0; i < pixels_.size(); ++i) {
            out[4 * i] = static_cast<uint8_t>(std::clamp(pixels_[i].r, 0.0, 255.0));
            out[4 * i + 1] = static_cast<uint8_t>(std::clamp(pixels_[i].g, 0.0, 255.0));
            out[4 * i + 2] = static_cast<uint8_t>(std::clamp(pixels_[i].b, 0.0, 255.0));
            out[4 * i + 3] = 255;
        }
        return out;
    }

private:
    std::vector<Color> pixels_;
};

// Scrambles an integer so the stars get scattered yet fixed positions: the same input always gives
// the same output, so each run paints the same band.
uint32_t hash(uint32_t x) {
    x ^= x >> 16;
    x *= 0x7FEB352Du;
    x ^= x >> 15;
    x *= 0x846CA68Bu;
    x ^= x >> 16;
    return x;
}

// Night blue at the top through violet to an amber horizon.
void paint_sky(Canvas& canvas) {
    const Color top{10, 12, 40}, middle{58, 28, 92}, low{170, 70, 80}, horizon{250, 170, 90};
    for (int y = 0; y < kHeight; ++y) {
        // t runs from 0 at the first visible row to 1 at the bottom; rows above kVisibleTop clamp
        // to 0 and get the top colour. Row 152 gives (152 - 48) / 208 = 0.5, exactly the middle
        // colour.
        const double t = std::clamp((y - kVisibleTop) / double(kHeight - kVisibleTop), 0.0, 1.0);
        // Three gradient segments, for t in [0, 0.5), [0.5, 0.82) and [0.82, 1], each rescaled to
        // run from 0 to 1.
        Color c = t < 0.5 ? mix(top, middle, t / 0.5) : t < 0.82 ? mix(middle, low, (t - 0.5) / 0.32)
                                                               : mix(low, horizon, (t - 0.82) / 0.18);
        for (int x = 0; x < kWidth; ++x) canvas.at(x, y) = c;
    }
}

void paint_stars(Canvas& canvas) {
    // Each star draws three hash values, i*3+1 to i*3+3, so its column, row and brightness do not
    // repeat one another.
    for (uint32_t i = 0; i < 900; ++i) {
        const int x = static_cast<int>(hash(i * 3 + 1) % kWidth);
        // Stars fall in rows 48 to 167, above the hills, which start lower.
        const int y = kVisibleTop + static_cast<int>(hash(i * 3 + 2) % 120);
        const double brightness = 0.25 + (hash(i * 3 + 3) % 1000) / 1000.0 * 0.75;
        // Stars dim toward the horizon: row 48 gives 1, row 167 gives 1 - 119/130, about 0.08.
        const double fade = 1.0 - (y - kVisibleTop) / 130.0;
        canvas.add(x, y, {200, 210, 255}, brightness * fade);
        // Brightness tops 0.9 only when the hash remainder is 867 or more, about one star in
        // eight.
        if (brightness > 0.9) {  // a few bright ones with a small cross
            for (int d = 1; d <= 2; ++d) {
                const double a = brightness * fade * (d == 1 ? 0.5 : 0.2);
                canvas.add(x + d, y, {200, 210, 255}, a);
                canvas.add(x - d, y, {200, 210, 255}, a);
                canvas.add(x, y + d, {200, 210, 255}, a);
                canvas.add(x, y - d, {200, 210, 255}, a);
            }
        }
    }
}

// Two layers of hills against the glow, the nearer one darker.
void paint_hills(Canvas& canvas) {
    for (int layer = 0; layer < 2; ++layer) {
        const Color color = layer == 0 ? Color{70, 30, 70} : Color{22, 10, 30};
        // The ridge line swings by up to 1.5 times the amplitude around base: layer 0 spans about
        // rows 201 to 243, layer 1 about 224 to 252. Layer 1 is painted second, so it covers layer
        // 0.
        const double base = layer == 0 ? 222 : 238;
        for (int x = 0; x < kWidth; ++x) {
            const double u = x / double(kWidth) * 2 * kPi;
            const double height = base - (layer == 0 ? 14 : 9) * (std::sin(u * 3 + layer) + 0.5 * std::sin(u * 7 + 2));
            for (int y = 0; y < kHeight; ++y) {
                const double edge = y - height;
                // Rows at and below the ridge are filled; the row just above a fractional ridge
                // gets partial coverage for a soft edge. With the ridge at 210.3, row 210 gets
                // alpha 0.7 and row 211 gets full colour.
                if (edge > -1) canvas.blend(x, y, color, std::min(1.0, edge + 1));
            }
        }
    }
}

// A quill feather: a curved shaft with barbs on both sides.
void paint_quill(Canvas& canvas, double cx, double cy) {
    const Color vane_color{240, 220, 190}, shaft_color{255, 245, 220};
    // The shaft is traced in 401 steps of t from the tip (0) to the end (1).
    for (int i = 0; i <= 400; ++i) {
        const double t = i / 400.0;
        const double angle = -1.15 + 0.35 * t;
        const double x = cx + std::cos(angle) * 120 * t - 40;
        // Since the sin term is multiplied by zero, y depends on t alone, running from cy + 60 at
        // the tip to cy - 30 at t = 1.
        const double y = cy - std::sin(-angle) * -1 * 0 + (1 - t) * 60 - 30 * t * t;
        // The first 15% is bare shaft; the vane then widens and narrows again. At t = 0.575 the
        // sine is 1, giving 26 * (1 - 0.1725), about 21.5 pixels.
        const double width = t < 0.15 ? 0 : 26 * std::sin((t - 0.15) / 0.85 * kPi) * (1 - 0.3 * t);
        for (int side = -1; side <= 1; side += 2) {
            // Steps of half a pixel, so neighbouring barb points overlap and leave no gaps after
            // truncation to integers.
            for (double w = 0; w < width; w += 0.5) {
                const double bx = x + side * w * 0.45 - w * 0.35;
                const double by = y - w * 0.8 * side * 0.3 - w * 0.5;
                const double stripe = 0.75 + 0.25 * std::sin(w * 1.3 + t * 40);
                canvas.blend(static_cast<int>(bx), static_cast<int>(by), vane_color, 0.55 * stripe * (1 - w / (width + 1)));
            }
        }
        // The shaft is drawn after the barbs, on top of them, as a strong pixel with a weaker one
        // beside it.
        canvas.blend(static_cast<int>(x), static_cast<int>(y), shaft_color, 0.95);
        canvas.blend(static_cast<int>(x) + 1, static_cast<int>(y), shaft_color, 0.5);
    }
}

// FreeType handles opened in main and released there after painting.
struct Glyphs {
    FT_Library library = nullptr;
    FT_Face face = nullptr;
};

// Draws text with its baseline at y, centred on cx; fill is a vertical gradient.
void paint_text(Canvas& canvas, Glyphs& font, const std::string& text, int pixel_height, double cx, int baseline,
                Color top, Color bottom, bool glow) {
    FT_Set_Pixel_Sizes(font.face, 0, static_cast<FT_UInt>(pixel_height));
    double width = 0;
    // First pass: measures the text so it can be centred. Advances come in 1/64 pixel units, plus
    // 6% of the height as extra spacing; the drawing pass uses the same step.
    for (char ch : text) {
        FT_Load_Char(font.face, static_cast<FT_ULong>(ch), FT_LOAD_DEFAULT);
        width += font.face->glyph->advance.x / 64.0 + pixel_height * 0.06;
    }
    double pen = cx - width / 2;
    for (char ch : text) {
        FT_Load_Char(font.face, static_cast<FT_ULong>(ch), FT_LOAD_RENDER);
        const FT_GlyphSlot g = font.face->glyph;
        for (unsigned row = 0; row < g->bitmap.rows; ++row) {
            for (unsigned col = 0; col < g->bitmap.width; ++col) {
                // Rows are stepped by the bitmap's pitch, not its width, because FreeType may pad
                // each row.
                const double coverage = g->bitmap.buffer[row * static_cast<unsigned>(g->bitmap.pitch) + col] / 255.0;
                if (coverage <= 0) continue;
                const int x = static_cast<int>(pen) + g->bitmap_left + static_cast<int>(col);
                const int y = baseline - g->bitmap_top + static_cast<int>(row);
                // The fill gradient starts 0.75 of the height above the baseline and spans 0.8 of
                // it. At 78 pixels it runs from 58.5 above the baseline to about 4 below.
                const double t = std::clamp((y - (baseline - pixel_height * 0.75)) / (pixel_height * 0.8), 0.0, 1.0);
                if (glow) {
                    // Glow: warm light added within a radius of 6 pixels, fading linearly to zero
                    // at the rim, scaled by the glyph pixel's coverage.
                    for (int dy = -6; dy <= 6; ++dy) {
                        for (int dx = -6; dx <= 6; ++dx) {
                            const double d = std::sqrt(dx * dx + dy * dy);
                            if (d > 0 && d <= 6) canvas.add(x + dx, y + dy, {255, 170, 90}, coverage * 0.006 * (6 - d));
                        }
                    }
                    canvas.blend(x + 3, y + 4, {15, 5, 25}, coverage * 0.6);  // shadow
                }
                canvas.blend(x, y, mix(top, bottom, t), coverage);
            }
        }
        pen += g->advance.x / 64.0 + pixel_height * 0.06;
    }
}

// DXT1 packs each 4x4 block into 8 bytes, stored block row by block row: 256 x 64 blocks, or
// 131072 bytes, the reserved width times height over 2.
std::vector<uint8_t> compress_dxt1(const std::vector<uint8_t>& rgba) {
    std::vector<uint8_t> out;
    out.reserve(kWidth * kHeight / 2);
    for (int by = 0; by < kHeight / 4; ++by) {
        for (int bx = 0; bx < kWidth / 4; ++bx) {
            uint8_t block[64];
            for (int y = 0; y < 4; ++y) {
                for (int x = 0; x < 4; ++x) {
                    for (int c = 0; c < 4; ++c) {
                        block[(y * 4 + x) * 4 + c] = rgba[((by * 4 + y) * kWidth + bx * 4 + x) * 4 + c];
                    }
                }
            }
            uint8_t packed[8];
            // Alpha flag 0 encodes the block without alpha; the high-quality mode refines the two
            // endpoint colours.
            stb_compress_dxt_block(packed, block, 0, STB_DXT_HIGHQUAL);
            out.insert(out.end(), packed, packed + 8);
        }
    }
    return out;
}
}  // namespace

int main(int argc, char** argv) {
    if (argc != 3 && argc != 4) {
        std::fprintf(stderr, "usage: make_band FONT.ttf OUT.dxt1 [OUT.ppm]\n");
        return 2;
    }
    Glyphs font;
    // Either failure stops before painting; on this path nothing is released before returning.
    if (FT_Init_FreeType(&font.library) || FT_New_Face(font.library, argv[1], 0, &font.face)) {
        std::fprintf(stderr, "make_band: cannot load the font %s\n", argv[1]);
        return 1;
    }
    Canvas canvas;
    // The order matters: sky first, then added starlight, hills, the quill, and text blended over
    // all of them.
    paint_sky(canvas);
    paint_stars(canvas);
    paint_hills(canvas);
    paint_quill(canvas, 70, 150);
    // Both lines are centred 30 pixels right of the visible area's centre of 320.
    paint_text(canvas, font, "QUILLFEN", 78, kVisibleWidth / 2 + 30, 168, {255, 250, 225}, {255, 185, 80}, true);
    paint_text(canvas, font, "a real-time presentation", 17, kVisibleWidth / 2 + 30, 196, {235, 215, 255},
               {200, 180, 240}, false);
    const std::vector<uint8_t> rgba = canvas.rgba();
    const std::vector<uint8_t> dxt1 = compress_dxt1(rgba);
    std::ofstream out(argv[2], std::ios::binary);
    out.write(reinterpret_cast<const char*>(dxt1.data()), static_cast<std::streamsize>(dxt1.size()));
    // Optional preview: a binary PPM holding RGB only, with each pixel's alpha byte skipped.
    if (argc == 4) {
        std::ofstream ppm(argv[3], std::ios::binary);
        ppm << "P6\n" << kWidth << " " << kHeight << "\n255\n";
        for (size_t i = 0; i < rgba.size(); i += 4) ppm.write(reinterpret_cast<const char*>(&rgba[i]), 3);
    }
    FT_Done_Face(font.face);
    FT_Done_FreeType(font.library);
    // The exit status checks only the DXT1 stream, not the preview.
    return out ? 0 : 1;
}
