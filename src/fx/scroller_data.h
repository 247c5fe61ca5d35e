// The scroller's embedded data: glyph table, scroll text and font image.
#pragma once
#include <cstdint>

struct Glyph {
    float advance;  // on screen, pixels
    float u_left;
    float v_top;
    float u_right;
};

extern const Glyph glyph_table[86];
// An i32 line count, then per line: glyph count (u8), width (u16), codes.
extern const uint8_t scroll_text[];
// 512 x 512 A4R4G4B4, one level.
extern const uint8_t font_pixels[];
