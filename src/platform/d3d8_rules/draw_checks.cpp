/*
 * Decides whether a draw or clear may go ahead and answers with an HRESULT. Each draw check first
 * turns the primitive type and count into a vertex or index count with d3d8_primitive_vertices. It
 * then compares the bytes that count reaches against the buffer lengths in D3d8Streams. Nothing is
 * drawn or changed here, so a device can call these checks first and draw only on D3D_OK.
 */
#include "platform/d3d8_rules/draw_checks.h"

namespace {
// Index counts are turned into bytes at this size before they are measured against index_bytes.
constexpr size_t kIndexBytes = 2;  // 16-bit indices only
}

// Lists take a fixed number of vertices per primitive, while strips and fans share them: 4
// triangles need 12 vertices as a list and 6 as a strip, and 3 lines as a strip need 4. Zero
// primitives give zero for every type.
bool d3d8_primitive_vertices(D3DPRIMITIVETYPE type, UINT primitives, UINT* vertices) {
    switch (type) {
        case D3DPT_POINTLIST: *vertices = primitives; return true;
        case D3DPT_LINELIST: *vertices = primitives * 2; return true;
        case D3DPT_LINESTRIP: *vertices = primitives ? primitives + 1 : 0; return true;
        case D3DPT_TRIANGLELIST: *vertices = primitives * 3; return true;
        case D3DPT_TRIANGLESTRIP:
        case D3DPT_TRIANGLEFAN: *vertices = primitives ? primitives + 2 : 0; return true;
        default: return false;
    }
}

HRESULT d3d8_check_draw(const D3d8Streams& streams, D3DPRIMITIVETYPE type, UINT start_vertex, UINT primitives) {
    UINT count = 0;
    if (!d3d8_primitive_vertices(type, primitives, &count)) return D3DERR_INVALIDCALL;
    if (streams.vertex_bytes == 0 || streams.stride == 0) return D3DERR_INVALIDCALL;
    // The draw fits when (start + count) * stride bytes lie within the buffer: with stride 24,
    // start 10 and 6 vertices it needs 384 bytes. The sum is widened to size_t before the
    // multiply.
    if ((static_cast<size_t>(start_vertex) + count) * streams.stride > streams.vertex_bytes) return D3DERR_INVALIDCALL;
    return D3D_OK;
}

HRESULT d3d8_check_indexed_draw(const D3d8Streams& streams, D3DPRIMITIVETYPE type, UINT min_index, UINT vertex_count,
                                UINT start_index, UINT primitives) {
    UINT index_count = 0;
    if (!d3d8_primitive_vertices(type, primitives, &index_count)) return D3DERR_INVALIDCALL;
    if (streams.vertex_bytes == 0 || streams.stride == 0 || streams.index_bytes == 0) return D3DERR_INVALIDCALL;
    // The same rule for 16-bit indices: start 3 with 6 indices needs 18 bytes of index buffer.
    if ((static_cast<size_t>(start_index) + index_count) * kIndexBytes > streams.index_bytes) {
        return D3DERR_INVALIDCALL;
    }
    // The vertices the indices may reach end at base_vertex + min_index + vertex_count, counted
    // from the start of the vertex buffer.
    const size_t last_vertex = static_cast<size_t>(streams.base_vertex) + min_index + vertex_count;
    if (last_vertex * streams.stride > streams.vertex_bytes) return D3DERR_INVALIDCALL;
    return D3D_OK;
}

HRESULT d3d8_check_user_draw(D3DPRIMITIVETYPE type, const void* vertices, UINT stride) {
    UINT unused = 0;
    // The count of 0 is passed only so the type is checked. The vertices come straight from the
    // caller, so there is no length to measure.
    if (!d3d8_primitive_vertices(type, 0, &unused) || !vertices || stride == 0) return D3DERR_INVALIDCALL;
    return D3D_OK;
}

HRESULT d3d8_check_clear(DWORD count, const D3DRECT* rects, DWORD flags) {
    // Rectangles are not offered: the presentation clears everything.
    if (count != 0 || rects) return D3DERR_INVALIDCALL;
    // The depth formats offered (D16, D32) have no stencil bits.
    if (flags & D3DCLEAR_STENCIL) return D3DERR_INVALIDCALL;
    // Any flag bit other than target and depth, including unknown ones, is refused. A flags value
    // of 0 passes.
    if (flags & ~(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER)) return D3DERR_INVALIDCALL;
    return D3D_OK;
}
