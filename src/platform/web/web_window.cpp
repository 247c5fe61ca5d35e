// The window, keyboard and message boxes on a page: the window is the
// page's canvas, Escape comes from the page's key events, and a box is text
// on the page until it is answered. The host's once-a-frame message check
// is where the page gets its turn: it waits there for the browser's next
// frame, and the threads and the sound device run while it waits.
#include <emscripten.h>

#include "platform/web/web_threads.h"
#include "platform/web/web_waveout.h"
#include "platform/win_ui.h"

struct WindowObject {
    bool cursor_hidden = false;
};

// clang-format off
EM_JS(void, web_canvas_cursor, (int shown), {
    const canvas = Module.canvas;
    if (canvas) canvas.style.cursor = shown ? "" : "none";
});
EM_JS(int, web_escape_pressed, (), { return Module.platform.escapePressed() ? 1 : 0; });
EM_ASYNC_JS(int, web_wait_frame, (double timeout_ms), {
    return await Module.platform.waitFrame(timeout_ms);
});
EM_ASYNC_JS(void, web_show_message, (const char* caption, const char* text), {
    await Module.platform.showMessage(UTF8ToString(caption), UTF8ToString(text));
});
// clang-format on

namespace {
WindowObject* current_window = nullptr;
// At most this long between two turns of the threads while no frame comes.
constexpr double kLongestWaitMs = 50.0;
}  // namespace

HWND CreateWindowExA(DWORD, const char*, const char*, DWORD, int, int, int, int, HWND, void*, void*, void*) {
    if (current_window) return nullptr;
    current_window = new WindowObject;
    return current_window;
}

BOOL DestroyWindow(HWND window) {
    if (!window) return FALSE;
    if (current_window == window) current_window = nullptr;
    delete window;
    return TRUE;
}

int ShowCursor(BOOL show) {
    web_canvas_cursor(show ? 1 : 0);
    return show ? 0 : -1;
}

BOOL PeekMessageA(MSG*, HWND, UINT, UINT, UINT) {
    while (true) {
        web_threads_run();
        web_waveout_flush();
        const double wait = web_threads_next_wake_ms();
        if (web_wait_frame(wait < kLongestWaitMs ? wait : kLongestWaitMs)) break;
    }
    // Page events are handled by the page itself; none is left for the host.
    return FALSE;
}

SHORT GetAsyncKeyState(int virtual_key) {
    if (virtual_key != VK_ESCAPE) return 0;
    return web_escape_pressed() ? static_cast<SHORT>(0x8000) : 0;
}

int MessageBoxA(HWND, const char* text, const char* caption, UINT) {
    web_show_message(caption ? caption : "", text ? text : "");
    return 1;
}
