#include "platform/gl/gl_transforms.h"

#include <cstring>

#include "platform/d3d8_rules/screen_mapping.h"

namespace {
// a * b for column-major 4x4 matrices.
void multiply(const float* a, const float* b, float* out) {
    float result[16];
    for (int column = 0; column < 4; ++column) {
        for (int row = 0; row < 4; ++row) {
            float sum = 0;
            for (int k = 0; k < 4; ++k) sum += a[k * 4 + row] * b[column * 4 + k];
            result[column * 4 + row] = sum;
        }
    }
    std::memcpy(out, result, sizeof result);
}

// The inverse transpose of the upper 3x3 of a column-major 4x4 matrix, as a
// column-major 3x3; the matrix itself when it cannot be inverted.
void normal_matrix(const float* m, float* out) {
    const float a = m[0], b = m[4], c = m[8];
    const float d = m[1], e = m[5], f = m[9];
    const float g = m[2], h = m[6], i = m[10];
    const float cofactors[9] = {e * i - f * h, -(d * i - f * g), d * h - e * g,
                                -(b * i - c * h), a * i - c * g, -(a * h - b * g),
                                b * f - c * e, -(a * f - c * d), a * e - b * d};
    const float determinant = a * cofactors[0] + b * cofactors[1] + c * cofactors[2];
    if (determinant == 0.0f) {
        const float same[9] = {a, d, g, b, e, h, c, f, i};
        std::memcpy(out, same, sizeof same);
        return;
    }
    // (M^-1)^T is the cofactor matrix over the determinant; laid out column by column.
    const float inverse = 1.0f / determinant;
    const int rows_to_columns[9] = {0, 3, 6, 1, 4, 7, 2, 5, 8};
    for (int k = 0; k < 9; ++k) out[k] = cofactors[rows_to_columns[k]] * inverse;
}
}  // namespace

void gl_transforms(const D3DMATRIX& world, const D3DMATRIX& view, const D3DMATRIX& projection, float back_width,
                   float back_height, GlTransforms* out) {
    multiply(&view.m[0][0], &world.m[0][0], out->world_view);
    float shift[16];
    d3d8_pixel_centre_shift(back_width, back_height, shift);
    multiply(shift, kD3d8DepthToSymmetric, out->projection);
    multiply(out->projection, &projection.m[0][0], out->projection);
    normal_matrix(out->world_view, out->normal_matrix);
}

void gl_screen_transforms(float back_width, float back_height, GlTransforms* out) {
    std::memset(out, 0, sizeof *out);
    for (int i = 0; i < 4; ++i) out->world_view[i * 5] = 1.0f;
    for (int i = 0; i < 3; ++i) out->normal_matrix[i * 4] = 1.0f;
    d3d8_screen_to_clip(back_width, back_height, out->projection);
}
