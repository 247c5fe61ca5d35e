/*
 * Fills caller-owned arrays of 16 floats with the column-major matrices described in the header.
 * Both depend only on the back-buffer size.
 */
#include "platform/d3d8_rules/screen_mapping.h"

void d3d8_pixel_centre_shift(float width, float height, float out[16]) {
    // Elements 12 and 13 are the translation column. For a 640-wide buffer, x moves by 2 × 63/128
    // / 640 ≈ 0.00154 in clip space, which is 63/128 of a pixel.
    const float shift[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 2 * kD3d8PixelCentreShift / width,
                             -2 * kD3d8PixelCentreShift / height, 0, 1};
    for (int i = 0; i < 16; ++i) out[i] = shift[i];
}

void d3d8_screen_to_clip(float width, float height, float out[16]) {
    // x = 0 is (just left of) the centre of the first column.
    const float dx = 2 * kD3d8PixelCentreShift / width, dy = 2 * kD3d8PixelCentreShift / height;
    // x = 0 lands at dx - 1, y = 0 lands at 1 - dy, and depth z becomes 2z - 1.
    const float screen[16] = {2 / width, 0, 0, 0, 0, -2 / height, 0, 0, 0, 0, 2, 0, dx - 1, 1 - dy, -1, 1};
    for (int i = 0; i < 16; ++i) out[i] = screen[i];
}
