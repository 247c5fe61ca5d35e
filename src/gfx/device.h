// The one Direct3D device everything is drawn on: its creation with the
// format fallbacks, the default states, the effects' render-state lists
// and its release at the end.
#pragma once
#include "platform/d3d8.h"

struct RenderStatePair {
    DWORD state;
    DWORD value;
};

// A float-valued render state holds the bits of the float.
constexpr DWORD gfx_float_bits(float value) { return __builtin_bit_cast(DWORD, value); }

extern IDirect3D8* gfx_d3d;
extern IDirect3DDevice8* gfx_device;
// The behaviour flag the device was created with (32, 64 or 128).
extern DWORD gfx_vertex_processing;
extern D3DPRESENT_PARAMETERS gfx_present_params;

int gfx_init_device(HWND window);
void gfx_set_default_states();
void gfx_apply_render_states(const RenderStatePair* pairs, int count);
void gfx_release();
