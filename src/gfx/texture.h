// Texture upload from packed texel images, and software DXT1 decoding.
#pragma once
#include <cstdint>

#include "platform/d3d8.h"

// Creates a managed texture in *texture (kept there also when a later step
// fails) and fills every level from source. 0 on success, -1 on failure.
int gfx_load_texture(const void* source, IDirect3DTexture8** texture, UINT width, UINT height, D3DFORMAT format,
                     UINT level_count);

// Decodes one 8-byte DXT1 block into 4x4 R5G6B5 pixels; stride in pixels.
void gfx_decode_dxt1_block(const uint8_t* block, uint16_t* destination, int stride);
