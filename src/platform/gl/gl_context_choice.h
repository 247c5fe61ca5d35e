// Which kinds of OpenGL context a context provider tries, and in what
// order: QUILLFEN_GL=core or es asks for one; unset, a 3.3 core context and
// then OpenGL ES 3.0 where that is all the driver offers.
#pragma once
#include "platform/gl/gl_context.h"
#include "platform/gl/gl_functions.h"

struct GlContextChoice {
    GlContextKind kinds[2];
    int count;  // 0 when QUILLFEN_GL names no kind
    bool asked;  // QUILLFEN_GL was set
};

GlContextChoice glctx_choice();
const char* glctx_kind_name(GlContextKind kind);
// Loads the entry points for the context just made current; on failure
// says which is missing on stderr.
bool glctx_load(GlProcLoader loader, GlContextKind kind);
// When QUILLFEN_GL asked for a kind, says on stderr which context runs.
void glctx_report(GlContextKind kind);
