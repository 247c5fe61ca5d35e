/*
 * Creates the single fullscreen 640x480 Direct3D 8 device on the first adapter that reports HAL
 * caps. It picks the vertex processing mode from those caps and retries creation through a fixed
 * list of back-buffer and depth formats. The chosen flag and the present parameters stay in
 * globals that the effects read, such as the particles' check for mixed mode. gfx_release undoes
 * gfx_init_device, which also calls it on failure.
 */
#include "gfx/device.h"

IDirect3D8* gfx_d3d = nullptr;
IDirect3DDevice8* gfx_device = nullptr;
DWORD gfx_vertex_processing = 0;
D3DPRESENT_PARAMETERS gfx_present_params{};

namespace {
// Fullscreen (Windowed FALSE) at 640x480, with one back buffer and an automatic D32 depth buffer.
// The window is filled in at init.
constexpr D3DPRESENT_PARAMETERS kInitialPresentParams = {
    640, 480, D3DFMT_X8R8G8B8, 1, D3DMULTISAMPLE_NONE, D3DSWAPEFFECT_DISCARD, nullptr,
    FALSE, TRUE, D3DFMT_D32, 0, 0, 0,
};

struct FormatPair {
    D3DFORMAT back_buffer;
    D3DFORMAT depth;
};

// These are tried in order after the initial 32-bit colour with 32-bit depth: first a smaller
// depth, then 16-bit colour.
constexpr FormatPair kFallbackFormats[] = {
    {D3DFMT_X8R8G8B8, D3DFMT_D16},
    {D3DFMT_R5G6B5, D3DFMT_D32},
    {D3DFMT_R5G6B5, D3DFMT_D16},
};

bool find_hal_adapter(UINT* adapter, D3DCAPS8* caps) {
    const UINT count = gfx_d3d->GetAdapterCount();
    for (UINT i = 0; i < count; ++i) {
        // The first adapter that answers for a HAL device wins, and caps then hold its
        // capabilities.
        if (gfx_d3d->GetDeviceCaps(i, D3DDEVTYPE_HAL, caps) == D3D_OK) {
            *adapter = i;
            return true;
        }
    }
    return false;
}

DWORD choose_vertex_processing(const D3DCAPS8& caps) {
    if (!(caps.DevCaps & D3DDEVCAPS_HWTRANSFORMANDLIGHT)) return D3DCREATE_SOFTWARE_VERTEXPROCESSING;
    // Mixed mode lets the particles fall back to software for point sprites
    // when the hardware cannot draw points larger than one pixel.
    return caps.MaxPointSize <= 1.0f ? D3DCREATE_MIXED_VERTEXPROCESSING : D3DCREATE_HARDWARE_VERTEXPROCESSING;
}

bool create_device(UINT adapter, HWND window) {
    // Reads gfx_present_params and gfx_vertex_processing, so both must be set before the call.
    return gfx_d3d->CreateDevice(adapter, D3DDEVTYPE_HAL, window, gfx_vertex_processing, &gfx_present_params,
                                 &gfx_device) == D3D_OK;
}
}  // namespace

int gfx_init_device(HWND window) {
    gfx_d3d = Direct3DCreate8(D3D_SDK_VERSION);
    if (!gfx_d3d) return -1;

    UINT adapter = 0;
    D3DCAPS8 caps{};
    if (!find_hal_adapter(&adapter, &caps)) {
        gfx_release();
        return -1;
    }
    gfx_vertex_processing = choose_vertex_processing(caps);

    gfx_present_params = kInitialPresentParams;
    gfx_present_params.hDeviceWindow = window;
    if (create_device(adapter, window)) return 0;
    for (const FormatPair& pair : kFallbackFormats) {
        gfx_present_params.BackBufferFormat = pair.back_buffer;
        gfx_present_params.AutoDepthStencilFormat = pair.depth;
        if (create_device(adapter, window)) return 0;
    }
    // The process ends after a failed start; releasing the object keeps
    // repeated starts (tests, tools) free of leaks.
    gfx_release();
    return -1;
}

void gfx_set_default_states() {
    // Linear filtering for both stages, mip levels included.
    for (DWORD stage = 0; stage < 2; ++stage) {
        gfx_device->SetTextureStageState(stage, D3DTSS_MAGFILTER, D3DTEXF_LINEAR);
        gfx_device->SetTextureStageState(stage, D3DTSS_MINFILTER, D3DTEXF_LINEAR);
        gfx_device->SetTextureStageState(stage, D3DTSS_MIPFILTER, D3DTEXF_LINEAR);
    }
    gfx_device->SetRenderState(D3DRS_LIGHTING, FALSE);
    gfx_device->SetRenderState(D3DRS_FOGENABLE, FALSE);
}

void gfx_apply_render_states(const RenderStatePair* pairs, int count) {
    for (int i = 0; i < count; ++i) {
        // Pairs are applied in order, so a later pair for the same state wins.
        gfx_device->SetRenderState(static_cast<D3DRENDERSTATETYPE>(pairs[i].state), pairs[i].value);
    }
}

void gfx_release() {
    if (gfx_device) {
        gfx_device->Release();
        // Each pointer is nulled, so a second call does nothing.
        gfx_device = nullptr;
    }
    if (gfx_d3d) {
        gfx_d3d->Release();
        gfx_d3d = nullptr;
    }
}
