#include "platform/gl/gl_shader_source.h"

namespace {
std::string prefix(GlContextKind kind) {
    if (kind == GlContextKind::core) return "#version 330 core\n";
    return "#version 300 es\nprecision highp float;\nprecision highp int;\nprecision highp sampler2D;\n";
}

std::string stage_name(int stage, const char* what) { return std::string(what) + std::to_string(stage); }

// The stage's coordinates before any texture matrix: Direct3D widens a
// pair (u, v) to (u, v, 1, 0) and a camera-space normal to (x, y, z, 1).
std::string stage_coordinates(const GlProgramKey& key, const GlStageKey& stage) {
    if (stage.camera_normal) {
        return key.normal ? "vec4(u_normal_matrix * a_normal, 1.0)" : "vec4(0.0, 0.0, 0.0, 1.0)";
    }
    return key.texcoord ? "vec4(a_texcoord, 1.0, 0.0)" : "vec4(0.0, 0.0, 1.0, 0.0)";
}

std::string argument(GlStageArg arg) {
    switch (arg) {
        case GlStageArg::diffuse: return "v_diffuse";
        case GlStageArg::texture: return "texel";
        default: return "current";
    }
}

std::string operation(GlStageOp op, GlStageArg arg1, GlStageArg arg2) {
    switch (op) {
        case GlStageOp::select_arg1: return argument(arg1);
        case GlStageOp::select_arg2: return argument(arg2);
        case GlStageOp::modulate: return argument(arg1) + " * " + argument(arg2);
        default: return "current";
    }
}
}  // namespace

std::string gl_vertex_shader_source(const GlProgramKey& key, GlContextKind kind) {
    std::string s = prefix(kind);
    s += "layout(location = 0) in vec4 a_position;\n";
    if (key.normal) s += "layout(location = 1) in vec3 a_normal;\n";
    if (key.diffuse) s += "layout(location = 2) in vec4 a_diffuse;\n";
    if (key.texcoord) s += "layout(location = 3) in vec2 a_texcoord;\n";
    s += "uniform mat4 u_world_view;\nuniform mat4 u_projection;\nuniform mat3 u_normal_matrix;\n"
         "uniform mat4 u_texture_matrix0;\nuniform mat4 u_texture_matrix1;\n"
         "uniform vec4 u_point;\nuniform vec4 u_point_scale;\n"
         "out vec4 v_diffuse;\nout vec2 v_coord0;\nout vec2 v_coord1;\nout float v_fog_depth;\n"
         "void main() {\n";
    if (key.pretransformed) {
        // Screen positions with rhw become homogeneous (x, y, z, 1) / rhw,
        // so texturing stays perspective-correct.
        s += "    float w = a_position.w != 0.0 ? 1.0 / a_position.w : 1.0;\n"
             "    vec4 eye = vec4(a_position.xyz * w, w);\n"
             "    gl_Position = u_projection * eye;\n";
    } else {
        s += "    vec4 eye = u_world_view * vec4(a_position.xyz, 1.0);\n"
             "    gl_Position = u_projection * eye;\n";
    }
    // Direct3D's colours are BGRA bytes in memory; vertices without colour are opaque white.
    s += key.diffuse ? "    v_diffuse = a_diffuse.zyxw;\n" : "    v_diffuse = vec4(1.0);\n";
    // Table fog by the depth in view space (W-based fog).
    s += key.fog ? "    v_fog_depth = abs(eye.z);\n" : "    v_fog_depth = 0.0;\n";
    for (int i = 0; i < static_cast<int>(kD3d8Stages); ++i) {
        const GlStageKey& stage = key.stages[i];
        const std::string out = stage_name(i, "v_coord");
        if (!stage.enabled || key.sprites) {
            s += "    " + out + " = vec2(0.0);\n";
            continue;
        }
        const std::string coordinates = stage_coordinates(key, stage);
        if (stage.transformed) {
            s += "    " + out + " = (" + stage_name(i, "u_texture_matrix") + " * " + coordinates + ").xy;\n";
        } else {
            s += "    " + out + " = " + coordinates + ".xy;\n";
        }
    }
    if (key.points) {
        // Direct3D drops a point whose centre lies outside the view, as
        // desktop OpenGL does; OpenGL ES would draw the part of the sprite
        // inside. Beyond the far plane, no part of it is drawn.
        s += "    if (any(greaterThan(abs(gl_Position.xy), vec2(gl_Position.w)))) gl_Position = vec4(0.0, 0.0, 2.0, 1.0);\n";
    }
    if (key.scaled_points) {
        // Direct3D sizes a scaled point by its true distance from the eye:
        // size * H * sqrt(1 / (A + B d + C d^2)), then no smaller than the minimum.
        s += "    float d = length(eye.xyz);\n"
             "    float falloff = u_point_scale.x + u_point_scale.y * d + u_point_scale.z * d * d;\n"
             "    float size = falloff > 0.0 ? u_point.x * u_point.z * sqrt(1.0 / falloff) : u_point.x;\n"
             "    gl_PointSize = max(size, u_point.y) * u_point.w;\n";
    } else if (key.points) {
        s += "    gl_PointSize = u_point.x * u_point.w;\n";
    }
    s += "}\n";
    return s;
}

std::string gl_fragment_shader_source(const GlProgramKey& key, GlContextKind kind) {
    std::string s = prefix(kind);
    s += "uniform sampler2D u_sampler0;\nuniform sampler2D u_sampler1;\n"
         "uniform vec4 u_fog;\nuniform vec4 u_fog_color;\n"
         "in vec4 v_diffuse;\nin vec2 v_coord0;\nin vec2 v_coord1;\nin float v_fog_depth;\n"
         "layout(location = 0) out vec4 frag_color;\n"
         "void main() {\n"
         "    vec4 current = v_diffuse;\n"
         "    vec4 texel = vec4(0.0, 0.0, 0.0, 1.0);\n";
    for (int i = 0; i < static_cast<int>(kD3d8Stages); ++i) {
        const GlStageKey& stage = key.stages[i];
        if (!stage.enabled) break;
        const std::string coordinates = key.sprites ? "gl_PointCoord" : stage_name(i, "v_coord");
        s += stage.textured ? "    texel = texture(" + stage_name(i, "u_sampler") + ", " + coordinates + ");\n"
                            : "    texel = vec4(0.0, 0.0, 0.0, 1.0);\n";
        s += "    current = vec4((" + operation(stage.color_op, stage.color_arg1, stage.color_arg2) + ").rgb, (" +
             operation(stage.alpha_op, stage.alpha_arg1, stage.alpha_arg2) + ").a);\n";
    }
    if (key.fog) {
        // u_fog holds end / (end - start) and -1 / (end - start).
        s += "    float fog = clamp(u_fog.x + u_fog.y * v_fog_depth, 0.0, 1.0);\n"
             "    current.rgb = mix(u_fog_color.rgb, current.rgb, fog);\n";
    }
    s += "    frag_color = current;\n}\n";
    return s;
}
