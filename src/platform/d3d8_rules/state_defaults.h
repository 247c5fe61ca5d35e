// The states a new Direct3D 8 device starts with, for every device we have:
// what the effects rely on when they leave a state unset.
#pragma once
#include "platform/d3d8.h"

// Render states and texture-stage states are indexed by their numbers.
constexpr int kD3d8RenderStateCount = 256;
constexpr int kD3d8StageStateCount = 32;
// Texture stages a device offers: the two the effects use.
constexpr DWORD kD3d8Stages = 2;

void d3d8_default_render_states(DWORD states[kD3d8RenderStateCount]);
void d3d8_default_stage_states(DWORD stage, DWORD states[kD3d8StageStateCount]);
