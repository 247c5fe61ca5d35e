/*
 * Checks gfx_load_texture, which creates a texture of the given format and level count on the
 * recording device and copies the image into it level by level through GetSurfaceLevel, LockRect
 * and UnlockRect. It returns 0 on success and -1 on a refused format or a failing device step.
 * Whenever creation succeeded the texture is handed back for the caller to release, and no surface
 * reference may stay held. It also checks the decoding of one DXT1 block into R5G6B5 texels with a
 * given row stride.
 */
#include <gtest/gtest.h>

#include <cstring>

#include <numeric>

#include "gfx/texture.h"
#include "support/recording_device.h"

namespace {
class TextureUpload : public RecordingDeviceTest {
protected:
    // Bytes count up from 1 and wrap at 256, so a row copied to the wrong place shows up as a
    // mismatch.
    std::vector<uint8_t> counting_bytes(size_t n) {
        std::vector<uint8_t> bytes(n);
        std::iota(bytes.begin(), bytes.end(), 1);
        return bytes;
    }
    void expect_no_surface_held(RecTexture* t) {
        for (const RecLevel& level : t->levels) EXPECT_EQ(level.refs, 0);
    }
    IDirect3DTexture8* texture = nullptr;
};

TEST_F(TextureUpload, Dxt1OneLevelCopiesTheWholeLevelInOnePiece) {
    // A 1024x256 DXT1 level is 256 * 64 blocks * 8 bytes = 131072; the extra 100 bytes must not be
    // copied.
    const auto image = counting_bytes(131072 + 100);
    ASSERT_EQ(gfx_load_texture(image.data(), &texture, 1024, 256, D3DFMT_DXT1, 1), 0);
    RecTexture* t = recording_texture(texture);
    ASSERT_NE(t, nullptr);
    ASSERT_EQ(t->levels.size(), 1u);
    EXPECT_EQ(t->levels[0].bits, std::vector<uint8_t>(image.begin(), image.begin() + 131072));
    EXPECT_EQ(recording_calls({"tex1.L0.LockRect"}).size(), 1u);
    expect_no_surface_held(t);
    texture->Release();
}

TEST_F(TextureUpload, FullChainOfR5G6B5ConsumesEveryLevel) {
    // A level count of 0 gives the full chain: 256 has 9 levels and 2 * (65536 + 16384 + ... + 1)
    // = 174762 bytes, 32 has 6 levels and 2 * 1365 = 2730 bytes.
    for (auto [side, levels, bytes] : {std::tuple{256u, 9u, 174762u}, std::tuple{32u, 6u, 2730u}}) {
        RecordingConfig config;
        // With padding, each row must be copied on its own at the device pitch rather than as one
        // block.
        config.pitch_padding = 6;  // rows land pitch apart, not packed
        start(config);
        const auto image = counting_bytes(bytes);
        ASSERT_EQ(gfx_load_texture(image.data(), &texture, side, side, D3DFMT_R5G6B5, 0), 0);
        RecTexture* t = recording_texture(texture);
        ASSERT_EQ(t->levels.size(), levels);
        size_t consumed = 0;
        for (const RecLevel& level : t->levels) {
            const size_t row_bytes = 2 * level.width;
            for (UINT row = 0; row < level.height; ++row) {
                ASSERT_EQ(0, std::memcmp(&level.bits[row * level.pitch], &image[consumed], row_bytes));
                consumed += row_bytes;
            }
        }
        EXPECT_EQ(consumed, bytes);
        EXPECT_EQ(t->levels.back().width, 1u);  // the 1x1 level: one row of 2 bytes
        expect_no_surface_held(t);
        texture->Release();
    }
}

TEST_F(TextureUpload, RowFormatsUseTheirTexelSize) {
    const auto image = counting_bytes(16 * 16 * 4);
    // A8R8G8B8 takes 4 bytes per texel, so 16x16 fills the 1024-byte image exactly.
    ASSERT_EQ(gfx_load_texture(image.data(), &texture, 16, 16, D3DFMT_A8R8G8B8, 1), 0);
    EXPECT_EQ(recording_texture(texture)->levels[0].bits, image);
    texture->Release();
}

TEST_F(TextureUpload, RefusedFormatsFailThoughTheDeviceCreatesThem) {
    for (D3DFORMAT format : {D3DFMT_X8R8G8B8, D3DFMT_X1R5G5B5, D3DFMT_DXT3, D3DFMT_DXT5}) {
        const auto image = counting_bytes(64 * 64 * 4);
        texture = nullptr;
        // The device creates these formats, but the loader returns -1 for them.
        EXPECT_EQ(gfx_load_texture(image.data(), &texture, 64, 64, format, 1), -1) << format;
        ASSERT_NE(texture, nullptr);  // the caller owns what was created
        expect_no_surface_held(recording_texture(texture));
        texture->Release();
    }
}

TEST_F(TextureUpload, EveryFailingStepGivesMinusOneAndHoldsNoSurface) {
    // GetSurfaceLevel's first call takes level 0 for its descriptor, the third level 1 for its copy.
    const std::pair<const char*, int> failures[] = {
        {"CreateTexture", 1}, {"GetSurfaceLevel", 1}, {"GetSurfaceLevel", 3}, {"LockRect", 1},
        {"LockRect", 3},      {"UnlockRect", 1},      {"UnlockRect", 3}};
    for (auto [step, nth] : failures) {
        RecordingConfig config;
        // Each entry makes the nth call to that step fail; only a CreateTexture failure leaves the
        // texture null.
        config.failures.insert({step, nth});
        start(config);
        const auto image = counting_bytes(174762);
        texture = nullptr;
        EXPECT_EQ(gfx_load_texture(image.data(), &texture, 256, 256, D3DFMT_R5G6B5, 0), -1) << step << " #" << nth;
        if (std::string(step) == "CreateTexture") {
            EXPECT_EQ(texture, nullptr);
            continue;
        }
        ASSERT_NE(texture, nullptr);
        expect_no_surface_held(recording_texture(texture));
        texture->Release();
    }
}

TEST(Dxt1Decode, Palettes) {
    struct Case {
        uint16_t c0, c1;
        uint16_t entry2, entry3;
    };
    // When c0 > c1, entry 2 is two thirds c0 plus one third c1 per channel (31 becomes 21 for
    // 0xFFFF over 0) and entry 3 the reverse; otherwise entry 2 is the floored average and entry 3
    // is 0.
    for (const Case& c : {Case{0xFFFF, 0x0000, 0xAD55, 0x52AA}, Case{0x0000, 0xFFFF, 0x7BEF, 0x0000},
                          Case{0x1234, 0x1234, 0x1234, 0x0000}}) {
        for (uint32_t index : {2u, 3u}) {
            uint32_t word = 0;
            // Every one of the 16 two-bit indices is set to the same value, so all texels should
            // decode alike.
            for (int i = 0; i < 16; ++i) word |= index << (2 * i);
            const uint8_t block[8] = {static_cast<uint8_t>(c.c0), static_cast<uint8_t>(c.c0 >> 8),
                                      static_cast<uint8_t>(c.c1), static_cast<uint8_t>(c.c1 >> 8),
                                      static_cast<uint8_t>(word),  static_cast<uint8_t>(word >> 8),
                                      static_cast<uint8_t>(word >> 16), static_cast<uint8_t>(word >> 24)};
            uint16_t out[16];
            gfx_decode_dxt1_block(block, out, 4);
            for (uint16_t v : out) EXPECT_EQ(v, index == 2 ? c.entry2 : c.entry3) << std::hex << c.c0 << "/" << c.c1;
        }
    }
}

TEST(Dxt1Decode, IndexLayoutAndStride) {
    // Index 0 everywhere but texel (1, 2), which takes colour1.
    const uint32_t word = 1u << (2 * (4 * 2 + 1));
    const uint8_t block[8] = {0x00, 0xF8, 0x1F, 0x00, static_cast<uint8_t>(word), static_cast<uint8_t>(word >> 8),
                              static_cast<uint8_t>(word >> 16), static_cast<uint8_t>(word >> 24)};
    // A stride of 1024 texels with a 0x5555 fill exposes any write outside the 4x4 block.
    std::vector<uint16_t> image(1024 * 4, 0x5555);
    gfx_decode_dxt1_block(block, image.data(), 1024);
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 4; ++x) {
            EXPECT_EQ(image[y * 1024 + x], (x == 1 && y == 2) ? 0x001F : 0xF800) << x << "," << y;
        }
        EXPECT_EQ(image[y * 1024 + 4], 0x5555);  // nothing written past the block
    }
}
}  // namespace
