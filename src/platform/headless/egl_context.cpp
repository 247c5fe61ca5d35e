// An offscreen OpenGL context on EGL with no display at all (Mesa's
// surfaceless platform): a 3.3 core context or OpenGL ES 3.0, as the
// window's context is chosen. The device draws into its own back buffer,
// so no surface is needed.
#include <EGL/egl.h>
#include <EGL/eglext.h>

#include <cstdio>
#include <cstring>

#include "platform/display_mode.h"
#include "platform/gl/gl_context.h"
#include "platform/gl/gl_context_choice.h"

namespace {
// Process-wide: the display is opened once and the context made once; egl_kind stays core until a
// context of some kind succeeds.
EGLDisplay egl_display = EGL_NO_DISPLAY;
EGLContext egl_context = EGL_NO_CONTEXT;
GlContextKind egl_kind = GlContextKind::core;

bool open_display() {
    if (egl_display != EGL_NO_DISPLAY) return true;
    // The surfaceless platform is reached only through this extension entry point, fetched by
    // name; without it there is no display.
    auto get_platform_display =
        reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
    if (!get_platform_display) return false;
    egl_display = get_platform_display(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    return egl_display != EGL_NO_DISPLAY && eglInitialize(egl_display, nullptr, nullptr);
}

// Surfaceless displays may offer no configs at all; a context without one
// is enough, since the device draws into its own back buffer.
EGLConfig config_for(EGLint renderable) {
    const EGLint attributes[] = {EGL_RENDERABLE_TYPE, renderable, EGL_NONE};
    EGLConfig config = EGL_NO_CONFIG_KHR;
    EGLint configs = 0;
    // A failed choice or zero matches both give EGL_NO_CONFIG_KHR, which eglCreateContext accepts
    // on displays with configless contexts.
    if (!eglChooseConfig(egl_display, attributes, &config, 1, &configs) || configs == 0) return EGL_NO_CONFIG_KHR;
    return config;
}

bool create_context(GlContextKind kind) {
    const bool core = kind == GlContextKind::core;
    // The bound API decides what eglCreateContext makes: desktop OpenGL for core, OpenGL ES
    // otherwise.
    if (!eglBindAPI(core ? EGL_OPENGL_API : EGL_OPENGL_ES_API)) return false;
    const EGLint core_attributes[] = {EGL_CONTEXT_MAJOR_VERSION, 3, EGL_CONTEXT_MINOR_VERSION, 3,
                                      EGL_CONTEXT_OPENGL_PROFILE_MASK, EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT, EGL_NONE};
    const EGLint es_attributes[] = {EGL_CONTEXT_MAJOR_VERSION, 3, EGL_CONTEXT_MINOR_VERSION, 0, EGL_NONE};
    const EGLConfig config = config_for(core ? EGL_OPENGL_BIT : EGL_OPENGL_ES3_BIT_KHR);
    egl_context = eglCreateContext(egl_display, config, EGL_NO_CONTEXT, core ? core_attributes : es_attributes);
    if (egl_context == EGL_NO_CONTEXT) return false;
    // Current with no surface at all; on failure the context is unbound, destroyed and cleared so
    // the next kind starts clean.
    if (eglMakeCurrent(egl_display, EGL_NO_SURFACE, EGL_NO_SURFACE, egl_context) != EGL_TRUE ||
        !glctx_load(reinterpret_cast<GlProcLoader>(eglGetProcAddress), kind)) {
        eglMakeCurrent(egl_display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        eglDestroyContext(egl_display, egl_context);
        egl_context = EGL_NO_CONTEXT;
        return false;
    }
    // Recorded only after the loader succeeds, so glctx_kind names the context actually in use.
    egl_kind = kind;
    return true;
}
}  // namespace

// The window is ignored: one context serves the process, and once it exists every later call
// returns true at once.
bool glctx_make_current(HWND) {
    if (egl_context != EGL_NO_CONTEXT) return true;
    if (!open_display()) {
        std::fprintf(stderr, "quillfen: no offscreen EGL display (EGL error 0x%X)\n", eglGetError());
        return false;
    }
    // Kinds are tried in the order glctx_choice gives; the first that creates and loads wins, and
    // each failure is logged with its EGL error.
    const GlContextChoice choice = glctx_choice();
    for (int i = 0; i < choice.count; ++i) {
        if (create_context(choice.kinds[i])) return true;
        std::fprintf(stderr, "quillfen: no offscreen %s context (EGL error 0x%X)\n",
                     glctx_kind_name(choice.kinds[i]), eglGetError());
    }
    return false;
}

GlContextKind glctx_kind() { return egl_kind; }

// No surface means no drawable, so 0x0.
void glctx_drawable_size(int* width, int* height) { *width = *height = 0; }

// Pixel-exact mode asks for no target (0x0); otherwise the mode's target size.
void glctx_picture_target(int* width, int* height) {
    const DisplayMode& mode = display_mode();
    *width = mode.pixel_exact ? 0 : mode.target_width;
    *height = mode.pixel_exact ? 0 : mode.target_height;
}
// Nothing is presented, so swapping does nothing, and one adapter is always reported.
void glctx_swap() {}
UINT glctx_adapter_count() { return 1; }
