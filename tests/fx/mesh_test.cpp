/*
 * Checks the mesh effect against a recording Direct3D device. SetUp reads the vertex and index
 * counts from the mesh_data header and initialises the effect, and TearDown cleans it up, so each
 * test sees one initialised mesh and must leave one for TearDown. The tests compare buffer
 * contents with a decoding of mesh_data, the first frame's camera and world transform, the
 * wrapping of the rotation phases, the exact order of a frame's calls and cleanup's releases. A
 * plain test then injects a failure at each creation or lock step and requires init to return -1
 * with no device objects left.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "fx/effects.h"
#include "fx/mesh.h"
#include "services/clock.h"
#include "support/logged_call.h"
#include "support/recording_device.h"

extern const uint8_t mesh_data[];

namespace {
using Log = std::vector<std::string>;

uint16_t mesh_word(size_t offset) { return static_cast<uint16_t>(mesh_data[offset] | (mesh_data[offset + 1] << 8)); }

class Mesh : public RecordingDeviceTest {
protected:
    void SetUp() override {
        RecordingDeviceTest::SetUp();
        // Header layout: a float scale at offset 0, the vertex count at 4, the index count at 6,
        // then the 16-bit indices from offset 8.
        vertex_count = mesh_word(4);
        index_count = mesh_word(6);
        ASSERT_EQ(fx_mesh_init(), 0);
    }
    void TearDown() override {
        fx_mesh_cleanup();
        RecordingDeviceTest::TearDown();
    }
    UINT vertex_count = 0, index_count = 0;
};

TEST_F(Mesh, BuffersHoldTheDecodedMesh) {
    EXPECT_GT(vertex_count, 7000u);
    EXPECT_LT(vertex_count, 8500u);
    // A triangle list, so the index count is a multiple of three.
    EXPECT_EQ(index_count % 3, 0u);
    EXPECT_GT(index_count / 3, 14000u);
    const auto& buffers = recording_buffers();
    ASSERT_EQ(buffers.size(), 2u);
    const RecBufferData* vb = buffers[0];
    const RecBufferData* ib = buffers[1];
    // 32 bytes per vertex: three position floats, three normal floats and two texture coordinates.
    EXPECT_EQ(vb->bytes.size(), vertex_count * 32u);
    EXPECT_EQ(vb->pool, D3DPOOL_DEFAULT);
    EXPECT_EQ(vb->usage, D3DUSAGE_WRITEONLY);
    EXPECT_EQ(vb->fvf_or_format, D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1);
    EXPECT_EQ(ib->bytes.size(), index_count * 2u);
    EXPECT_EQ(ib->pool, D3DPOOL_MANAGED);
    // Indices are copied unchanged from offset 8.
    EXPECT_EQ(0, std::memcmp(ib->bytes.data(), mesh_data + 8, index_count * 2));

    float scale;
    std::memcpy(&scale, mesh_data, 4);
    const float k = 3.051851e-05f;
    // Source vertices follow the indices, eight signed 16-bit words (16 bytes) each.
    const size_t base = 8 + 2 * index_count;
    // Every 97th vertex is sampled: positions are scaled by the header's scale and k, normals by k
    // alone, texture coordinates by 8k.
    for (UINT v = 0; v < vertex_count; v += 97) {
        float decoded[8];
        std::memcpy(decoded, vb->bytes.data() + 32 * v, 32);
        const auto word = [&](int i) { return static_cast<int16_t>(mesh_word(base + 16 * v + 2 * i)); };
        EXPECT_EQ(decoded[0], word(0) * scale * k);
        EXPECT_EQ(decoded[4], word(4) * k);
        EXPECT_EQ(decoded[6], (8 * word(6)) * k);
        EXPECT_EQ(decoded[7], (8 * word(7)) * k);
    }
    // A word of +-4096 lands just past +-1: the texture wraps.
    EXPECT_GT((8 * 4096) * k, 1.0f);
    EXPECT_LT((8 * -4096) * k, -1.0f);
}

TEST_F(Mesh, FirstFrameCameraAndMeshCentre) {
    frame_dt = 0;
    fx_mesh_frame();
    // The camera's z on the first frame, with no time elapsed, is 500 × cos(2.0) ≈ -208.07.
    EXPECT_NEAR(mesh_camera.position.z, 500 * std::cos(2.0), 1e-3);
    EXPECT_NEAR(mesh_camera.position.z, -208.07, 0.01);
    const D3DMATRIX world = recording_transform(D3DTS_WORLD);
    EXPECT_NEAR(world.m[3][0], 270.15, 0.01);
    EXPECT_NEAR(world.m[3][1], -171.94, 0.01);
    EXPECT_NEAR(world.m[3][2], -400.57, 0.01);
}

TEST_F(Mesh, PhasesAdvanceAndWrap) {
    frame_dt = 1.0f;
    mesh_update_transforms();
    EXPECT_FLOAT_EQ(mesh_angles[0], 2.147f);
    mesh_angles[1] = 6.28f;
    // From 6.28, a step of 0.01 (dt 0.1) passes the limit 6.283184 and wraps to 6.28 + 0.01 -
    // 6.283184 = 0.006816; the third angle sits one step of 0.007 below the limit and must land on
    // it without wrapping.
    mesh_angles[2] = 6.283184f - 0.1f * 0.7f * 0.1f;
    frame_dt = 0.1f;
    mesh_update_transforms();
    EXPECT_NEAR(mesh_angles[1], 0.006816f, 1e-5);
    EXPECT_LE(mesh_angles[2], 6.283184f);
    EXPECT_GT(mesh_angles[2], 6.28f);  // landing on the limit stays there
}

TEST_F(Mesh, FrameCallsAndStatesInOrder) {
    frame_dt = 0;
    const size_t mark = recording_log().size();
    fx_mesh_frame();
    Log calls;
    // SetTransform entries are cut to their transform type, so the list checks order and not
    // matrix values.
    for (const std::string& call : calls_since(mark)) {
        if (call.rfind("SetTransform(", 0) == 0) {
            calls.push_back(call.substr(0, call.find(',')) + ")");
        } else {
            calls.push_back(call);
        }
    }
    EXPECT_EQ(calls, (Log{call("SetTransform", D3DTS_PROJECTION),
                          call("SetTransform", D3DTS_VIEW),
                          call("SetTransform", D3DTS_WORLD),
                          "SetTexture(0, tex1)",
                          "SetTexture(1, tex2)",
                          call("SetTransform", D3DTS_TEXTURE1),
                          call("SetTextureStageState", 1, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_COUNT2),
                          call("SetTextureStageState", 1, D3DTSS_TEXCOORDINDEX, D3DTSS_TCI_CAMERASPACENORMAL),
                          call("SetTextureStageState", 1, D3DTSS_COLOROP, D3DTOP_MODULATE),
                          call("SetRenderState", D3DRS_ZENABLE, D3DZB_TRUE),
                          call("SetRenderState", D3DRS_ZWRITEENABLE, TRUE),
                          call("SetRenderState", D3DRS_CULLMODE, D3DCULL_CW),
                          call("SetRenderState", D3DRS_LIGHTING, FALSE),
                          call("SetRenderState", D3DRS_ALPHABLENDENABLE, FALSE),
                          call("SetRenderState", D3DRS_FOGENABLE, TRUE),
                          call("SetRenderState", D3DRS_FOGTABLEMODE, D3DFOG_LINEAR),
                          call("SetRenderState", D3DRS_FOGVERTEXMODE, D3DFOG_NONE),
                          call("SetRenderState", D3DRS_FOGCOLOR, 0x000000),
                          call("SetRenderState", D3DRS_FOGSTART, gfx_float_bits(1024.0f)),
                          call("SetRenderState", D3DRS_FOGEND, gfx_float_bits(2048.0f)),
                          call("SetVertexShader", D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1),
                          "SetStreamSource(0, vb1, 32)",
                          "SetIndices(ib1, 0)",
                          call("DrawIndexedPrimitive", D3DPT_TRIANGLELIST, 0, vertex_count, 0, index_count / 3),
                          call("SetTextureStageState", 1, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_DISABLE),
                          call("SetTextureStageState", 1, D3DTSS_TEXCOORDINDEX, D3DTSS_TCI_PASSTHRU),
                          "SetTexture(1, null)",
                          call("SetTextureStageState", 1, D3DTSS_COLOROP, D3DTOP_DISABLE)}));
}

TEST_F(Mesh, CleanupReleasesBuffersThenTextures) {
    const size_t mark = recording_log().size();
    fx_mesh_cleanup();
    EXPECT_EQ(calls_since(mark), (Log{"vb1.Release()", "ib1.Release()", "tex1.Release()", "tex2.Release()"}));
    ASSERT_EQ(fx_mesh_init(), 0);  // for TearDown's cleanup
}

TEST(MeshInit, FailuresAreReported) {
    for (const char* step : {"CreateTexture", "CreateVertexBuffer", "CreateIndexBuffer", "VertexBuffer.Lock",
                             "IndexBuffer.Lock"}) {
        RecordingConfig config;
        config.failures.insert({step, 0});
        recording_reset(config);
        // Each step re-creates the device with its failure injected; init must report -1, and
        // after cleanup and release no device objects may remain, so a partial init undoes
        // everything it created.
        ASSERT_EQ(gfx_init_device(reinterpret_cast<HWND>(0x1000)), 0);
        EXPECT_EQ(fx_mesh_init(), -1) << step;
        fx_mesh_cleanup();
        gfx_release();
        EXPECT_EQ(recording_live_objects(), 0) << step;
    }
}
}  // namespace
