#include "platform/gl/gl_formats.h"

bool gl_texture_format(D3DFORMAT format, bool has_s3tc, GlTextureFormat* out) {
    switch (format) {
        case D3DFMT_A8R8G8B8:
            *out = {GL_RGBA8, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, 4, 0};
            return true;
        case D3DFMT_X8R8G8B8:
            *out = {GL_RGB8, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, 4, 0};
            return true;
        case D3DFMT_R5G6B5:
            *out = {GL_RGB8, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, 2, 0};
            return true;
        case D3DFMT_X1R5G5B5:
            *out = {GL_RGB8, GL_BGRA, GL_UNSIGNED_SHORT_1_5_5_5_REV, 2, 0};
            return true;
        case D3DFMT_A1R5G5B5:
            *out = {GL_RGBA8, GL_BGRA, GL_UNSIGNED_SHORT_1_5_5_5_REV, 2, 0};
            return true;
        case D3DFMT_A4R4G4B4:
            *out = {GL_RGBA8, GL_BGRA, GL_UNSIGNED_SHORT_4_4_4_4_REV, 2, 0};
            return true;
        // DXT1's transparent entry decodes to alpha 0 in Direct3D, so the RGBA variant.
        case D3DFMT_DXT1:
            *out = {GL_COMPRESSED_RGBA_S3TC_DXT1_EXT, 0, 0, 0, 8};
            return has_s3tc;
        // DXT2 and DXT4 are DXT3 and DXT5 with premultiplied colour.
        case D3DFMT_DXT2:
        case D3DFMT_DXT3:
            *out = {GL_COMPRESSED_RGBA_S3TC_DXT3_EXT, 0, 0, 0, 16};
            return has_s3tc;
        case D3DFMT_DXT4:
        case D3DFMT_DXT5:
            *out = {GL_COMPRESSED_RGBA_S3TC_DXT5_EXT, 0, 0, 0, 16};
            return has_s3tc;
        default:
            return false;
    }
}

UINT gl_level_pitch(const GlTextureFormat& format, UINT width) {
    if (format.block_bytes) return ((width + 3) / 4) * format.block_bytes;
    return width * format.bytes_per_texel;
}

UINT gl_level_size(const GlTextureFormat& format, UINT width, UINT height) {
    if (format.block_bytes) return gl_level_pitch(format, width) * ((height + 3) / 4);
    return gl_level_pitch(format, width) * height;
}
