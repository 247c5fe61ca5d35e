// The matrices the shaders take, from Direct3D's transforms. Direct3D's
// row-major matrices for row vectors read as column-major matrices for
// column vectors unchanged, so they go to OpenGL as they are.
#pragma once
#include "platform/d3d8.h"

struct GlTransforms {
    float world_view[16];   // object space to Direct3D's view space
    float projection[16];   // view space to OpenGL clip space
    float normal_matrix[9];  // normals to view space (inverse transpose of world_view)
};

// back_width x back_height is the back buffer the pixel-centre rule applies to.
void gl_transforms(const D3DMATRIX& world, const D3DMATRIX& view, const D3DMATRIX& projection, float back_width,
                   float back_height, GlTransforms* out);
// For pre-transformed vertices: screen pixels straight to clip space.
void gl_screen_transforms(float back_width, float back_height, GlTransforms* out);
