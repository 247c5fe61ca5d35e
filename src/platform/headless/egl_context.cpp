// An offscreen OpenGL context on EGL with no display at all (Mesa's
// surfaceless platform); the device draws into its own back buffer, so no
// surface is needed.
#include <EGL/egl.h>
#include <EGL/eglext.h>

#include <cstdio>
#include <cstring>

#include "platform/display_mode.h"
#include "platform/gl/gl_context.h"

namespace {
EGLDisplay egl_display = EGL_NO_DISPLAY;
EGLContext egl_context = EGL_NO_CONTEXT;

bool create_context() {
    auto get_platform_display =
        reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
    if (!get_platform_display) return false;
    egl_display = get_platform_display(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    if (egl_display == EGL_NO_DISPLAY || !eglInitialize(egl_display, nullptr, nullptr)) return false;
    if (!eglBindAPI(EGL_OPENGL_API)) return false;
    // Surfaceless displays may offer no configs at all; a context without
    // one is enough, since the device draws into its own back buffer.
    const EGLint config_attributes[] = {EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT, EGL_NONE};
    EGLConfig config = EGL_NO_CONFIG_KHR;
    EGLint configs = 0;
    if (!eglChooseConfig(egl_display, config_attributes, &config, 1, &configs) || configs == 0) {
        config = EGL_NO_CONFIG_KHR;
    }
    const EGLint context_attributes[] = {EGL_CONTEXT_OPENGL_PROFILE_MASK, EGL_CONTEXT_OPENGL_COMPATIBILITY_PROFILE_BIT,
                                         EGL_NONE};
    egl_context = eglCreateContext(egl_display, config, EGL_NO_CONTEXT, context_attributes);
    if (egl_context == EGL_NO_CONTEXT) return false;
    return eglMakeCurrent(egl_display, EGL_NO_SURFACE, EGL_NO_SURFACE, egl_context) == EGL_TRUE;
}
}  // namespace

bool glctx_make_current(HWND) {
    if (egl_context != EGL_NO_CONTEXT) return true;
    if (create_context()) return true;
    std::fprintf(stderr, "quillfen: no offscreen OpenGL context (EGL error 0x%X)\n", eglGetError());
    return false;
}

void glctx_drawable_size(int* width, int* height) { *width = *height = 0; }

void glctx_picture_target(int* width, int* height) {
    const DisplayMode& mode = display_mode();
    *width = mode.pixel_exact ? 0 : mode.target_width;
    *height = mode.pixel_exact ? 0 : mode.target_height;
}
void glctx_swap() {}
UINT glctx_adapter_count() { return 1; }
