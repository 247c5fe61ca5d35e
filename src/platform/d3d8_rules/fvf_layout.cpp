#include "platform/d3d8_rules/fvf_layout.h"

namespace {
constexpr DWORD kTexCountShift = 8;
}  // namespace

D3d8FvfLayout d3d8_fvf_layout(DWORD fvf) {
    D3d8FvfLayout layout{};
    layout.pretransformed = (fvf & D3DFVF_XYZRHW) != 0;
    layout.position_floats = layout.pretransformed ? 4 : 3;
    layout.normal = layout.diffuse = layout.texcoord = -1;
    int offset = static_cast<int>(layout.position_floats * 4);
    if (fvf & D3DFVF_NORMAL) {
        layout.normal = offset;
        offset += 12;
    }
    if (fvf & D3DFVF_DIFFUSE) {
        layout.diffuse = offset;
        offset += 4;
    }
    if (fvf & D3DFVF_SPECULAR) offset += 4;  // not drawn, but it takes its place
    // Every coordinate set the code names has two floats.
    const DWORD sets = (fvf & D3DFVF_TEXCOUNT_MASK) >> kTexCountShift;
    if (sets) layout.texcoord = offset;
    offset += static_cast<int>(sets * 8);
    layout.size = static_cast<UINT>(offset);
    return layout;
}
