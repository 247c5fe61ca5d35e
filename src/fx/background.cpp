// The background band: a 1024 x 256 picture over the top of the screen as
// one pre-transformed quad, texel for pixel.
#include "fx/effects.h"
#include "gfx/device.h"
#include "gfx/texture.h"
#include "platform/heap.h"

// The band picture: DXT1, 1024 x 256, one level (64 rows of 256 blocks).
extern const uint8_t background_image[];

namespace {
constexpr UINT kWidth = 1024;
constexpr UINT kHeight = 256;
constexpr DWORD kQuadFvf = D3DFVF_XYZRHW | D3DFVF_TEX1;

struct QuadVertex {
    float x, y, z, rhw, u, v;
};

// Starts 48 pixels above the screen and reaches past its right edge: what
// shows is texture rows 48 to 255, columns 0 to 639.
constexpr QuadVertex background_quad[4] = {
    {0, -48, 0.5f, 1, 0, 0},
    {1024, -48, 0.5f, 1, 1, 0},
    {0, 208, 0.5f, 1, 0, 1},
    {1024, 208, 0.5f, 1, 1, 1},
};

constexpr RenderStatePair background_states[6] = {
    {D3DRS_ZENABLE, D3DZB_FALSE}, {D3DRS_ZWRITEENABLE, FALSE},     {D3DRS_CULLMODE, D3DCULL_NONE},
    {D3DRS_LIGHTING, FALSE},      {D3DRS_ALPHABLENDENABLE, FALSE}, {D3DRS_FOGENABLE, FALSE},
};

IDirect3DTexture8* background_texture = nullptr;

// The device refused DXT1: decode the picture into R5G6B5 and upload that.
int load_decoded_picture() {
    auto* scratch = static_cast<uint16_t*>(mem_alloc(kWidth * kHeight * 2));
    if (!scratch) return -1;
    for (UINT block_row = 0; block_row < kHeight / 4; ++block_row) {
        for (UINT block_column = 0; block_column < kWidth / 4; ++block_column) {
            const uint8_t* block = background_image + 8 * (block_row * (kWidth / 4) + block_column);
            gfx_decode_dxt1_block(block, scratch + 4 * block_row * kWidth + 4 * block_column, kWidth);
        }
    }
    const int result = gfx_load_texture(scratch, &background_texture, kWidth, kHeight, D3DFMT_R5G6B5, 1);
    mem_free(scratch);
    return result == 0 ? 0 : -1;
}
}  // namespace

int fx_background_init() {
    background_texture = nullptr;
    if (gfx_load_texture(background_image, &background_texture, kWidth, kHeight, D3DFMT_DXT1, 1) == 0) return 0;
    // A texture the failed attempt left in the slot would be lost by the retry.
    if (background_texture) {
        background_texture->Release();
        background_texture = nullptr;
    }
    return load_decoded_picture();
}

void fx_background_frame() {
    gfx_device->SetTexture(0, background_texture);
    gfx_apply_render_states(background_states, 6);
    gfx_device->SetVertexShader(kQuadFvf);
    gfx_device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, background_quad, sizeof(QuadVertex));
}

void fx_background_cleanup() {
    if (background_texture) background_texture->Release();
}
