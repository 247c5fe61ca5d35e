// What decides the shaders of a draw: the vertex's parts, fog, points, and
// the two texture stages as Direct3D 8 defines them for what the effects
// use (DISABLE, SELECTARG1, SELECTARG2, MODULATE of TEXTURE, DIFFUSE and
// CURRENT; coordinates passed through or made from camera-space normals,
// optionally through the texture matrix). Equal keys share one program.
#pragma once
#include <cstdint>

#include "platform/d3d8.h"
#include "platform/d3d8_rules/fvf_layout.h"
#include "platform/d3d8_rules/state_defaults.h"

// A stage's operation as the shaders know it: an operation outside the four
// passes the current colour on unchanged.
enum class GlStageOp : uint8_t { pass, select_arg1, select_arg2, modulate };
enum class GlStageArg : uint8_t { diffuse, current, texture };

struct GlStageKey {
    bool enabled;
    GlStageOp color_op, alpha_op;
    GlStageArg color_arg1, color_arg2, alpha_arg1, alpha_arg2;
    bool textured;       // a texture is bound; otherwise it reads as opaque black
    bool camera_normal;  // coordinates from the camera-space normal
    bool transformed;    // coordinates through the stage's texture matrix
};

struct GlProgramKey {
    bool pretransformed, normal, diffuse, texcoord;
    bool fog;            // linear table fog
    bool points;         // the draw is a point list: the shader sizes the points
    bool sprites;        // point sprites: coordinates across each point
    bool scaled_points;  // point size by distance from the eye
    GlStageKey stages[kD3d8Stages];
};

struct GlDrawState {
    const DWORD* render_states;                    // kD3d8RenderStateCount
    const DWORD (*stage_states)[kD3d8StageStateCount];  // kD3d8Stages of them
    const bool* textured;                          // per stage
    D3d8FvfLayout layout;
    bool points;
};

GlProgramKey gl_program_key(const GlDrawState& state);
uint64_t gl_program_key_bits(const GlProgramKey& key);
