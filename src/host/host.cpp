/*
 * Runs the presentation once: a topmost borderless 640x480 window with the cursor hidden, then the
 * device, the effects, the song and the clock, then frames until Escape is held, then teardown in
 * the reverse order. host_frame draws one frame: a clock tick, a clear, every effect's frame in
 * list order inside one scene, then present. The window handle is the one state the helpers share.
 */
#include "host/host.h"

#include "gfx/device.h"
#include "host/fx_lists.h"
#include "host/messages.h"
#include "host/song_hooks.h"
#include "platform/kernel.h"
#include "platform/win_ui.h"
#include "services/clock.h"

namespace {
HWND host_window = nullptr;

// The high bit of GetAsyncKeyState's result is set while the key is down.
bool escape_pressed() { return (GetAsyncKeyState(VK_ESCAPE) & 0x8000) != 0; }

void run_frame_loop() {
    MSG msg;
    while (!escape_pressed()) {
        // Messages are drained one per frame and deliberately not dispatched.
        PeekMessageA(&msg, host_window, 0, 0, PM_REMOVE);
        host_frame();
    }
}

void close_window() {
    DestroyWindow(host_window);
    host_window = nullptr;
    ShowCursor(TRUE);
}
}  // namespace

void host_frame() {
    clock_tick();
    gfx_device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0x00000000, 1.0f, 0);
    gfx_device->BeginScene();
    for (FxFrame frame : fx_frame_list) frame();
    gfx_device->EndScene();
    gfx_device->Present(nullptr, nullptr, nullptr, nullptr);
}

int host_run() {
    host_window = CreateWindowExA(WS_EX_TOPMOST, "STATIC", nullptr, WS_POPUP | WS_VISIBLE, 0, 0, 640, 480, nullptr,
                                  nullptr, nullptr, nullptr);
    ShowCursor(FALSE);

    const int device_status = gfx_init_device(host_window);
    // On a device failure the effects never start, so only the window and the cursor are undone.
    if (device_status != 0) {
        close_window();
        MessageBoxA(nullptr, kMessageVideoTrouble, kMessageCaption, MB_OK);
        return device_status;
    }

    const int status = fx_init_all();
    if (status == 0) {
        host_start_song();
        clock_start();
        run_frame_loop();
        host_stop_song();
        fx_cleanup_all();
    }
    gfx_release();
    close_window();
    if (status != 0) MessageBoxA(nullptr, kMessageFxTrouble, kMessageCaption, MB_OK);
    return status;
}

void host_main() { ExitProcess(static_cast<UINT>(host_run())); }
