// Which draw and clear calls a device carries out and which it refuses with
// D3DERR_INVALIDCALL. Every device asks here, so they refuse the same calls.
#pragma once
#include <cstddef>

#include "platform/d3d8.h"

// What the device has bound for a draw from buffers.
struct D3d8Streams {
    size_t vertex_bytes;  // length of the vertex buffer on stream 0, 0 when none
    UINT stride;
    size_t index_bytes;  // length of the index buffer, 0 when none
    UINT base_vertex;
};

// Vertices (or indices) a primitive count takes; false for an unknown type.
bool d3d8_primitive_vertices(D3DPRIMITIVETYPE type, UINT primitives, UINT* vertices);

HRESULT d3d8_check_draw(const D3d8Streams& streams, D3DPRIMITIVETYPE type, UINT start_vertex, UINT primitives);
HRESULT d3d8_check_indexed_draw(const D3d8Streams& streams, D3DPRIMITIVETYPE type, UINT min_index, UINT vertex_count,
                                UINT start_index, UINT primitives);
HRESULT d3d8_check_user_draw(D3DPRIMITIVETYPE type, const void* vertices, UINT stride);
// The back buffer and its depth buffer are cleared whole; there is no stencil.
HRESULT d3d8_check_clear(DWORD count, const D3DRECT* rects, DWORD flags);
