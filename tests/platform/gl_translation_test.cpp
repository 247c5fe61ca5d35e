// What the OpenGL device makes of Direct3D's states and texels before any
// OpenGL call: which stages a program has, and texels as RGBA bytes, which
// OpenGL ES takes.
#include <gtest/gtest.h>

#include "platform/d3d8_rules/state_defaults.h"
#include "platform/gl/gl_formats.h"
#include "platform/gl/gl_program_key.h"

namespace {
// Every render and stage state starts at the Direct3D 8 defaults, so each test sets only the
// states it checks; the first two stages are marked as having a texture.
struct States {
    DWORD render[kD3d8RenderStateCount];
    DWORD stages[kD3d8Stages][kD3d8StageStateCount];
    bool textured[kD3d8Stages] = {true, true};
    States() {
        d3d8_default_render_states(render);
        for (DWORD s = 0; s < kD3d8Stages; ++s) d3d8_default_stage_states(s, stages[s]);
    }
    // Each call builds a fresh key from the current arrays, so a test can change a state and ask
    // again; the FVF becomes a layout through d3d8_fvf_layout.
    GlProgramKey key(DWORD fvf, bool points = false) const {
        return gl_program_key({render, stages, textured, d3d8_fvf_layout(fvf), points});
    }
};

// The mesh has untransformed positions with normals and one coordinate set; the band's XYZRHW
// positions are already transformed.
constexpr DWORD kMeshFvf = D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1;
constexpr DWORD kBandFvf = D3DFVF_XYZRHW | D3DFVF_TEX1;

TEST(GlProgramKey, AStageIsOffOnceItOrAnEarlierOneIs) {
    States s;
    EXPECT_TRUE(s.key(kMeshFvf).stages[0].enabled);
    EXPECT_FALSE(s.key(kMeshFvf).stages[1].enabled);
    s.stages[1][D3DTSS_COLOROP] = D3DTOP_MODULATE;
    EXPECT_TRUE(s.key(kMeshFvf).stages[1].enabled);
    // With stage 0 off, stage 1 is off as well, although its own colour op is still modulate.
    s.stages[0][D3DTSS_COLOROP] = D3DTOP_DISABLE;
    EXPECT_FALSE(s.key(kMeshFvf).stages[0].enabled);
    EXPECT_FALSE(s.key(kMeshFvf).stages[1].enabled);
}

TEST(GlProgramKey, TheMeshStagesAndFog) {
    States s;
    s.stages[1][D3DTSS_COLOROP] = D3DTOP_MODULATE;
    // Stage 1 takes its coordinates from the camera-space normal and transforms them as two
    // components, with linear table fog on.
    s.stages[1][D3DTSS_TEXCOORDINDEX] = D3DTSS_TCI_CAMERASPACENORMAL;
    s.stages[1][D3DTSS_TEXTURETRANSFORMFLAGS] = D3DTTFF_COUNT2;
    s.render[D3DRS_FOGENABLE] = 1;
    s.render[D3DRS_FOGTABLEMODE] = D3DFOG_LINEAR;
    const GlProgramKey mesh = s.key(kMeshFvf);
    EXPECT_EQ(mesh.stages[0].color_op, GlStageOp::modulate);
    EXPECT_EQ(mesh.stages[0].alpha_op, GlStageOp::select_arg1);
    EXPECT_EQ(mesh.stages[1].color_arg1, GlStageArg::texture);
    EXPECT_EQ(mesh.stages[1].color_arg2, GlStageArg::current);
    EXPECT_EQ(mesh.stages[1].alpha_op, GlStageOp::pass);  // stage 1's alpha stays disabled
    EXPECT_TRUE(mesh.stages[1].camera_normal);
    EXPECT_TRUE(mesh.stages[1].transformed);
    EXPECT_FALSE(mesh.stages[0].camera_normal);
    EXPECT_TRUE(mesh.fog);
    // Pre-transformed vertices have neither fog nor generated coordinates.
    const GlProgramKey band = s.key(kBandFvf);
    EXPECT_FALSE(band.fog);
    EXPECT_FALSE(band.stages[1].camera_normal);
    // With the table mode back at none, the key has no fog, although FOGENABLE is still 1.
    s.render[D3DRS_FOGTABLEMODE] = D3DFOG_NONE;
    EXPECT_FALSE(s.key(kMeshFvf).fog);
}

TEST(GlProgramKey, PointsAreScaledAndSpritesOnlyWhenAsked) {
    States s;
    s.render[D3DRS_POINTSPRITEENABLE] = 1;
    s.render[D3DRS_POINTSCALEENABLE] = 1;
    const GlProgramKey burst = s.key(D3DFVF_XYZ | D3DFVF_DIFFUSE, true);
    EXPECT_TRUE(burst.points && burst.sprites && burst.scaled_points && burst.diffuse);
    const GlProgramKey triangles = s.key(D3DFVF_XYZ | D3DFVF_DIFFUSE, false);
    EXPECT_FALSE(triangles.points || triangles.sprites || triangles.scaled_points);
    // The point flags feed gl_program_key_bits, so the point and triangle keys pack differently.
    EXPECT_NE(gl_program_key_bits(burst), gl_program_key_bits(triangles));
    // Scaling needs POINTSCALEENABLE even when drawing points.
    s.render[D3DRS_POINTSCALEENABLE] = 0;
    EXPECT_FALSE(s.key(D3DFVF_XYZ | D3DFVF_DIFFUSE, true).scaled_points);
}

// Worked case for R5G6B5 0x1234: red 00010 gives 0x10, green 010001 (17) gives 17<<2|17>>4 = 0x45,
// blue 10100 (20) gives 20<<3|20>>2 = 0xA5, and the missing alpha becomes 0xFF.
TEST(GlTexels, RowFormatsBecomeRgbaBytes) {
    const struct {
        D3DFORMAT format;
        std::vector<BYTE> in, out;
    } cases[] = {
        // ARGB 0x80112233 as little-endian bytes B, G, R, A.
        {D3DFMT_A8R8G8B8, {0x33, 0x22, 0x11, 0x80}, {0x11, 0x22, 0x33, 0x80}},
        {D3DFMT_X8R8G8B8, {0x33, 0x22, 0x11, 0x00}, {0x11, 0x22, 0x33, 0xFF}},
        // Channels widen by repeating their bits: 4-bit 1 is 0x11, 5-bit 2 is 0x10, 6-bit 17 is 0x45.
        {D3DFMT_A4R4G4B4, {0x23, 0xF1}, {0x11, 0x22, 0x33, 0xFF}},
        {D3DFMT_R5G6B5, {0x34, 0x12}, {0x10, 0x45, 0xA5, 0xFF}},
        {D3DFMT_R5G6B5, {0xFF, 0xFF, 0x00, 0x00}, {0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0xFF}},
        {D3DFMT_A1R5G5B5, {0x00, 0x84}, {0x08, 0x00, 0x00, 0xFF}},
        {D3DFMT_A1R5G5B5, {0x00, 0x04}, {0x08, 0x00, 0x00, 0x00}},
        {D3DFMT_X1R5G5B5, {0x00, 0x04}, {0x08, 0x00, 0x00, 0xFF}},
    };
    for (const auto& c : cases) {
        GlTextureFormat format{};
        // False means S3TC is not offered, which none of these row formats needs.
        ASSERT_TRUE(gl_texture_format(c.format, false, &format)) << c.format;
        // Two-byte texels grow to four RGBA bytes, so gl_uploaded_size sizes the output: the
        // four-byte R5G6B5 input needs eight.
        std::vector<BYTE> out(gl_uploaded_size(format.swizzle, c.in.size()));
        gl_swizzle_texels(format.swizzle, c.in.data(), c.in.size(), out.data());
        EXPECT_EQ(out, c.out) << c.format;
    }
}

// DXT1 is accepted only when the second argument offers S3TC, and D16 is refused even then.
TEST(GlTexels, DxtNeedsS3tc) {
    GlTextureFormat format{};
    EXPECT_FALSE(gl_texture_format(D3DFMT_DXT1, false, &format));
    EXPECT_TRUE(gl_texture_format(D3DFMT_DXT1, true, &format));
    EXPECT_EQ(format.format, 0u);
    EXPECT_FALSE(gl_texture_format(D3DFMT_D16, true, &format));
}
}  // namespace
