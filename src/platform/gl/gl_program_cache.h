// One linked program per program key, made when a draw first needs it and
// kept for the device's life: a steady frame compiles nothing.
#pragma once
#include <cstddef>
#include <cstdint>
#include <unordered_map>

#include "platform/gl/gl_context.h"
#include "platform/gl/gl_functions.h"
#include "platform/gl/gl_program_key.h"

struct GlProgram {
    GLuint name = 0;
    GLint world_view = -1, projection = -1, normal_matrix = -1, texture_matrix[kD3d8Stages] = {-1, -1};
    GLint fog = -1, fog_color = -1, point = -1, point_scale = -1;
};

class GlProgramCache {
public:
    explicit GlProgramCache(GlContextKind kind) : kind_(kind) {}
    ~GlProgramCache();
    // Null when the shaders do not compile or link (said on stderr once).
    const GlProgram* get(const GlProgramKey& key);
    size_t size() const { return programs_.size(); }

private:
    GlContextKind kind_;
    std::unordered_map<uint64_t, GlProgram> programs_;
};
