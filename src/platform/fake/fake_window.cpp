// A scripted window, keyboard and message box, logged into the recording.
#include <cstdio>

#include "platform/fake/recording_state.h"
#include "platform/win_ui.h"

struct WindowObject {
    int serial;
};

namespace {
// The one window that every successful CreateWindowExA returns.
WindowObject fake_window{1};
int escape_queries = 0;
}  // namespace

HWND CreateWindowExA(DWORD ex_style, const char* class_name, const char* title, DWORD style, int x, int y, int width,
                     int height, HWND parent, void* menu, void* instance, void* param) {
    // snprintf cuts longer entries to fit. Parent, menu, instance and param are folded into one
    // word, "extras" when any of them is set.
    char entry[256];
    std::snprintf(entry, sizeof entry, "CreateWindowExA(0x%X, %s, %s, 0x%X, %d, %d, %d, %d, %s)", ex_style,
                  class_name ? class_name : "null", title ? title : "null", style, x, y, width, height,
                  (parent || menu || instance || param) ? "extras" : "null");
    rec::log(entry);
    // A new window restarts the Escape count, so escape_down_at_call counts queries from the
    // latest creation.
    escape_queries = 0;
    return rec::config.window_fails ? nullptr : &fake_window;
}

BOOL DestroyWindow(HWND window) {
    rec::log(std::string("DestroyWindow(") + (window ? "window" : "null") + ")");
    return window ? TRUE : FALSE;
}

int ShowCursor(BOOL show) {
    rec::log(std::string("ShowCursor(") + (show ? "TRUE" : "FALSE") + ")");
    // Returns 0 after a show and -1 after a hide, whatever the earlier calls were.
    return show ? 0 : -1;
}

BOOL PeekMessageA(MSG* msg, HWND window, UINT, UINT, UINT remove) {
    rec::log(std::string("PeekMessageA(") + (window ? "window" : "null") + ", " + std::to_string(remove) + ")");
    if (rec::config.pending_messages <= 0) return FALSE;
    // Only a removing peek uses up a pending message; a peek without PM_REMOVE reports the same
    // message again.
    if (remove & PM_REMOVE) --rec::config.pending_messages;
    if (msg) *msg = {window, 0x0200};
    return TRUE;
}

SHORT GetAsyncKeyState(int virtual_key) {
    rec::log("GetAsyncKeyState(" + std::to_string(virtual_key) + ")");
    if (virtual_key != VK_ESCAPE) return 0;
    ++escape_queries;
    const int down_at = rec::config.escape_down_at_call;
    // 0x8000 is the key-down bit. With escape_down_at_call at 3, the first two queries return 0
    // and the third and later ones return 0x8000; a setting of 0 or less never presses the key.
    return (down_at > 0 && escape_queries >= down_at) ? static_cast<SHORT>(0x8000) : 0;
}

int MessageBoxA(HWND owner, const char* text, const char* caption, UINT type) {
    // text and caption are appended as they are, so both must be non-null. The answer is always 1.
    rec::log(std::string("MessageBoxA(") + (owner ? "window" : "null") + ", " + text + ", " + caption + ", " +
             std::to_string(type) + ")");
    return 1;
}

int recording_pending_messages() { return rec::config.pending_messages; }
