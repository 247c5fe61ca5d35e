// The capture's frame writer: frames handed over in order come out as whole
// PNG files of the same pixels, and a frame that cannot be written stops it,
// naming that frame and counting only the frames before it.
#include <gtest/gtest.h>
#include <png.h>

#include <filesystem>
#include <string>
#include <vector>

#include "frame_writer.h"

namespace {
// Each byte is its index times 7 plus seed, modulo 256, so neighbouring bytes and frames with
// different seeds differ; for seed 2 the first bytes are 2, 9, 16, 23.
std::vector<uint8_t> picture(int width, int height, uint8_t seed) {
    std::vector<uint8_t> rgba(static_cast<size_t>(width) * height * 4);
    for (size_t i = 0; i < rgba.size(); ++i) rgba[i] = static_cast<uint8_t>(i * 7 + seed);
    return rgba;
}

// Decodes the file as 8-bit RGB through libpng's simplified API and returns an empty vector on any
// read failure, which then fails the comparison.
std::vector<uint8_t> read_rgb(const std::string& path) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return {};
    image.format = PNG_FORMAT_RGB;
    std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) return {};
    return rgb;
}

class FrameWriterTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The random seed and the test name keep each test's folder apart from other runs and
        // other tests, and whatever an earlier run left there is removed first.
        dir = std::filesystem::temp_directory_path() /
              ("frame_writer_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
    }
    void TearDown() override { std::filesystem::remove_all(dir); }
    std::string path(int i) const { return (dir / ("frame_" + std::to_string(i) + ".png")).string(); }
    std::filesystem::path dir;
};

TEST_F(FrameWriterTest, WritesEveryFrameWithItsOwnPixels) {
    constexpr int kWidth = 33, kHeight = 7;
    FrameWriter writer;
    for (int i = 0; i < 5; ++i) {
        std::vector<uint8_t> frame = picture(kWidth, kHeight, static_cast<uint8_t>(i));
        ASSERT_TRUE(writer.submit(i, path(i), kWidth, kHeight, frame));
    }
    EXPECT_EQ(writer.finish(), 5);
    EXPECT_TRUE(writer.failed_path().empty());
    for (int i = 0; i < 5; ++i) {
        const std::vector<uint8_t> rgba = picture(kWidth, kHeight, static_cast<uint8_t>(i));
        std::vector<uint8_t> rgb;
        // read_rgb converts to RGB, so the expected pixels keep bytes 0 to 2 of each four.
        for (size_t p = 0; p < rgba.size(); p += 4) rgb.insert(rgb.end(), rgba.begin() + p, rgba.begin() + p + 3);
        EXPECT_EQ(read_rgb(path(i)), rgb) << "frame " << i;
        EXPECT_FALSE(std::filesystem::exists(path(i) + ".part"));
    }
}

TEST_F(FrameWriterTest, StopsAtTheFrameThatCannotBeWritten) {
    FrameWriter writer;
    std::vector<uint8_t> frame = picture(4, 4, 1);
    ASSERT_TRUE(writer.submit(0, path(0), 4, 4, frame));
    frame = picture(4, 4, 2);
    // The parent folder does not exist, so writing this frame has to fail.
    const std::string missing = (dir / "no_such_folder" / "frame_1.png").string();
    ASSERT_TRUE(writer.submit(1, missing, 4, 4, frame));
    // Frame 1 fails on the writer's thread; at the latest the next hand-over
    // after it is refused.
    frame = picture(4, 4, 3);
    bool taken = writer.submit(2, path(2), 4, 4, frame);
    frame = picture(4, 4, 4);
    // Frame 2 may still be taken if the writer's thread has not yet failed frame 1; once frame 2
    // is refused, the && skips frame 3's submit.
    taken = taken && writer.submit(3, path(3), 4, 4, frame);
    EXPECT_FALSE(taken);
    // Only frame 0 counts as written, whatever was taken or refused after frame 1.
    EXPECT_EQ(writer.finish(), 1);
    EXPECT_EQ(writer.failed_path(), missing);
    EXPECT_FALSE(std::filesystem::exists(path(3)));
}
}  // namespace
