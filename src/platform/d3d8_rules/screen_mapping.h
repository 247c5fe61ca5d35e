// Where Direct3D puts what it draws, for devices whose rasteriser follows
// other conventions: depth from 0 to w in clip space and pixel centres on
// whole screen coordinates.
#pragma once

// OpenGL-style rasterisers put pixel centres half a pixel further on.
// Everything drawn moves by just under half a back-buffer pixel, right and
// down: a centre that Direct3D finds exactly on an edge then lies on the
// side its top-left rule gives it, whatever rule the rasteriser has for ties.
constexpr float kD3d8PixelCentreShift = 63.0f / 128.0f;

// Column-major 4x4 matrices (the first four numbers are the first column),
// applied to clip-space column vectors.
// Direct3D's clip depth 0..w becomes -w..w.
constexpr float kD3d8DepthToSymmetric[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 2, 0, 0, 0, -1, 1};

// The clip-space translation that applies the pixel-centre rule to a
// back buffer of that size (y grows upwards in clip space).
void d3d8_pixel_centre_shift(float width, float height, float out[16]);
// Screen pixels (pre-transformed vertices, x right and y down from the top
// left) to clip space, pixel-centre rule and depth mapping included.
void d3d8_screen_to_clip(float width, float height, float out[16]);
