// How the picture reaches the screen, chosen on a program's command line
// before start-up; the window and context backends read it.
#pragma once

struct DisplayMode {
    // A resizable window instead of the full screen.
    bool windowed = false;
    // Draw at 640x480 and scale that picture, instead of drawing at the
    // largest 4:3 size the screen or target holds.
    bool pixel_exact = false;
    // The area the picture must fill when there is no screen to measure
    // (offscreen captures); 0 x 0 means 640x480.
    int target_width = 0;
    int target_height = 0;
};

void display_mode_set(const DisplayMode& mode);
// Whether this platform can show the presentation in a window; where it
// cannot (Direct3D 8 on Windows draws full screen at 640x480, which is also
// the pixel-exact picture), --window is refused.
bool display_mode_window_available();
const DisplayMode& display_mode();
