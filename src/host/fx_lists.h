#pragma once

using FxInit = int (*)();
using FxFrame = void (*)();
using FxCleanup = void (*)();

extern const FxInit fx_init_list[4];
extern const FxFrame fx_frame_list[4];
extern const FxCleanup fx_cleanup_list[4];

int fx_init_all();
void fx_cleanup_all();
