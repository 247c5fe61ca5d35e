#include "platform/gl/gl_formats.h"

#include <cstring>

#include "platform/d3d8_rules/texture_formats.h"

bool gl_texture_format(D3DFORMAT format, bool has_s3tc, GlTextureFormat* out) {
    D3d8FormatSize size{};
    if (!d3d8_texture_format_size(format, &size)) return false;
    switch (format) {
        case D3DFMT_A8R8G8B8: *out = {GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, GlSwizzle::bgra8_to_rgba8}; return true;
        case D3DFMT_X8R8G8B8: *out = {GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, GlSwizzle::bgrx8_to_rgba8}; return true;
        case D3DFMT_R5G6B5: *out = {GL_RGB565, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, GlSwizzle::none}; return true;
        case D3DFMT_X1R5G5B5:
            *out = {GL_RGB5_A1, GL_RGBA, GL_UNSIGNED_SHORT_5_5_5_1, GlSwizzle::xrgb1555_to_rgba5551};
            return true;
        case D3DFMT_A1R5G5B5:
            *out = {GL_RGB5_A1, GL_RGBA, GL_UNSIGNED_SHORT_5_5_5_1, GlSwizzle::argb1555_to_rgba5551};
            return true;
        case D3DFMT_A4R4G4B4:
            *out = {GL_RGBA4, GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4, GlSwizzle::argb4444_to_rgba4444};
            return true;
        // DXT1's transparent entry decodes to alpha 0 in Direct3D, so the RGBA variant.
        case D3DFMT_DXT1: *out = {kGlCompressedRgbaS3tcDxt1, 0, 0, GlSwizzle::none}; return has_s3tc;
        // DXT2 and DXT4 are DXT3 and DXT5 with premultiplied colour.
        case D3DFMT_DXT2:
        case D3DFMT_DXT3: *out = {kGlCompressedRgbaS3tcDxt3, 0, 0, GlSwizzle::none}; return has_s3tc;
        case D3DFMT_DXT4:
        case D3DFMT_DXT5: *out = {kGlCompressedRgbaS3tcDxt5, 0, 0, GlSwizzle::none}; return has_s3tc;
        default: return false;
    }
}

namespace {
uint16_t word_at(const BYTE* bytes) { return static_cast<uint16_t>(bytes[0] | (bytes[1] << 8)); }

void put_word(BYTE* bytes, uint16_t word) {
    bytes[0] = static_cast<BYTE>(word);
    bytes[1] = static_cast<BYTE>(word >> 8);
}

// The alpha field moves from the top of the word to the bottom.
uint16_t rotate_alpha_down(uint16_t word, int alpha_bits) {
    return static_cast<uint16_t>((word << alpha_bits) | (word >> (16 - alpha_bits)));
}
}  // namespace

void gl_swizzle_texels(GlSwizzle swizzle, const BYTE* bytes, size_t size, BYTE* out) {
    switch (swizzle) {
        case GlSwizzle::none: std::memcpy(out, bytes, size); return;
        case GlSwizzle::bgra8_to_rgba8:
        case GlSwizzle::bgrx8_to_rgba8:
            for (size_t i = 0; i + 4 <= size; i += 4) {
                out[i] = bytes[i + 2];
                out[i + 1] = bytes[i + 1];
                out[i + 2] = bytes[i];
                out[i + 3] = swizzle == GlSwizzle::bgrx8_to_rgba8 ? 0xFF : bytes[i + 3];
            }
            return;
        case GlSwizzle::argb4444_to_rgba4444:
            for (size_t i = 0; i + 2 <= size; i += 2) put_word(out + i, rotate_alpha_down(word_at(bytes + i), 4));
            return;
        case GlSwizzle::argb1555_to_rgba5551:
        case GlSwizzle::xrgb1555_to_rgba5551:
            for (size_t i = 0; i + 2 <= size; i += 2) {
                uint16_t word = rotate_alpha_down(word_at(bytes + i), 1);
                if (swizzle == GlSwizzle::xrgb1555_to_rgba5551) word |= 1;
                put_word(out + i, word);
            }
            return;
    }
}
