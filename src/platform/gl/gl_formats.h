// How each Direct3D texture format is stored in OpenGL. Only formats and
// pixel types that OpenGL ES 3.0 and OpenGL 3.3 core both have are used:
// Direct3D's byte orders that ES lacks (BGRA, ARGB in packed 16-bit words)
// are turned into RGBA order on upload.
#pragma once
#include <cstddef>

#include "platform/d3d8.h"
#include "platform/gl/gl_functions.h"

// Rearranges a level's texels in place into the order format/type expect.
enum class GlSwizzle { none, bgra8_to_rgba8, bgrx8_to_rgba8, argb4444_to_rgba4444, argb1555_to_rgba5551,
                       xrgb1555_to_rgba5551 };

struct GlTextureFormat {
    GLenum internal_format;
    GLenum format;  // 0 for block-compressed formats
    GLenum type;
    GlSwizzle swizzle;
};

// False for formats the OpenGL device does not offer as textures: those
// outside Direct3D's table, and the DXT formats without S3TC.
bool gl_texture_format(D3DFORMAT format, bool has_s3tc, GlTextureFormat* out);

// The texels of one level in the order the upload wants; `bytes` holds
// Direct3D's layout and `out` receives the result (same size).
void gl_swizzle_texels(GlSwizzle swizzle, const BYTE* bytes, size_t size, BYTE* out);
