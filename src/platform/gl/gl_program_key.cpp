/*
 * Turns a draw's Direct3D 8 render and texture-stage states into a program key, then packs that
 * key into a 64-bit number for the program cache. Stage operations and arguments are folded to the
 * few the shaders produce, so states that draw alike share a key. Stages are filled in order up to
 * the first one whose colour operation is DISABLE, and the ones after it stay zeroed.
 */
#include "platform/gl/gl_program_key.h"

namespace {
// D3DTSS_TEXCOORDINDEX holds a coordinate set in its low word and a
// D3DTSS_TCI_ generation mode above it.
constexpr DWORD kTexCoordGenerationBits = 0xFFFF0000u;

GlStageOp stage_op(DWORD op) {
    switch (op) {
        case D3DTOP_SELECTARG1: return GlStageOp::select_arg1;
        case D3DTOP_SELECTARG2: return GlStageOp::select_arg2;
        case D3DTOP_MODULATE: return GlStageOp::modulate;
        default: return GlStageOp::pass;  // a disabled alpha operation passes the alpha on
    }
}

// Modifier bits (complement, alpha replicate) are not offered; arguments
// other than the three read as the current colour.
GlStageArg stage_arg(DWORD argument) {
    switch (argument & D3DTA_SELECTMASK) {
        case D3DTA_DIFFUSE: return GlStageArg::diffuse;
        case D3DTA_TEXTURE: return GlStageArg::texture;
        default: return GlStageArg::current;
    }
}

GlStageKey stage_key(const DWORD* s, bool textured, bool fixed_function_vertices) {
    GlStageKey key{};
    key.enabled = true;
    key.color_op = stage_op(s[D3DTSS_COLOROP]);
    key.alpha_op = stage_op(s[D3DTSS_ALPHAOP]);
    key.color_arg1 = stage_arg(s[D3DTSS_COLORARG1]);
    key.color_arg2 = stage_arg(s[D3DTSS_COLORARG2]);
    key.alpha_arg1 = stage_arg(s[D3DTSS_ALPHAARG1]);
    key.alpha_arg2 = stage_arg(s[D3DTSS_ALPHAARG2]);
    key.textured = textured;
    // Generated coordinates need vertices the device transforms.
    key.camera_normal = fixed_function_vertices &&
                        (s[D3DTSS_TEXCOORDINDEX] & kTexCoordGenerationBits) == D3DTSS_TCI_CAMERASPACENORMAL;
    // Any texture-transform flag other than DISABLE sends the coordinates through the stage's
    // matrix.
    key.transformed = s[D3DTSS_TEXTURETRANSFORMFLAGS] != D3DTTFF_DISABLE;
    return key;
}
}  // namespace

GlProgramKey gl_program_key(const GlDrawState& state) {
    const DWORD* rs = state.render_states;
    const bool transformed = !state.layout.pretransformed;
    GlProgramKey key{};
    key.pretransformed = state.layout.pretransformed;
    key.normal = state.layout.normal >= 0;
    key.diffuse = state.layout.diffuse >= 0;
    key.texcoord = state.layout.texcoord >= 0;
    // Fog, point scaling and generated coordinates all require vertices the device transforms, so
    // pretransformed vertices leave those bits clear.
    key.fog = rs[D3DRS_FOGENABLE] && rs[D3DRS_FOGTABLEMODE] == D3DFOG_LINEAR && transformed;
    key.points = state.points;
    key.sprites = state.points && rs[D3DRS_POINTSPRITEENABLE];
    key.scaled_points = state.points && rs[D3DRS_POINTSCALEENABLE] && transformed;
    // A stage is off once it or an earlier one is disabled.
    for (DWORD stage = 0; stage < kD3d8Stages; ++stage) {
        // Breaking here leaves this stage and every later one zero-initialised, so enabled is
        // false and both shaders skip them.
        if (state.stage_states[stage][D3DTSS_COLOROP] == D3DTOP_DISABLE) break;
        key.stages[stage] = stage_key(state.stage_states[stage], state.textured[stage], transformed);
    }
    return key;
}

uint64_t gl_program_key_bits(const GlProgramKey& key) {
    uint64_t bits = 0;
    // Each field shifts what is already there left by its width and fills the low bits, so the
    // first field ends up highest. Each value must fit its width, which holds because the enum
    // values go up to 3 at most.
    auto put = [&bits](uint64_t value, int width) { bits = (bits << width) | value; };
    put(key.pretransformed, 1);
    put(key.normal, 1);
    put(key.diffuse, 1);
    put(key.texcoord, 1);
    put(key.fog, 1);
    put(key.points, 1);
    put(key.sprites, 1);
    put(key.scaled_points, 1);
    // Each stage adds 1 + 12 + 3 = 16 bits to the 8 above. With two stages that makes 40 bits, so
    // a key with only pretransformed set packs to 1 << 39.
    for (const GlStageKey& stage : key.stages) {
        put(stage.enabled, 1);
        put(static_cast<uint64_t>(stage.color_op), 2);
        put(static_cast<uint64_t>(stage.alpha_op), 2);
        put(static_cast<uint64_t>(stage.color_arg1), 2);
        put(static_cast<uint64_t>(stage.color_arg2), 2);
        put(static_cast<uint64_t>(stage.alpha_arg1), 2);
        put(static_cast<uint64_t>(stage.alpha_arg2), 2);
        put(stage.textured, 1);
        put(stage.camera_normal, 1);
        put(stage.transformed, 1);
    }
    return bits;
}
