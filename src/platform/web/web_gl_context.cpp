// The OpenGL device's context on the page: WebGL 2 (OpenGL ES 3.0) on the
// canvas. The browser shows what was drawn when the frame's callback ends,
// so there is nothing to swap; the canvas is the window's size at the
// screen's pixel ratio, and the picture fills it.
#include <emscripten.h>
#include <emscripten/html5.h>
#include <emscripten/html5_webgl.h>

#include <cstdio>

#include "platform/gl/gl_context.h"
#include "platform/gl/gl_context_choice.h"

// clang-format off
EM_JS(void, web_fit_canvas, (), { if (Module.canvas) Module.platform.fitCanvas(Module.canvas); });
EM_JS(void, web_frame_presented, (), { if (Module.platform.framePresented) Module.platform.framePresented(); });
// clang-format on

namespace {
EMSCRIPTEN_WEBGL_CONTEXT_HANDLE context = 0;
bool context_failed = false;
constexpr const char* kCanvas = "#canvas";

bool create_context() {
    EmscriptenWebGLContextAttributes attributes;
    emscripten_webgl_init_context_attributes(&attributes);
    attributes.majorVersion = 2;
    attributes.minorVersion = 0;
    // The device draws into a picture of its own and copies it to the canvas.
    attributes.alpha = false;
    attributes.depth = false;
    attributes.stencil = false;
    attributes.antialias = false;
    attributes.powerPreference = EM_WEBGL_POWER_PREFERENCE_HIGH_PERFORMANCE;
    context = emscripten_webgl_create_context(kCanvas, &attributes);
    if (context <= 0) {
        std::fprintf(stderr, "quillfen: this browser offers no WebGL 2\n");
        context_failed = true;
        return false;
    }
    return true;
}

void* proc_address(const char* name) { return emscripten_webgl_get_proc_address(name); }
}  // namespace

bool glctx_make_current(HWND) {
    if (context_failed) return false;
    if (!context && !create_context()) return false;
    if (emscripten_webgl_make_context_current(context) != EMSCRIPTEN_RESULT_SUCCESS) return false;
    return glctx_load(proc_address, GlContextKind::es);
}

GlContextKind glctx_kind() { return GlContextKind::es; }

void glctx_drawable_size(int* width, int* height) {
    web_fit_canvas();
    *width = *height = 0;
    emscripten_get_canvas_element_size(kCanvas, width, height);
}

void glctx_picture_target(int* width, int* height) { glctx_drawable_size(width, height); }

void glctx_swap() { web_frame_presented(); }

UINT glctx_adapter_count() {
    if (context) return 1;
    return create_context() ? 1 : 0;
}
