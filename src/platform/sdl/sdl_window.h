// What a window handle stands for on SDL2: the window and its GL context.
#pragma once
#include <SDL2/SDL.h>

#include "platform/win_types.h"

struct WindowObject {
    SDL_Window* window = nullptr;
    SDL_GLContext context = nullptr;
};
