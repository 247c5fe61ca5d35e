// How many vertices a Direct3D draw reads for its primitives, for every
// device that takes draws: a list takes its own vertices for each primitive,
// a strip or fan shares them with the one before.
#pragma once
#include "platform/d3d8.h"

inline UINT primitive_vertex_count(D3DPRIMITIVETYPE type, UINT primitives) {
    switch (type) {
        case D3DPT_POINTLIST: return primitives;
        case D3DPT_LINELIST: return primitives * 2;
        case D3DPT_LINESTRIP: return primitives + 1;
        case D3DPT_TRIANGLELIST: return primitives * 3;
        default: return primitives + 2;  // triangle strip and fan
    }
}
