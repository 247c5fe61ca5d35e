// What gfx_set_default_states logs on the recording device, in its order:
// linear filtering on stages 0 and 1, then lighting and fog off.
#pragma once
#include <string>
#include <vector>

#include "platform/d3d8.h"
#include "support/logged_call.h"

inline std::vector<std::string> default_state_calls() {
    std::vector<std::string> calls;
    for (DWORD stage = 0; stage < 2; ++stage) {
        for (D3DTEXTURESTAGESTATETYPE filter : {D3DTSS_MAGFILTER, D3DTSS_MINFILTER, D3DTSS_MIPFILTER}) {
            calls.push_back(call("SetTextureStageState", stage, filter, D3DTEXF_LINEAR));
        }
    }
    calls.push_back(call("SetRenderState", D3DRS_LIGHTING, FALSE));
    calls.push_back(call("SetRenderState", D3DRS_FOGENABLE, FALSE));
    return calls;
}
