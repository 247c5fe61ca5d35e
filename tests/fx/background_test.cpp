/*
 * Checks the background effect against a recording Direct3D device that logs each call and keeps
 * created textures. Init must upload a 1024 by 256 picture from background_image, as DXT1 when the
 * device accepts that format and otherwise decoded into R5G6B5; a frame sets fixed states and
 * draws one screen-space quad; cleanup releases the texture. The fixture starts a default device,
 * and tests that need another accepted format set or injected failures restart it with
 * start(config) before calling init.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "fx/effects.h"
#include "gfx/texture.h"
#include "support/logged_call.h"
#include "support/recording_device.h"

extern const uint8_t background_image[];

namespace {
using Log = std::vector<std::string>;

class Background : public RecordingDeviceTest {
protected:
    // Expects exactly one live texture and returns null when there is none, so the caller's
    // ASSERT_NE stops the test before dereferencing.
    RecTexture* band() {
        EXPECT_EQ(recording_textures().size(), 1u);
        return recording_textures().empty() ? nullptr : recording_textures()[0];
    }
};

TEST_F(Background, Dxt1AcceptedUploadsThePictureAsItIs) {
    ASSERT_EQ(fx_background_init(), 0);
    EXPECT_EQ(recording_calls({"CreateTexture"}), Log{"CreateTexture(1024, 256, 1, 0, 827611204, 1)"});
    ASSERT_NE(band(), nullptr);
    EXPECT_EQ(band()->format, D3DFMT_DXT1);
    // 1024 by 256 texels in 4 by 4 blocks of 8 bytes is 256 × 64 × 8 = 131072 bytes, the whole
    // picture, compared unchanged.
    EXPECT_EQ(0, std::memcmp(band()->levels[0].bits.data(), background_image, 131072));
    fx_background_cleanup();
}

TEST_F(Background, Dxt1RefusedDecodesIntoR5G6B5) {
    RecordingConfig config;
    config.texture_formats.erase(D3DFMT_DXT1);
    start(config);
    ASSERT_EQ(fx_background_init(), 0);
    // The refused format is still tried first and logged; the second creation at the same size is
    // the decoded one.
    EXPECT_EQ(recording_calls({"CreateTexture"}), (Log{"CreateTexture(1024, 256, 1, 0, 827611204, 1)",
                                                      "CreateTexture(1024, 256, 1, 0, 23, 1)"}));
    ASSERT_NE(band(), nullptr);
    EXPECT_EQ(band()->format, D3DFMT_R5G6B5);
    // Block 257 (block row 1, column 1) shows at texture rows 4-7, columns 4-7.
    uint16_t expected[16];
    // With 256 blocks per row, block 257 is row 1, column 1; decoding it with a 4-texel pitch
    // gives the 16 expected texels.
    gfx_decode_dxt1_block(background_image + 8 * 257, expected, 4);
    const RecLevel& level = band()->levels[0];
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 4; ++x) {
            uint16_t texel;
            // Texels are 2 bytes, so column 4 + x lies 2 × (4 + x) bytes into the row.
            std::memcpy(&texel, &level.bits[(4 + y) * level.pitch + 2 * (4 + x)], 2);
            EXPECT_EQ(texel, expected[4 * y + x]) << x << "," << y;
        }
    }
    fx_background_cleanup();
}

TEST_F(Background, FailsOnlyWhenTheDecodedUploadFails) {
    RecordingConfig config;
    config.texture_formats = {};
    start(config);
    // With no accepted format at all, init fails.
    EXPECT_EQ(fx_background_init(), -1);

    config.texture_formats = {D3DFMT_DXT1, D3DFMT_R5G6B5};
    config.failures.insert({"LockRect", 1});  // the DXT1 texture fails after creation
    start(config);
    EXPECT_EQ(fx_background_init(), 0);
    EXPECT_EQ(recording_textures().size(), 1u);  // the first attempt's texture was released
    fx_background_cleanup();
}

TEST_F(Background, FrameSetsItsStatesAndDrawsTheQuad) {
    ASSERT_EQ(fx_background_init(), 0);
    const size_t mark = recording_log().size();
    fx_background_frame();
    EXPECT_EQ(calls_since(mark), (Log{"SetTexture(0, tex1)",
                                      call("SetRenderState", D3DRS_ZENABLE, D3DZB_FALSE),
                                      call("SetRenderState", D3DRS_ZWRITEENABLE, FALSE),
                                      call("SetRenderState", D3DRS_CULLMODE, D3DCULL_NONE),
                                      call("SetRenderState", D3DRS_LIGHTING, FALSE),
                                      call("SetRenderState", D3DRS_ALPHABLENDENABLE, FALSE),
                                      call("SetRenderState", D3DRS_FOGENABLE, FALSE),
                                      call("SetVertexShader", D3DFVF_XYZRHW | D3DFVF_TEX1),
                                      call("DrawPrimitiveUP", D3DPT_TRIANGLESTRIP, 2, "data", 24)}));
    // Texel for pixel, 48 rows above the screen: texture rows 48 to 255 show.
    float quad[4][6];
    ASSERT_EQ(recording_up_vertices().size(), sizeof quad);
    std::memcpy(quad, recording_up_vertices().data(), sizeof quad);
    // Each corner is x, y, z, rhw, u, v: x spans 0 to 1024 and y spans -48 to 208, so 208 screen
    // rows show 208 texture rows.
    const float corners[4][6] = {{0, -48, 0.5f, 1, 0, 0}, {1024, -48, 0.5f, 1, 1, 0}, {0, 208, 0.5f, 1, 0, 1},
                                 {1024, 208, 0.5f, 1, 1, 1}};
    EXPECT_EQ(0, std::memcmp(quad, corners, sizeof quad));
    fx_background_cleanup();
    EXPECT_EQ(recording_calls({"tex1.Release"}).size(), 1u);
}
}  // namespace
