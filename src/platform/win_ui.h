// Window, keyboard and message-box stand-ins with the shape of the Win32
// calls the host makes. Backends: sdl (the program), headless (captures: a
// window never shown, boxes on stderr) and fake (tests: scripted and
// logged); on Windows the calls are Win32's own.
#pragma once
#if defined(_WIN32)
#include "platform/win_types.h"
#else
#include "platform/win_types.h"

constexpr DWORD WS_EX_TOPMOST = 0x00000008;
constexpr DWORD WS_POPUP = 0x80000000;
constexpr DWORD WS_VISIBLE = 0x10000000;
constexpr UINT PM_REMOVE = 1;
constexpr UINT MB_OK = 0;
constexpr int VK_ESCAPE = 0x1B;

struct MSG {
    HWND hwnd;
    UINT message;
};

HWND CreateWindowExA(DWORD ex_style, const char* class_name, const char* title, DWORD style, int x, int y, int width,
                     int height, HWND parent, void* menu, void* instance, void* param);
BOOL DestroyWindow(HWND window);
int ShowCursor(BOOL show);
// Removes at most one pending message; returns TRUE when one was removed.
BOOL PeekMessageA(MSG* msg, HWND window, UINT filter_min, UINT filter_max, UINT remove);
// Most significant bit set while the key is down at the moment of the call.
SHORT GetAsyncKeyState(int virtual_key);
// Every box's text also goes to stderr, so a run without a display still says why.
int MessageBoxA(HWND owner, const char* text, const char* caption, UINT type);
#endif
