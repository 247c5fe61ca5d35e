// A window that is never shown, for runs without a display: the device
// draws offscreen, nobody presses keys, and boxes go to stderr.
#include <cstdio>

#include "platform/win_ui.h"

struct WindowObject {
    int unused;
};

namespace {
WindowObject headless_window{0};
}

HWND CreateWindowExA(DWORD, const char*, const char*, DWORD, int, int, int, int, HWND, void*, void*, void*) {
    return &headless_window;
}
BOOL DestroyWindow(HWND window) { return window ? TRUE : FALSE; }
int ShowCursor(BOOL show) { return show ? 0 : -1; }
BOOL PeekMessageA(MSG*, HWND, UINT, UINT, UINT) { return FALSE; }
SHORT GetAsyncKeyState(int) { return 0; }

int MessageBoxA(HWND, const char* text, const char* caption, UINT) {
    std::fprintf(stderr, "%s: %s\n", caption, text);
    return 1;
}
