/*
 * Keeps the chosen mode in one file-level variable. It holds DisplayMode's defaults until
 * display_mode_set overwrites it, and display_mode returns a reference to it.
 */
#include "platform/display_mode.h"

namespace {
DisplayMode current_mode;
}

void display_mode_set(const DisplayMode& mode) { current_mode = mode; }
const DisplayMode& display_mode() { return current_mode; }

bool display_mode_window_available() {
#if defined(_WIN32)
    return false;
#else
    return true;
#endif
}
