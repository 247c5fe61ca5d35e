// Which state calls a device takes and which it refuses with
// D3DERR_INVALIDCALL, the same for every device of ours.
#pragma once
#include "platform/d3d8.h"

HRESULT d3d8_check_render_state(D3DRENDERSTATETYPE state);
// World, view, projection and the two stages' texture matrices.
HRESULT d3d8_check_transform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix);
// Stages beyond the device's may only be cleared.
HRESULT d3d8_check_texture_stage(DWORD stage, const IDirect3DBaseTexture8* texture);
// One vertex stream, number 0.
HRESULT d3d8_check_stream(UINT stream);
