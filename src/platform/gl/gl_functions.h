// The OpenGL entry points the device calls, fetched from the context's own
// loader (SDL's or EGL's) once it is current, so that a desktop core
// context and an OpenGL ES context are driven through the same table and
// nothing depends on how libGL dispatches. Only calls that OpenGL 3.3 core
// and OpenGL ES 3.0 both have are listed, apart from the two noted below.
#pragma once
#include <GL/glcorearb.h>

// Each entry pairs a function-pointer type from glcorearb.h with the call's name without its gl
// prefix. The list is expanded twice with a caller's X: once into struct members and once into
// fetch steps in gl_load_functions. Adding an entry here therefore gives it both a slot and a load
// step, and a wrong argument at a call site fails to compile against the exact signature. Entries
// are fetched in this order, so the name reported missing is the first absent one as listed here.
#define QF_GL_FUNCTIONS(X)                                                  \
    X(PFNGLACTIVETEXTUREPROC, ActiveTexture)                                \
    X(PFNGLATTACHSHADERPROC, AttachShader)                                  \
    X(PFNGLBINDBUFFERPROC, BindBuffer)                                      \
    X(PFNGLBINDFRAMEBUFFERPROC, BindFramebuffer)                            \
    X(PFNGLBINDRENDERBUFFERPROC, BindRenderbuffer)                          \
    X(PFNGLBINDSAMPLERPROC, BindSampler)                                    \
    X(PFNGLBINDTEXTUREPROC, BindTexture)                                    \
    X(PFNGLBINDVERTEXARRAYPROC, BindVertexArray)                            \
    X(PFNGLBLENDFUNCPROC, BlendFunc)                                        \
    X(PFNGLBLITFRAMEBUFFERPROC, BlitFramebuffer)                            \
    X(PFNGLBUFFERDATAPROC, BufferData)                                      \
    X(PFNGLBUFFERSUBDATAPROC, BufferSubData)                                \
    X(PFNGLCHECKFRAMEBUFFERSTATUSPROC, CheckFramebufferStatus)              \
    X(PFNGLCLEARPROC, Clear)                                                \
    X(PFNGLCLEARCOLORPROC, ClearColor)                                      \
    X(PFNGLCOLORMASKPROC, ColorMask)                                        \
    X(PFNGLCOMPILESHADERPROC, CompileShader)                                \
    X(PFNGLCOMPRESSEDTEXIMAGE2DPROC, CompressedTexImage2D)                  \
    X(PFNGLCREATEPROGRAMPROC, CreateProgram)                                \
    X(PFNGLCREATESHADERPROC, CreateShader)                                  \
    X(PFNGLCULLFACEPROC, CullFace)                                          \
    X(PFNGLDELETEBUFFERSPROC, DeleteBuffers)                                \
    X(PFNGLDELETEFRAMEBUFFERSPROC, DeleteFramebuffers)                      \
    X(PFNGLDELETEPROGRAMPROC, DeleteProgram)                                \
    X(PFNGLDELETERENDERBUFFERSPROC, DeleteRenderbuffers)                    \
    X(PFNGLDELETESAMPLERSPROC, DeleteSamplers)                              \
    X(PFNGLDELETESHADERPROC, DeleteShader)                                  \
    X(PFNGLDELETETEXTURESPROC, DeleteTextures)                              \
    X(PFNGLDELETEVERTEXARRAYSPROC, DeleteVertexArrays)                      \
    X(PFNGLDEPTHFUNCPROC, DepthFunc)                                        \
    X(PFNGLDEPTHMASKPROC, DepthMask)                                        \
    X(PFNGLDISABLEPROC, Disable)                                            \
    X(PFNGLDISABLEVERTEXATTRIBARRAYPROC, DisableVertexAttribArray)          \
    X(PFNGLDRAWARRAYSPROC, DrawArrays)                                      \
    X(PFNGLDRAWRANGEELEMENTSPROC, DrawRangeElements)                        \
    X(PFNGLENABLEPROC, Enable)                                              \
    X(PFNGLENABLEVERTEXATTRIBARRAYPROC, EnableVertexAttribArray)            \
    X(PFNGLFINISHPROC, Finish)                                              \
    X(PFNGLFRAMEBUFFERRENDERBUFFERPROC, FramebufferRenderbuffer)            \
    X(PFNGLFRONTFACEPROC, FrontFace)                                        \
    X(PFNGLGENBUFFERSPROC, GenBuffers)                                      \
    X(PFNGLGENFRAMEBUFFERSPROC, GenFramebuffers)                            \
    X(PFNGLGENRENDERBUFFERSPROC, GenRenderbuffers)                          \
    X(PFNGLGENSAMPLERSPROC, GenSamplers)                                    \
    X(PFNGLGENTEXTURESPROC, GenTextures)                                    \
    X(PFNGLGENVERTEXARRAYSPROC, GenVertexArrays)                            \
    X(PFNGLGETERRORPROC, GetError)                                          \
    X(PFNGLGETFLOATVPROC, GetFloatv)                                        \
    X(PFNGLGETINTEGERVPROC, GetIntegerv)                                    \
    X(PFNGLGETPROGRAMINFOLOGPROC, GetProgramInfoLog)                        \
    X(PFNGLGETPROGRAMIVPROC, GetProgramiv)                                  \
    X(PFNGLGETSHADERINFOLOGPROC, GetShaderInfoLog)                          \
    X(PFNGLGETSHADERIVPROC, GetShaderiv)                                    \
    X(PFNGLGETSTRINGPROC, GetString)                                        \
    X(PFNGLGETSTRINGIPROC, GetStringi)                                      \
    X(PFNGLGETUNIFORMLOCATIONPROC, GetUniformLocation)                      \
    X(PFNGLLINKPROGRAMPROC, LinkProgram)                                    \
    X(PFNGLPIXELSTOREIPROC, PixelStorei)                                    \
    X(PFNGLREADPIXELSPROC, ReadPixels)                                      \
    X(PFNGLRENDERBUFFERSTORAGEPROC, RenderbufferStorage)                    \
    X(PFNGLRENDERBUFFERSTORAGEMULTISAMPLEPROC, RenderbufferStorageMultisample) \
    X(PFNGLSAMPLERPARAMETERIPROC, SamplerParameteri)                        \
    X(PFNGLSHADERSOURCEPROC, ShaderSource)                                  \
    X(PFNGLTEXIMAGE2DPROC, TexImage2D)                                      \
    X(PFNGLTEXPARAMETERIPROC, TexParameteri)                                \
    X(PFNGLUNIFORM1IPROC, Uniform1i)                                        \
    X(PFNGLUNIFORM4FVPROC, Uniform4fv)                                      \
    X(PFNGLUNIFORMMATRIX3FVPROC, UniformMatrix3fv)                          \
    X(PFNGLUNIFORMMATRIX4FVPROC, UniformMatrix4fv)                          \
    X(PFNGLUSEPROGRAMPROC, UseProgram)                                      \
    X(PFNGLVERTEXATTRIB4FPROC, VertexAttrib4f)                              \
    X(PFNGLVERTEXATTRIBPOINTERPROC, VertexAttribPointer)                    \
    X(PFNGLVIEWPORTPROC, Viewport)

// The table every device call goes through, written as gl.Name(...). Its pointers belong to the
// context they were fetched with, so a new context needs gl_load_functions again before anything
// is called through it. Value-initialising it sets every pointer to null.
struct GlFunctions {
// Each expansion yields one pointer member named as in the list, so gl.ActiveTexture holds what
// the loader returned for glActiveTexture.
#define QF_GL_MEMBER(type, name) type name;
    QF_GL_FUNCTIONS(QF_GL_MEMBER)
#undef QF_GL_MEMBER
    // Clearing depth takes a float on OpenGL ES and a double on desktop
    // OpenGL before 4.1; whichever the context has is set, the other null.
    PFNGLCLEARDEPTHFPROC ClearDepthf;
    // gl_load_functions tries ClearDepthf first and asks for ClearDepth only when that is absent,
    // so a context offering both gets only ClearDepthf set. Loading fails unless one of the two is
    // found, so after a successful load a caller can test ClearDepthf and fall back to ClearDepth.
    PFNGLCLEARDEPTHPROC ClearDepth;
};

// One table is shared by all OpenGL code, so it holds the entries of whichever context was loaded
// last; refilling it for another context changes where every later call goes.
extern GlFunctions gl;

using GlProcLoader = void* (*)(const char* name);
// Fills the table; false, with the first missing name, when an entry is
// absent. Called after each context is made current.
bool gl_load_functions(GlProcLoader loader, const char** missing);

// Enumerants that OpenGL ES has and glcorearb.h does not carry.
constexpr GLenum kGlCompressedRgbaS3tcDxt1 = 0x83F1;
// These are constexpr GLenum values, so they can be passed wherever the header's own enumerants
// are and can label switch cases; nothing in this table checks that a context supports them.
constexpr GLenum kGlCompressedRgbaS3tcDxt3 = 0x83F2;
constexpr GLenum kGlCompressedRgbaS3tcDxt5 = 0x83F3;
constexpr GLenum kGlAliasedPointSizeRange = 0x846D;
