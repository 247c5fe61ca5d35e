/*
 * Fills the shared OpenGL entry-point table from a context's loader, fetching each listed entry by
 * its "gl"-prefixed name and stopping at the first absent one, then accepting either depth-clear
 * variant.
 */
#include "platform/gl/gl_functions.h"

GlFunctions gl;

namespace {
template <typename Pointer>
bool fetch(GlProcLoader loader, const char* name, Pointer* slot) {
    *slot = reinterpret_cast<Pointer>(loader(name));
    return *slot != nullptr;
}
}  // namespace

bool gl_load_functions(GlProcLoader loader, const char** missing) {
    // Resetting first leaves null every entry not fetched this time, including whichever
    // depth-clear variant the new context lacks.
    gl = GlFunctions{};
#define QF_GL_FETCH(type, name)                      \
    if (!fetch(loader, "gl" #name, &gl.name)) {      \
        *missing = "gl" #name;                       \
        return false;                                \
    }
    QF_GL_FUNCTIONS(QF_GL_FETCH)
#undef QF_GL_FETCH
    if (!fetch(loader, "glClearDepthf", &gl.ClearDepthf) && !fetch(loader, "glClearDepth", &gl.ClearDepth)) {
        *missing = "glClearDepthf";
        return false;
    }
    return true;
}
