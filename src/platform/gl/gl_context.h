// What the OpenGL device needs from whoever owns the window or the offscreen
// surface: a current context, the drawable's size, and a way to show it.
#pragma once
#include "platform/win_types.h"

// The two kinds of context the device draws on with the same code.
enum class GlContextKind { core, es };

// True when a context exists or could be made for this window; the entry
// points of gl_functions.h are loaded for it.
bool glctx_make_current(HWND window);
GlContextKind glctx_kind();
void glctx_drawable_size(int* width, int* height);
// The area the device's picture should fill, in pixels: the screen in full
// screen, the asked size offscreen; 0 x 0 keeps the back buffer's size.
void glctx_picture_target(int* width, int* height);
void glctx_swap();

// Adapters the context layer can offer: 0 without a display.
UINT glctx_adapter_count();
