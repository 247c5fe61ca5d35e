// The GLSL of a program key, written once in the subset GLSL ES 3.00 and
// GLSL 3.30 share; only the version line and precision lines differ.
#pragma once
#include <string>

#include "platform/gl/gl_context.h"
#include "platform/gl/gl_program_key.h"

// Attribute locations the device binds its vertex parts to.
constexpr unsigned kGlPositionAttribute = 0;
constexpr unsigned kGlNormalAttribute = 1;
constexpr unsigned kGlDiffuseAttribute = 2;
constexpr unsigned kGlTexcoordAttribute = 3;

std::string gl_vertex_shader_source(const GlProgramKey& key, GlContextKind kind);
std::string gl_fragment_shader_source(const GlProgramKey& key, GlContextKind kind);
