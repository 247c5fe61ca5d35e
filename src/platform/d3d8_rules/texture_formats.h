// The texture formats a device may offer and how much memory their levels
// take in Direct3D's layout: the one table of texel and block sizes.
#pragma once
#include "platform/d3d8.h"

struct D3d8FormatSize {
    UINT bytes_per_texel;  // 0 for block formats
    UINT block_bytes;      // bytes of a 4x4 block, 0 for row formats
};

// False for formats no device of ours offers as a texture.
bool d3d8_texture_format_size(D3DFORMAT format, D3d8FormatSize* size);
bool d3d8_is_block_format(D3DFORMAT format);

// Levels of a full chain down to 1x1, and the levels a texture asked for
// with `levels` gets (0 asks for the full chain).
UINT d3d8_full_chain_levels(UINT width, UINT height);
UINT d3d8_texture_levels(UINT width, UINT height, UINT levels);
// A level's side: halved per level, never below 1.
UINT d3d8_level_side(UINT side, UINT level);
// Bytes of a level's row (of blocks for block formats), and of the level.
UINT d3d8_level_pitch(const D3d8FormatSize& size, UINT width);
UINT d3d8_level_bytes(const D3d8FormatSize& size, UINT width, UINT height);
