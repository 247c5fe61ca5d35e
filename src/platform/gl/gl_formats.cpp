/*
 * Turns Direct3D 8 texture formats into OpenGL upload formats and converts texel bytes into a
 * layout OpenGL accepts. gl_texture_format chooses the internal format, upload format and type,
 * and a swizzle. Every uncompressed format becomes RGBA8 bytes. DXT formats pass through as
 * compressed blocks, but only when S3TC is offered. A caller sizes its upload buffer with
 * gl_uploaded_size and fills it with gl_swizzle_texels, passing both the same swizzle.
 */
#include "platform/gl/gl_formats.h"

#include <cstring>

#include "platform/d3d8_rules/texture_formats.h"

bool gl_texture_format(D3DFORMAT format, bool has_s3tc, GlTextureFormat* out) {
    D3d8FormatSize size{};
    // Formats without a known size are refused here, so the switch only sees sized formats.
    if (!d3d8_texture_format_size(format, &size)) return false;
    switch (format) {
        case D3DFMT_A8R8G8B8: *out = {GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, GlSwizzle::bgra8}; return true;
        case D3DFMT_X8R8G8B8: *out = {GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, GlSwizzle::bgrx8}; return true;
        case D3DFMT_R5G6B5: *out = {GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, GlSwizzle::rgb565}; return true;
        case D3DFMT_X1R5G5B5: *out = {GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, GlSwizzle::xrgb1555}; return true;
        case D3DFMT_A1R5G5B5: *out = {GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, GlSwizzle::argb1555}; return true;
        case D3DFMT_A4R4G4B4: *out = {GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, GlSwizzle::argb4444}; return true;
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
// A channel of `bits` bits at `shift` in the word, widened to 8 bits by
// repeating its bits (5 bits abcde become abcdeabc).
BYTE widened(unsigned word, int shift, int bits) {
    // For a 5-bit channel at shift 10, the mask is 31, so the channel's value is 0 to 31.
    unsigned value = (word >> shift) & ((1u << bits) - 1);
    unsigned out = 0;
    for (int filled = 0; filled < 8; filled += bits) out = (out << bits) | value;
    // The loop repeats the channel until at least 8 bits exist. For 5 bits that is 10 bits,
    // shifted right by 2*5-8 = 2, so 0x10 (10000) becomes 10000100 = 0x84 and 31 becomes 255. For
    // 6 bits the shift is 4; for 4 and 1 bits it is 0.
    return static_cast<BYTE>(out >> (((8 + bits - 1) / bits) * bits - 8));
}

void put_rgba(BYTE* out, BYTE r, BYTE g, BYTE b, BYTE a) {
    out[0] = r;
    out[1] = g;
    out[2] = b;
    out[3] = a;
}
}  // namespace

size_t gl_uploaded_size(GlSwizzle swizzle, size_t size) {
    switch (swizzle) {
        case GlSwizzle::rgb565:
        case GlSwizzle::argb4444:
        case GlSwizzle::argb1555:
        // Each 2-byte texel expands to 4 RGBA bytes.
        case GlSwizzle::xrgb1555: return size * 2;
        default: return size;
    }
}

void gl_swizzle_texels(GlSwizzle swizzle, const BYTE* bytes, size_t size, BYTE* out) {
    if (swizzle == GlSwizzle::none) {
        std::memcpy(out, bytes, size);
        return;
    }
    if (swizzle == GlSwizzle::bgra8 || swizzle == GlSwizzle::bgrx8) {
        // Bytes stored B,G,R,A are reversed into R,G,B. For X8R8G8B8 the unused byte is replaced
        // by opaque 0xFF. A trailing partial texel is skipped.
        for (size_t i = 0; i + 4 <= size; i += 4) {
            put_rgba(out + i, bytes[i + 2], bytes[i + 1], bytes[i], swizzle == GlSwizzle::bgrx8 ? 0xFF : bytes[i + 3]);
        }
        return;
    }
    for (size_t i = 0; i + 2 <= size; i += 2) {
        // Texels are little-endian 16-bit words.
        const unsigned w = bytes[i] | (bytes[i + 1] << 8);
        // Output advances twice as fast as input, matching gl_uploaded_size.
        BYTE* texel = out + 2 * i;
        switch (swizzle) {
            case GlSwizzle::rgb565: put_rgba(texel, widened(w, 11, 5), widened(w, 5, 6), widened(w, 0, 5), 0xFF); break;
            case GlSwizzle::argb4444:
                put_rgba(texel, widened(w, 8, 4), widened(w, 4, 4), widened(w, 0, 4), widened(w, 12, 4));
                break;
            case GlSwizzle::argb1555:
            case GlSwizzle::xrgb1555:
                put_rgba(texel, widened(w, 10, 5), widened(w, 5, 5), widened(w, 0, 5),
                         swizzle == GlSwizzle::xrgb1555 ? 0xFF : widened(w, 15, 1));
                break;
            default: break;
        }
    }
}
