/*
 * Fills caller-owned tables with a new device's starting states, indexed by state number.
 * Everything is zeroed first and the non-zero defaults are then written over it, so any state not
 * named here starts at 0: off, false or 0.0f.
 */
#include "platform/d3d8_rules/state_defaults.h"

#include <algorithm>

void d3d8_default_render_states(DWORD states[kD3d8RenderStateCount]) {
    std::fill(states, states + kD3d8RenderStateCount, 0u);
    states[D3DRS_ZENABLE] = D3DZB_TRUE;
    states[D3DRS_ZWRITEENABLE] = TRUE;
    states[D3DRS_CULLMODE] = D3DCULL_CCW;
    states[D3DRS_SRCBLEND] = D3DBLEND_ONE;
    states[D3DRS_DESTBLEND] = D3DBLEND_ZERO;
    states[D3DRS_LIGHTING] = TRUE;
    // Float states hold the float's bit pattern rather than a converted integer, so these three
    // store the IEEE bits of 1.0f. __builtin_bit_cast is a GCC and Clang builtin.
    states[D3DRS_FOGEND] = __builtin_bit_cast(DWORD, 1.0f);
    states[D3DRS_POINTSIZE] = __builtin_bit_cast(DWORD, 1.0f);
    states[D3DRS_POINTSCALE_A] = __builtin_bit_cast(DWORD, 1.0f);
}

void d3d8_default_stage_states(DWORD stage, DWORD states[kD3d8StageStateCount]) {
    std::fill(states, states + kD3d8StageStateCount, 0u);
    // Stage 0 shows the texture lit by the vertex colour; later stages are off.
    states[D3DTSS_COLOROP] = stage == 0 ? D3DTOP_MODULATE : D3DTOP_DISABLE;
    states[D3DTSS_ALPHAOP] = stage == 0 ? D3DTOP_SELECTARG1 : D3DTOP_DISABLE;
    states[D3DTSS_COLORARG1] = states[D3DTSS_ALPHAARG1] = D3DTA_TEXTURE;
    states[D3DTSS_COLORARG2] = states[D3DTSS_ALPHAARG2] = D3DTA_CURRENT;
    // Each stage reads the coordinate set of its own number, with no camera-space generation,
    // since passthru is 0.
    states[D3DTSS_TEXCOORDINDEX] = stage;
    states[D3DTSS_MAGFILTER] = states[D3DTSS_MINFILTER] = D3DTEXF_POINT;
    states[D3DTSS_MIPFILTER] = D3DTEXF_NONE;
}
