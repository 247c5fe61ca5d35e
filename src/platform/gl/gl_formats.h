// How each Direct3D format is stored and uploaded in OpenGL.
#pragma once
#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>

#include "platform/d3d8.h"

struct GlTextureFormat {
    GLenum internal_format;
    GLenum format;       // 0 for block-compressed formats
    GLenum type;
    UINT bytes_per_texel;  // 0 for block-compressed formats
    UINT block_bytes;      // bytes per 4x4 block, 0 for row formats
};

// False for formats the OpenGL device does not offer as textures.
bool gl_texture_format(D3DFORMAT format, bool has_s3tc, GlTextureFormat* out);

// Bytes a level of that size occupies in Direct3D's layout, and its pitch.
UINT gl_level_pitch(const GlTextureFormat& format, UINT width);
UINT gl_level_size(const GlTextureFormat& format, UINT width, UINT height);
