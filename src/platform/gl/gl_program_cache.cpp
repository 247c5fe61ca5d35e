/*
 * Builds, keeps and frees the OpenGL programs the device draws with. get packs a key into bits and
 * looks them up. On a miss it generates vertex and fragment source for the context kind, compiles
 * both, links them, records the uniform locations and stores the result, failed or not, under
 * those bits. A failure prints the info log to stderr, and a failed compile also prints the shader
 * source. The destructor deletes every stored program through the gl table, so the context that
 * made them has to be current.
 */
#include "platform/gl/gl_program_cache.h"

#include <cstdio>
#include <string>

#include "platform/gl/gl_shader_source.h"

namespace {
// True when the shader or program passed its step; otherwise says why on stderr.
template <typename GetStatus, typename GetLog>
bool passed(GLuint object, GLenum step, GetStatus get_status, GetLog get_log, const char* failure) {
    GLint ok = GL_FALSE;
    get_status(object, step, &ok);
    if (ok) return true;
    char log[1024] = {};
    // The log is cut to fit the 1024-byte buffer and stays terminated; a null length pointer skips
    // reading the length back.
    get_log(object, sizeof log, nullptr, log);
    std::fprintf(stderr, "quillfen: %s: %s\n", failure, log);
    return false;
}

GLuint compile(GLenum type, const std::string& source) {
    const GLuint shader = gl.CreateShader(type);
    const char* text = source.c_str();
    gl.ShaderSource(shader, 1, &text, nullptr);
    gl.CompileShader(shader);
    if (passed(shader, GL_COMPILE_STATUS, gl.GetShaderiv, gl.GetShaderInfoLog, "a shader does not compile")) {
        return shader;
    }
    std::fputs(source.c_str(), stderr);
    gl.DeleteShader(shader);
    return 0;
}

GLuint link(GLuint vertex, GLuint fragment) {
    const GLuint program = gl.CreateProgram();
    gl.AttachShader(program, vertex);
    gl.AttachShader(program, fragment);
    gl.LinkProgram(program);
    // Deleting only flags the shaders: they live on while attached, so the program keeps working
    // and they are freed along with it.
    gl.DeleteShader(vertex);
    gl.DeleteShader(fragment);
    if (passed(program, GL_LINK_STATUS, gl.GetProgramiv, gl.GetProgramInfoLog, "a program does not link")) {
        return program;
    }
    gl.DeleteProgram(program);
    return 0;
}

GlProgram locate(GLuint name) {
    GlProgram p;
    p.name = name;
    // A uniform that the generated source lacks or the linker drops reads as -1, which OpenGL's
    // uniform calls ignore.
    auto at = [name](const char* uniform) { return gl.GetUniformLocation(name, uniform); };
    p.world_view = at("u_world_view");
    p.projection = at("u_projection");
    p.normal_matrix = at("u_normal_matrix");
    p.texture_matrix[0] = at("u_texture_matrix0");
    p.texture_matrix[1] = at("u_texture_matrix1");
    p.fog = at("u_fog");
    p.fog_color = at("u_fog_color");
    p.point = at("u_point");
    p.point_scale = at("u_point_scale");
    // Stage n samples texture unit n, for good.
    gl.UseProgram(name);
    gl.Uniform1i(at("u_sampler0"), 0);
    gl.Uniform1i(at("u_sampler1"), 1);
    return p;
}
}  // namespace

GlProgramCache::~GlProgramCache() {
    for (auto& entry : programs_) {
        if (entry.second.name) gl.DeleteProgram(entry.second.name);
    }
}

const GlProgram* GlProgramCache::get(const GlProgramKey& key) {
    const uint64_t bits = gl_program_key_bits(key);
    const auto found = programs_.find(bits);
    // A stored entry with name 0 is a key that failed; it answers null without compiling again.
    if (found != programs_.end()) return found->second.name ? &found->second : nullptr;
    GlProgram program;
    const GLuint vertex = compile(GL_VERTEX_SHADER, gl_vertex_shader_source(key, kind_));
    const GLuint fragment = compile(GL_FRAGMENT_SHADER, gl_fragment_shader_source(key, kind_));
    if (vertex && fragment) {
        if (const GLuint name = link(vertex, fragment)) program = locate(name);
    } else {
        // A shader that did compile is freed here, since link never receives it.
        if (vertex) gl.DeleteShader(vertex);
        if (fragment) gl.DeleteShader(fragment);
    }
    // A key that failed is kept too, so it is not compiled again every frame.
    const auto& kept = programs_.emplace(bits, program).first->second;
    return kept.name ? &kept : nullptr;
}
