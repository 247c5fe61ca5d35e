// The recording device refuses exactly the draws, clears and state calls
// that Direct3D's rules (and so the OpenGL device) refuse, and lays out
// vertices and texture levels as they say.
#include <gtest/gtest.h>

#include "platform/d3d8_rules/fvf_layout.h"
#include "platform/d3d8_rules/texture_formats.h"
#include "support/recording_device.h"

namespace {
// Selects which draw method a case calls.
enum class Call { draw, indexed, user };

// One draw call, the buffers bound before it, and the HRESULT the rules give for it.
struct DrawCase {
    const char* name;
    UINT vertex_bytes, stride, index_bytes, base_vertex;  // 0 bytes: nothing bound
    Call call;
    DWORD type;
    // In order: DrawPrimitive takes start vertex and primitive count; DrawIndexedPrimitive takes
    // min index, vertex count, start index and primitive count; DrawPrimitiveUP takes only a
    // primitive count.
    UINT a, b, c, d;  // the call's numbers after the type
    HRESULT expected;
};

constexpr HRESULT kRefused = D3DERR_INVALIDCALL;

// 1024 points at 16 bytes fill a 16384-byte buffer exactly, so starting at vertex 1 reads one past
// the end. A strip of 2 triangles reads 4 vertices, so starting at vertex 1 needs a fifth. In the
// indexed cases, 100 triangles read 300 indices, so start index 3 needs 303. Min index 1 with 100
// vertices, or base vertex 1, reaches vertex 100 of 0..99. Primitive types 0 and 7 lie outside
// D3DPRIMITIVETYPE's values, and zero primitives succeed.
const DrawCase kDrawCases[] = {
    {"1024 points fill the buffer", 1024 * 16, 16, 0, 0, Call::draw, D3DPT_POINTLIST, 0, 1024, 0, 0, D3D_OK},
    {"one point past the end", 1024 * 16, 16, 0, 0, Call::draw, D3DPT_POINTLIST, 1, 1024, 0, 0, kRefused},
    {"no vertex buffer", 0, 16, 0, 0, Call::draw, D3DPT_POINTLIST, 0, 1, 0, 0, kRefused},
    {"stride 0", 1024, 0, 0, 0, Call::draw, D3DPT_POINTLIST, 0, 1, 0, 0, kRefused},
    {"unknown primitive type", 1024, 16, 0, 0, Call::draw, 7, 0, 1, 0, 0, kRefused},
    {"strip of 2 from 4 vertices", 4 * 24, 24, 0, 0, Call::draw, D3DPT_TRIANGLESTRIP, 0, 2, 0, 0, D3D_OK},
    {"strip of 2 from vertex 1", 4 * 24, 24, 0, 0, Call::draw, D3DPT_TRIANGLESTRIP, 1, 2, 0, 0, kRefused},
    {"no primitives", 4 * 24, 24, 0, 0, Call::draw, D3DPT_TRIANGLELIST, 0, 0, 0, 0, D3D_OK},
    {"indexed list within both", 100 * 32, 32, 300 * 2, 0, Call::indexed, D3DPT_TRIANGLELIST, 0, 100, 0, 100, D3D_OK},
    {"indices past the end", 100 * 32, 32, 300 * 2, 0, Call::indexed, D3DPT_TRIANGLELIST, 0, 100, 3, 100, kRefused},
    {"vertex range past the end", 100 * 32, 32, 300 * 2, 0, Call::indexed, D3DPT_TRIANGLELIST, 1, 100, 0, 1,
     kRefused},
    {"base vertex pushes past the end", 100 * 32, 32, 300 * 2, 1, Call::indexed, D3DPT_TRIANGLELIST, 0, 100, 0, 1,
     kRefused},
    {"no index buffer", 100 * 32, 32, 0, 0, Call::indexed, D3DPT_TRIANGLELIST, 0, 3, 0, 1, kRefused},
    {"no vertex buffer for indices", 0, 32, 300 * 2, 0, Call::indexed, D3DPT_TRIANGLELIST, 0, 3, 0, 1, kRefused},
    {"user strip", 0, 24, 0, 0, Call::user, D3DPT_TRIANGLESTRIP, 2, 0, 0, 0, D3D_OK},
    {"user draw with stride 0", 0, 0, 0, 0, Call::user, D3DPT_TRIANGLESTRIP, 2, 0, 0, 0, kRefused},
    {"user draw of an unknown type", 0, 24, 0, 0, Call::user, 0, 2, 0, 0, 0, kRefused},
};

// Runs the recording-device fixture once for each kDrawCases entry.
class DrawRules : public RecordingDeviceTest, public ::testing::WithParamInterface<DrawCase> {};

TEST_P(DrawRules, RecordingDeviceAnswersAsTheRules) {
    const DrawCase& c = GetParam();
    IDirect3DVertexBuffer8* vertices = nullptr;
    IDirect3DIndexBuffer8* indices = nullptr;
    // The vertex buffer is bound on stream 0 with the case's stride even when that stride is 0, so
    // the draw call itself must refuse it.
    if (c.vertex_bytes) {
        ASSERT_EQ(gfx_device->CreateVertexBuffer(c.vertex_bytes, D3DUSAGE_WRITEONLY, 0, D3DPOOL_DEFAULT, &vertices),
                  D3D_OK);
        gfx_device->SetStreamSource(0, vertices, c.stride);
    }
    // Indices are 16-bit, and the base vertex set with them offsets every index into the vertex
    // buffer.
    if (c.index_bytes) {
        ASSERT_EQ(gfx_device->CreateIndexBuffer(c.index_bytes, D3DUSAGE_WRITEONLY, D3DFMT_INDEX16, D3DPOOL_MANAGED,
                                                &indices),
                  D3D_OK);
        gfx_device->SetIndices(indices, c.base_vertex);
    }
    const auto type = static_cast<D3DPRIMITIVETYPE>(c.type);
    // 96 zeroed bytes, which is four 24-byte vertices, enough for the user strip of 2 triangles.
    const BYTE user_vertices[4 * 24] = {};
    HRESULT result = D3D_OK;
    switch (c.call) {
        case Call::draw: result = gfx_device->DrawPrimitive(type, c.a, c.b); break;
        case Call::indexed: result = gfx_device->DrawIndexedPrimitive(type, c.a, c.b, c.c, c.d); break;
        case Call::user: result = gfx_device->DrawPrimitiveUP(type, c.a, user_vertices, c.stride); break;
    }
    EXPECT_EQ(result, c.expected) << c.name;
    // Buffers are released only when they were created.
    if (vertices) vertices->Release();
    if (indices) indices->Release();
}

INSTANTIATE_TEST_SUITE_P(Cases, DrawRules, ::testing::ValuesIn(kDrawCases));

using DeviceRules = RecordingDeviceTest;

// A zero count with null rects clears the whole target. A rect, or a count that does not match its
// pointer, is refused, as are the stencil flag and the unknown flag 0x100. Target alone, or target
// with depth, succeeds.
TEST_F(DeviceRules, ClearTakesTheWholeTargetAndDepthOnly) {
    const D3DRECT rect{0, 0, 10, 10};
    const struct {
        DWORD count;
        const D3DRECT* rects;
        DWORD flags;
        HRESULT expected;
    } cases[] = {
        {0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, D3D_OK},
        {0, nullptr, D3DCLEAR_TARGET, D3D_OK},
        {1, &rect, D3DCLEAR_TARGET, kRefused},
        {1, nullptr, D3DCLEAR_TARGET, kRefused},
        {0, &rect, D3DCLEAR_TARGET, kRefused},
        {0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_STENCIL, kRefused},
        {0, nullptr, 0x100, kRefused},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(gfx_device->Clear(c.count, c.rects, c.flags, 0, 1.0f, 0), c.expected)
            << "count " << c.count << ", flags " << c.flags;
    }
}

TEST_F(DeviceRules, StateCallsOutsideTheDeviceAreRefused) {
    D3DMATRIX identity{};
    // Render state 256, a null world matrix, transform type 18 and any stream other than 0 are all
    // refused.
    EXPECT_EQ(gfx_device->SetRenderState(static_cast<D3DRENDERSTATETYPE>(256), 0), kRefused);
    EXPECT_EQ(gfx_device->SetTransform(D3DTS_WORLD, nullptr), kRefused);
    EXPECT_EQ(gfx_device->SetTransform(static_cast<D3DTRANSFORMSTATETYPE>(18), &identity), kRefused);
    EXPECT_EQ(gfx_device->SetStreamSource(1, nullptr, 16), kRefused);
    IDirect3DTexture8* texture = nullptr;
    ASSERT_EQ(gfx_device->CreateTexture(4, 4, 1, 0, D3DFMT_R5G6B5, D3DPOOL_MANAGED, &texture), D3D_OK);
    // Stage 2 accepts only unbinding: a texture there is refused while nullptr succeeds.
    EXPECT_EQ(gfx_device->SetTexture(2, texture), kRefused);
    EXPECT_EQ(gfx_device->SetTexture(2, nullptr), D3D_OK);
    texture->Release();
}

TEST_F(DeviceRules, CreationRefusesWhatNoDeviceOffers) {
    IDirect3DTexture8* texture = nullptr;
    // A depth format is reported as D3DERR_NOTAVAILABLE rather than as a refused call. Zero width,
    // a zero-length vertex buffer and a colour format for indices are refused, and no texture is
    // handed back.
    EXPECT_EQ(gfx_device->CreateTexture(4, 4, 1, 0, D3DFMT_D16, D3DPOOL_MANAGED, &texture), D3DERR_NOTAVAILABLE);
    EXPECT_EQ(gfx_device->CreateTexture(0, 4, 1, 0, D3DFMT_R5G6B5, D3DPOOL_MANAGED, &texture), kRefused);
    IDirect3DVertexBuffer8* vertices = nullptr;
    EXPECT_EQ(gfx_device->CreateVertexBuffer(0, 0, 0, D3DPOOL_DEFAULT, &vertices), kRefused);
    IDirect3DIndexBuffer8* indices = nullptr;
    EXPECT_EQ(gfx_device->CreateIndexBuffer(6, 0, D3DFMT_R5G6B5, D3DPOOL_MANAGED, &indices), kRefused);
    EXPECT_EQ(texture, nullptr);
    // A device without S3TC leaves DXT1 out, as the OpenGL device does.
    RecordingConfig no_s3tc;
    // start is given a config whose texture_formats lacks DXT1, and DXT1 creation then reports
    // D3DERR_NOTAVAILABLE.
    no_s3tc.texture_formats.erase(D3DFMT_DXT1);
    start(no_s3tc);
    EXPECT_EQ(gfx_device->CreateTexture(1024, 256, 1, 0, D3DFMT_DXT1, D3DPOOL_MANAGED, &texture), D3DERR_NOTAVAILABLE);
}

// Offsets are bytes from the vertex start, or -1 where the FVF has no such element. Position takes
// 12 bytes (16 when pretransformed), normal 12, diffuse and specular 4 each, and each texture set
// 8. So the last case is 12 + 4 + 4 + 2 × 8 = 36, with texcoords after specular at 20.
TEST(FvfLayout, TheEffectsFormats) {
    const struct {
        DWORD fvf;
        bool pretransformed;
        int normal, diffuse, texcoord;
        UINT size;
    } cases[] = {
        {D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1, false, 12, -1, 24, 32},  // the mesh
        {D3DFVF_XYZ | D3DFVF_DIFFUSE, false, -1, 12, -1, 16},                // the particles
        {D3DFVF_XYZRHW | D3DFVF_TEX1, true, -1, -1, 16, 24},                 // the band
        {D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1, true, -1, 16, 20, 28},  // the scroller
        {D3DFVF_XYZ | D3DFVF_DIFFUSE | 0x080 | 0x200, false, -1, 12, 20, 36},  // specular, two sets
    };
    for (const auto& c : cases) {
        const D3d8FvfLayout layout = d3d8_fvf_layout(c.fvf);
        EXPECT_EQ(layout.pretransformed, c.pretransformed) << c.fvf;
        EXPECT_EQ(layout.normal, c.normal) << c.fvf;
        EXPECT_EQ(layout.diffuse, c.diffuse) << c.fvf;
        EXPECT_EQ(layout.texcoord, c.texcoord) << c.fvf;
        EXPECT_EQ(layout.size, c.size) << c.fvf;
    }
}

// Requesting 0 levels gives the full chain down to 1×1 on the longer side. 256 square gives 9
// levels at 2 bytes a pixel, 2 × 87381 = 174762 bytes, and 2×8 gives 4 levels because each side
// halves but stops at 1. Block formats round up to whole 4×4 blocks: DXT1 at 1024×256 is 16384
// blocks of 8 bytes, and DXT5 8×8 levels take 4, 1, 1 and 1 blocks of 16 bytes.
TEST(TextureFormats, LevelSizesOfTheEmbeddedImages) {
    const struct {
        D3DFORMAT format;
        UINT width, height, levels;
        UINT expected_levels, expected_bytes;  // all levels together
    } cases[] = {
        {D3DFMT_DXT1, 1024, 256, 1, 1, 131072},
        {D3DFMT_R5G6B5, 256, 256, 0, 9, 174762},
        {D3DFMT_R5G6B5, 32, 32, 0, 6, 2730},
        {D3DFMT_A4R4G4B4, 512, 512, 1, 1, 524288},
        {D3DFMT_A8R8G8B8, 2, 8, 0, 4, 4 * (16 + 4 + 2 + 1)},
        {D3DFMT_DXT5, 8, 8, 0, 4, 64 + 16 + 16 + 16},
    };
    for (const auto& c : cases) {
        D3d8FormatSize size{};
        ASSERT_TRUE(d3d8_texture_format_size(c.format, &size)) << c.format;
        const UINT levels = d3d8_texture_levels(c.width, c.height, c.levels);
        EXPECT_EQ(levels, c.expected_levels) << c.format;
        UINT bytes = 0;
        for (UINT i = 0; i < levels; ++i) {
            bytes += d3d8_level_bytes(size, d3d8_level_side(c.width, i), d3d8_level_side(c.height, i));
        }
        EXPECT_EQ(bytes, c.expected_bytes) << c.format;
    }
    D3d8FormatSize size{};
    // Formats with no known size, here D32 and UNKNOWN, make d3d8_texture_format_size return
    // false.
    EXPECT_FALSE(d3d8_texture_format_size(D3DFMT_D32, &size));
    EXPECT_FALSE(d3d8_texture_format_size(D3DFMT_UNKNOWN, &size));
}
}  // namespace
