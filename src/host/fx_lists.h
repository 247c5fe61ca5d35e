// The three effect lists, each walked in its fixed order: the inits, with
// the default states and the random seed before them; the frames; the
// cleanups.
#pragma once

using FxInit = int (*)();
using FxFrame = void (*)();
using FxCleanup = void (*)();

extern const FxInit fx_init_list[4];
extern const FxFrame fx_frame_list[4];
extern const FxCleanup fx_cleanup_list[4];

int fx_init_all();
void fx_cleanup_all();
