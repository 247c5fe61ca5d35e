#include "gfx/texture.h"

#include <cstring>

#include "gfx/device.h"
#include "platform/d3d8_rules/texture_formats.h"

namespace {
enum class CopyMode { rows, whole_levels, refused };

// Row bytes for the row formats, 0 for whole-level formats. The sizes come
// from the platform's one table of texture formats.
CopyMode copy_mode(D3DFORMAT format, UINT width, UINT* row_bytes) {
    switch (format) {
        case D3DFMT_A8R8G8B8:
        case D3DFMT_R5G6B5:
        case D3DFMT_A1R5G5B5:
        case D3DFMT_A4R4G4B4:
        case D3DFMT_DXT1:
        case D3DFMT_DXT2:
        case D3DFMT_DXT4: break;
        // X1R5G5B5 and X8R8G8B8 have known texel sizes but are refused, as are DXT3 and DXT5.
        default: return CopyMode::refused;
    }
    D3d8FormatSize size{};
    d3d8_texture_format_size(format, &size);
    *row_bytes = size.bytes_per_texel * width;
    return size.block_bytes ? CopyMode::whole_levels : CopyMode::rows;
}

// Copies one level; false when its surface cannot be had, locked or
// unlocked. Rows and sizes come from level 0 by shifting, not from the
// level's own descriptor.
bool copy_level(IDirect3DTexture8* texture, UINT level, CopyMode mode, UINT rows, UINT row_bytes, UINT level_bytes,
                const uint8_t** cursor) {
    IDirect3DSurface8* surface = nullptr;
    if (texture->GetSurfaceLevel(level, &surface) != D3D_OK) return false;
    D3DLOCKED_RECT locked{};
    if (surface->LockRect(&locked, nullptr, 0) != D3D_OK) {
        surface->Release();
        return false;
    }
    auto* destination = static_cast<uint8_t*>(locked.pBits);
    if (mode == CopyMode::rows) {
        for (UINT row = 0; row < rows; ++row) {
            std::memcpy(destination, *cursor, row_bytes);
            *cursor += row_bytes;
            destination += locked.Pitch;
        }
    } else {
        std::memcpy(destination, *cursor, level_bytes);
        *cursor += level_bytes;
    }
    const bool unlocked = surface->UnlockRect() == D3D_OK;
    surface->Release();
    return unlocked;
}
}  // namespace

int gfx_load_texture(const void* source, IDirect3DTexture8** texture, UINT width, UINT height, D3DFORMAT format,
                     UINT level_count) {
    if (gfx_device->CreateTexture(width, height, level_count, 0, format, D3DPOOL_MANAGED, texture) != D3D_OK) {
        return -1;
    }
    IDirect3DSurface8* level0 = nullptr;
    if ((*texture)->GetSurfaceLevel(0, &level0) != D3D_OK) return -1;
    D3DSURFACE_DESC desc{};
    level0->GetDesc(&desc);

    UINT row_bytes = 0;
    const CopyMode mode = copy_mode(desc.Format, desc.Width, &row_bytes);
    int result = 0;
    if (mode == CopyMode::refused) {
        result = -1;
    } else {
        const DWORD levels = (*texture)->GetLevelCount();
        const auto* cursor = static_cast<const uint8_t*>(source);
        UINT level_bytes = desc.Size;
        for (DWORD i = 0; i < levels && result == 0; ++i) {
            if (!copy_level(*texture, i, mode, desc.Height >> i, row_bytes, level_bytes, &cursor)) result = -1;
            if (mode == CopyMode::whole_levels) level_bytes >>= 2;
            row_bytes >>= 1;
        }
    }
    level0->Release();
    return result;
}

void gfx_decode_dxt1_block(const uint8_t* block, uint16_t* destination, int stride) {
    const auto color0 = static_cast<uint16_t>(block[0] | (block[1] << 8));
    const auto color1 = static_cast<uint16_t>(block[2] | (block[3] << 8));
    const uint32_t indices = static_cast<uint32_t>(block[4]) | (static_cast<uint32_t>(block[5]) << 8) |
                             (static_cast<uint32_t>(block[6]) << 16) | (static_cast<uint32_t>(block[7]) << 24);
    // Channels at their stored precision, not widened to 8 bits.
    const int r0 = color0 >> 11, g0 = (color0 >> 5) & 63, b0 = color0 & 31;
    const int r1 = color1 >> 11, g1 = (color1 >> 5) & 63, b1 = color1 & 31;
    auto pack = [](int r, int g, int b) { return static_cast<uint16_t>((r << 11) | (g << 5) | b); };
    uint16_t palette[4] = {color0, color1, 0, 0};
    if (color0 > color1) {
        palette[2] = pack((2 * r0 + r1 + 1) / 3, (2 * g0 + g1 + 1) / 3, (2 * b0 + b1 + 1) / 3);
        palette[3] = pack((r0 + 2 * r1 + 1) / 3, (g0 + 2 * g1 + 1) / 3, (b0 + 2 * b1 + 1) / 3);
    } else {
        // Three-colour mode; the transparent entry becomes black in R5G6B5.
        palette[2] = pack((r0 + r1) / 2, (g0 + g1) / 2, (b0 + b1) / 2);
        palette[3] = 0;
    }
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 4; ++x) destination[y * stride + x] = palette[(indices >> (2 * (4 * y + x))) & 3];
    }
}
