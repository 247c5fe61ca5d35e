// The window, keyboard, message boxes and GL context on SDL2.
#include "platform/sdl/sdl_window.h"

#include <cstdio>
#include <cstring>

#include "platform/display_mode.h"
#include "platform/gl/gl_context.h"
#include "platform/gl/gl_context_choice.h"
#include "platform/stop_signals.h"
#include "platform/win_ui.h"

namespace {
WindowObject* current_window = nullptr;
// Set when an Escape press passes through SDL's queue: a tap shorter than a
// frame is still seen, as the key-state query's "pressed since" bit would.
// Closing the window counts as Escape too: it is the only way out the
// presentation knows, and a closed window should end it the same way.
SDL_atomic_t escape_pressed_since_query;

bool ends_presentation(const SDL_Event* event) {
    if (event->type == SDL_KEYDOWN && event->key.keysym.scancode == SDL_SCANCODE_ESCAPE) return true;
    if (event->type == SDL_QUIT) return true;
    return event->type == SDL_WINDOWEVENT && event->window.event == SDL_WINDOWEVENT_CLOSE;
}

int watch_escape(void*, SDL_Event* event) {
    if (ends_presentation(event)) SDL_AtomicSet(&escape_pressed_since_query, 1);
    return 0;
}

// Nothing of a minimised or hidden window can be seen, so the frame loop
// waits here instead of drawing; the music plays on its own thread.
bool cannot_be_seen(SDL_Window* window) {
    return (SDL_GetWindowFlags(window) & (SDL_WINDOW_MINIMIZED | SDL_WINDOW_HIDDEN)) != 0;
}

void sleep_while_unseen(SDL_Window* window) {
    SDL_Event event;
    // Each wait takes an event off the queue: with none given, SDL only
    // peeks, and one waiting event would turn this into a spin. The host
    // dispatches nothing, and Escape is caught by the watch as it passes.
    while (cannot_be_seen(window) && !SDL_AtomicGet(&escape_pressed_since_query) && !stop_signal_received()) {
        SDL_WaitEventTimeout(&event, 100);
    }
}

// SDL falls back to drivers that show nothing when there is no display;
// for the presentation that means no display at all, unless asked for.
bool shows_nothing(const char* driver) {
    return driver && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0);
}

bool try_video_init() {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return false;
    if (shows_nothing(SDL_GetCurrentVideoDriver()) && !SDL_getenv("SDL_VIDEODRIVER")) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return false;
    }
    return true;
}

bool video_ready() {
    if (SDL_WasInit(SDL_INIT_VIDEO)) return true;
    // Ctrl-C and kill should end the process as usual, not become a quit event
    // that the presentation never looks at.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // A display that is named but does not answer yet (a server still
    // starting) gets a moment before the presentation gives up on it.
    const bool display_named = SDL_getenv("DISPLAY") || SDL_getenv("WAYLAND_DISPLAY");
    for (int attempt = 0; attempt < (display_named ? 20 : 1); ++attempt) {
        if (try_video_init()) {
            SDL_AddEventWatch(watch_escape, nullptr);
            return true;
        }
        if (display_named) SDL_Delay(100);
    }
    if (display_named) {
        std::fprintf(stderr, "quillfen: the display does not answer: %s\n", SDL_GetError());
    } else {
        std::fprintf(stderr, "quillfen: no display (DISPLAY is not set)\n");
    }
    return false;
}

}  // namespace

HWND CreateWindowExA(DWORD ex_style, const char*, const char* title, DWORD style, int x, int y, int width, int height,
                     HWND, void*, void*, void*) {
    if (!video_ready()) return nullptr;
    Uint32 flags = SDL_WINDOW_OPENGL;
    if (!(style & WS_VISIBLE)) flags |= SDL_WINDOW_HIDDEN;
    if (display_mode().windowed) {
        // A desktop window: decorated, resizable, among the others.
        flags |= SDL_WINDOW_RESIZABLE;
        x = y = SDL_WINDOWPOS_CENTERED;
        if (!title) title = "Quillfen";
    } else {
        flags |= SDL_WINDOW_BORDERLESS;
        if (ex_style & WS_EX_TOPMOST) flags |= SDL_WINDOW_ALWAYS_ON_TOP;
        // A popup the size of the presentation becomes a desktop-sized full
        // screen; the device draws its picture to fit it. The window is made
        // at the screen's size from the start: without a window manager
        // nobody else would resize it, and only its first 640x480 pixels
        // would show.
        SDL_DisplayMode screen;
        if ((style & WS_POPUP) && SDL_GetDesktopDisplayMode(0, &screen) == 0) {
            flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
            x = y = 0;
            width = screen.w;
            height = screen.h;
        }
    }
    SDL_Window* window = SDL_CreateWindow(title ? title : "", x, y, width, height, flags);
    if (!window) {
        std::fprintf(stderr, "quillfen: no window: %s\n", SDL_GetError());
        return nullptr;
    }
    auto* object = new WindowObject;
    object->window = window;
    current_window = object;
    return object;
}

BOOL DestroyWindow(HWND window) {
    if (!window) return FALSE;
    if (window->context) SDL_GL_DeleteContext(window->context);
    SDL_DestroyWindow(window->window);
    if (current_window == window) current_window = nullptr;
    delete window;
    return TRUE;
}

int ShowCursor(BOOL show) {
    if (SDL_WasInit(SDL_INIT_VIDEO)) SDL_ShowCursor(show ? SDL_ENABLE : SDL_DISABLE);
    return show ? 0 : -1;
}

BOOL PeekMessageA(MSG* msg, HWND window, UINT, UINT, UINT remove) {
    if (!SDL_WasInit(SDL_INIT_VIDEO)) return FALSE;
    SDL_PumpEvents();
    if (current_window && current_window == window) sleep_while_unseen(window->window);
    SDL_Event event;
    const SDL_eventaction action = (remove & PM_REMOVE) ? SDL_GETEVENT : SDL_PEEKEVENT;
    if (SDL_PeepEvents(&event, 1, action, SDL_FIRSTEVENT, SDL_LASTEVENT) <= 0) return FALSE;
    if (msg) {
        msg->hwnd = window;
        msg->message = event.type;
    }
    return TRUE;
}

SHORT GetAsyncKeyState(int virtual_key) {
    if (virtual_key != VK_ESCAPE || !SDL_WasInit(SDL_INIT_VIDEO)) return 0;
    // The state of the key now, not of a queued event.
    SDL_PumpEvents();
    const Uint8* keys = SDL_GetKeyboardState(nullptr);
    const bool tapped = SDL_AtomicSet(&escape_pressed_since_query, 0) != 0;
    // A stop signal (Ctrl-C, SIGTERM) asks for the same orderly end as Escape.
    return (keys[SDL_SCANCODE_ESCAPE] || tapped || stop_signal_received()) ? static_cast<SHORT>(0x8000) : 0;
}

int MessageBoxA(HWND, const char* text, const char* caption, UINT) {
    std::fprintf(stderr, "%s: %s\n", caption, text);
    std::fflush(stderr);
    if (SDL_WasInit(SDL_INIT_VIDEO) && SDL_GetNumVideoDisplays() > 0) {
        // Owned by the presentation's window, a window manager keeps the box
        // above it (it is always on top) and gives it the keyboard.
        SDL_Window* parent = current_window ? current_window->window : nullptr;
        SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, caption, text, parent);
    }
    return 1;
}

namespace {
GlContextKind sdl_kind = GlContextKind::core;

SDL_GLContext create_context(SDL_Window* window, GlContextKind kind) {
    const bool core = kind == GlContextKind::core;
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, core ? SDL_GL_CONTEXT_PROFILE_CORE : SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, core ? 3 : 0);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GLContext context = SDL_GL_CreateContext(window);
    if (!context) {
        std::fprintf(stderr, "quillfen: no %s context: %s\n", glctx_kind_name(kind), SDL_GetError());
        return nullptr;
    }
    if (SDL_GL_MakeCurrent(window, context) != 0 || !glctx_load(SDL_GL_GetProcAddress, kind)) {
        SDL_GL_DeleteContext(context);
        return nullptr;
    }
    sdl_kind = kind;
    return context;
}
}  // namespace

bool glctx_make_current(HWND window) {
    if (!window) window = current_window;
    if (!window || !window->window) return false;
    if (!window->context) {
        const GlContextChoice choice = glctx_choice();
        for (int i = 0; i < choice.count && !window->context; ++i) {
            window->context = create_context(window->window, choice.kinds[i]);
        }
        if (!window->context) return false;
        SDL_GL_SetSwapInterval(1);
    }
    current_window = window;
    return SDL_GL_MakeCurrent(window->window, window->context) == 0;
}

GlContextKind glctx_kind() { return sdl_kind; }

void glctx_drawable_size(int* width, int* height) {
    *width = *height = 0;
    if (current_window) SDL_GL_GetDrawableSize(current_window->window, width, height);
}

void glctx_picture_target(int* width, int* height) {
    *width = *height = 0;
    if (!current_window || display_mode().pixel_exact || display_mode().windowed) return;
    SDL_DisplayMode screen;
    if (SDL_GetDesktopDisplayMode(SDL_GetWindowDisplayIndex(current_window->window), &screen) != 0) return;
    *width = screen.w;
    *height = screen.h;
}

void glctx_swap() {
    if (current_window) SDL_GL_SwapWindow(current_window->window);
}

UINT glctx_adapter_count() {
    if (!SDL_WasInit(SDL_INIT_VIDEO)) return 0;
    const int displays = SDL_GetNumVideoDisplays();
    // Xvfb can briefly report no display modes right after it starts; a
    // window that exists is proof enough of one adapter.
    if (displays <= 0) return current_window ? 1 : 0;
    return static_cast<UINT>(displays);
}
