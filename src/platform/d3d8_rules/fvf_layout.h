// Where each part of a vertex lies for a flexible vertex format code, and
// how large the vertex is.
#pragma once
#include "platform/d3d8.h"

struct D3d8FvfLayout {
    bool pretransformed;  // screen x, y, z and rhw instead of x, y, z
    UINT position_floats;
    // Byte offsets, -1 when the vertex has no such part.
    int normal, diffuse, texcoord;
    UINT size;  // bytes of one vertex
};

D3d8FvfLayout d3d8_fvf_layout(DWORD fvf);
