/*
 * Reads QUILLFEN_GL to decide which OpenGL context kinds a provider tries and in what order, loads
 * entry points once a context is current, and names the running kind on stderr only when the
 * variable was set.
 */
#include "platform/gl/gl_context_choice.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

GlContextChoice glctx_choice() {
    const char* asked = std::getenv("QUILLFEN_GL");
    // Unset or empty: core first, then ES, with nothing printed later.
    if (!asked || !*asked) return {{GlContextKind::core, GlContextKind::es}, 2, false};
    if (std::strcmp(asked, "core") == 0) return {{GlContextKind::core, GlContextKind::core}, 1, true};
    if (std::strcmp(asked, "es") == 0) return {{GlContextKind::es, GlContextKind::es}, 1, true};
    std::fprintf(stderr, "quillfen: QUILLFEN_GL=%s is neither core nor es\n", asked);
    // An unrecognised value is reported and gives a count of 0, so no kind is tried.
    return {{GlContextKind::core, GlContextKind::es}, 0, true};
}

const char* glctx_kind_name(GlContextKind kind) {
    return kind == GlContextKind::core ? "OpenGL 3.3 core" : "OpenGL ES 3.0";
}

bool glctx_load(GlProcLoader loader, GlContextKind kind) {
    const char* missing = nullptr;
    if (gl_load_functions(loader, &missing)) return true;
    std::fprintf(stderr, "quillfen: the %s context has no %s\n", glctx_kind_name(kind), missing);
    return false;
}

void glctx_report(GlContextKind kind) {
    if (!glctx_choice().asked) return;
    // GetString can return null, which is printed as an unknown version.
    const auto* version = reinterpret_cast<const char*>(gl.GetString(GL_VERSION));
    std::fprintf(stderr, "quillfen: drawing on an %s context (%s)\n", glctx_kind_name(kind),
                 version ? version : "unknown version");
}
