// How each Direct3D texture format is stored in OpenGL. Only formats and
// pixel types that OpenGL ES 3.0 and OpenGL 3.3 core both have are used:
// the row formats, whose byte orders ES lacks (BGRA, ARGB in packed 16-bit
// words), are unpacked to RGBA bytes on upload, each channel widened by
// repeating its bits as OpenGL widens them; llvmpipe also samples 8-bit
// channels fastest.
#pragma once
#include <cstddef>

#include "platform/d3d8.h"
#include "platform/gl/gl_functions.h"

// How a level's texels become what the upload takes.
enum class GlSwizzle { none, bgra8, bgrx8, rgb565, argb4444, argb1555, xrgb1555 };

struct GlTextureFormat {
    GLenum internal_format;
    GLenum format;  // 0 for block-compressed formats
    GLenum type;
    GlSwizzle swizzle;
};

// False for formats the OpenGL device does not offer as textures: those
// outside Direct3D's table, and the DXT formats without S3TC.
bool gl_texture_format(D3DFORMAT format, bool has_s3tc, GlTextureFormat* out);

// Bytes of one level as uploaded, for `size` bytes in Direct3D's layout.
size_t gl_uploaded_size(GlSwizzle swizzle, size_t size);
// The texels of one level as the upload takes them; `bytes` holds
// Direct3D's layout, `out` receives gl_uploaded_size bytes.
void gl_swizzle_texels(GlSwizzle swizzle, const BYTE* bytes, size_t size, BYTE* out);
