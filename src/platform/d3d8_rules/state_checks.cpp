/*
 * Answers D3D_OK or D3DERR_INVALIDCALL for state calls, judged by the slot they name (and, for
 * transforms, by whether a matrix is given). The values themselves are not checked.
 */
#include "platform/d3d8_rules/state_checks.h"

#include "platform/d3d8_rules/state_defaults.h"

HRESULT d3d8_check_render_state(D3DRENDERSTATETYPE state) {
    // Any number below kD3d8RenderStateCount passes, even one this program gives no name, so it
    // always indexes within a table of that size.
    return state < kD3d8RenderStateCount ? D3D_OK : D3DERR_INVALIDCALL;
}

HRESULT d3d8_check_transform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix) {
    if (!matrix) return D3DERR_INVALIDCALL;
    switch (state) {
        case D3DTS_WORLD:
        case D3DTS_VIEW:
        case D3DTS_PROJECTION:
        case D3DTS_TEXTURE0:
        case D3DTS_TEXTURE1: return D3D_OK;
        default: return D3DERR_INVALIDCALL;
    }
}

HRESULT d3d8_check_texture_stage(DWORD stage, const IDirect3DBaseTexture8* texture) {
    // A null texture passes at any stage number; a real texture passes only at stages 0 and 1.
    return stage < kD3d8Stages || !texture ? D3D_OK : D3DERR_INVALIDCALL;
}

HRESULT d3d8_check_stream(UINT stream) { return stream == 0 ? D3D_OK : D3DERR_INVALIDCALL; }
