/*
 * Looks up a format's size in one table and derives from it the mip chain and the bytes of each
 * level. A caller combines the functions: d3d8_texture_levels for the count, d3d8_level_side for
 * each level's width and height, then d3d8_level_pitch and d3d8_level_bytes.
 */
#include "platform/d3d8_rules/texture_formats.h"

#include <algorithm>

namespace {
struct FormatEntry {
    D3DFORMAT format;
    D3d8FormatSize size;
};

// Row formats give bytes per texel and block formats give bytes per 4x4 block. A format missing
// from this table is refused by d3d8_texture_format_size.
constexpr FormatEntry kFormats[] = {
    {D3DFMT_A8R8G8B8, {4, 0}}, {D3DFMT_X8R8G8B8, {4, 0}}, {D3DFMT_R5G6B5, {2, 0}}, {D3DFMT_X1R5G5B5, {2, 0}},
    {D3DFMT_A1R5G5B5, {2, 0}}, {D3DFMT_A4R4G4B4, {2, 0}}, {D3DFMT_DXT1, {0, 8}},   {D3DFMT_DXT2, {0, 16}},
    {D3DFMT_DXT3, {0, 16}},    {D3DFMT_DXT4, {0, 16}},    {D3DFMT_DXT5, {0, 16}},
};
}  // namespace

bool d3d8_texture_format_size(D3DFORMAT format, D3d8FormatSize* size) {
    for (const FormatEntry& entry : kFormats) {
        if (entry.format == format) {
            *size = entry.size;
            return true;
        }
    }
    return false;
}

bool d3d8_is_block_format(D3DFORMAT format) {
    D3d8FormatSize size{};
    return d3d8_texture_format_size(format, &size) && size.block_bytes != 0;
}

UINT d3d8_full_chain_levels(UINT width, UINT height) {
    UINT levels = 1;
    // There is one level per halving of the longer side: 256x64 runs 256, 128, …, 2, 1, giving 9
    // levels, and 1x1 gives 1.
    for (UINT side = std::max(width, height); side > 1; side >>= 1) ++levels;
    return levels;
}

UINT d3d8_texture_levels(UINT width, UINT height, UINT levels) {
    const UINT full = d3d8_full_chain_levels(width, height);
    return levels == 0 || levels > full ? full : levels;
}

// 256 at level 3 is 32; 64 at level 8 shifts to 0 and becomes 1.
UINT d3d8_level_side(UINT side, UINT level) { return std::max(1u, side >> level); }

UINT d3d8_level_pitch(const D3d8FormatSize& size, UINT width) {
    // Block rows round the width up to whole blocks: DXT1, with 8-byte blocks, at width 10 gives 3
    // blocks, or 24 bytes.
    if (size.block_bytes) return ((width + 3) / 4) * size.block_bytes;
    return width * size.bytes_per_texel;
}

UINT d3d8_level_bytes(const D3d8FormatSize& size, UINT width, UINT height) {
    // The height rounds up to block rows as well, so that DXT1 level at 10x6 has 2 rows and takes
    // 48 bytes.
    const UINT rows = size.block_bytes ? (height + 3) / 4 : height;
    return d3d8_level_pitch(size, width) * rows;
}
