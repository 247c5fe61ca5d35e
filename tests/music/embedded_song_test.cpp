// The presentation's own song: it loads, lasts, never clips and is never
// silent for long in its first pass.
#include <gtest/gtest.h>

#include <cmath>

#include "music/memory_file.h"
#include "music/block_fill.h"
#include "music/offline_render.h"
#include "music/play_state.h"
#include "music/song_length.h"

namespace {
// The fixture installs the in-memory file operations before each load, so `music_load` with two
// null arguments reads the embedded song through them. The `ASSERT_NE` in `SetUp` ends the test
// before any body runs on a null module, and `TearDown` frees the module after every test.
struct EmbeddedSong : ::testing::Test {
    void SetUp() override {
        music_set_file_callbacks(memfile_open, memfile_close, memfile_read, memfile_seek, memfile_tell);
        module = music_load(nullptr, nullptr);
        ASSERT_NE(module, nullptr);
    }
    void TearDown() override { music_free(module); }
    Module* module = nullptr;
};

TEST_F(EmbeddedSong, IsAnOriginalXmOfTheRightShape) {
    EXPECT_GE(song_size, 40 * 1024);
    EXPECT_LE(song_size, 150 * 1024);
    EXPECT_EQ(module->flags & kSongLinearFrequencyTable, kSongLinearFrequencyTable);
    EXPECT_GE(module->channel_count, 8);
    EXPECT_LE(module->channel_count, 16);
    music_set_rate(module, 44100);
    // The measure is capped at 600; `capped` false means the song ended before reaching that
    // limit, so `frames` is the length of one full pass.
    const SongLength length = music_measure_length(module, 600);
    EXPECT_FALSE(length.capped);
    EXPECT_GE(length.frames, 90 * 44100);
}

TEST_F(EmbeddedSong, FirstPassHasNoClippingAndNoSilentStretch) {
    music_set_rate(module, 44100);
    const int64_t frames = music_measure_length(module, 600).frames;
    ASSERT_TRUE(music_render_start(module, 44100));
    std::vector<int16_t> pcm;
    // Whole blocks are appended until there are at least two interleaved samples per frame of the
    // pass. The `resize` after `music_render_stop` trims the last block's overshoot.
    while (static_cast<int64_t>(pcm.size()) < 2 * frames) {
        const int16_t* block = music_render_block(module);
        pcm.insert(pcm.end(), block, block + 2 * module->play->geometry.block_frames);
    }
    music_render_stop(module);
    pcm.resize(static_cast<size_t>(2 * frames));
    int peak = 0;
    for (int16_t v : pcm) peak = std::max(peak, std::abs(static_cast<int>(v)));
    EXPECT_LT(peak, 32767);  // below full scale: nothing clipped at the conversion
    // A five-second window of stereo samples is 441000 values, moved one second (window / 5) at a
    // time. An RMS of 300 or less anywhere fails; `start / 88200.0` turns the sample index back
    // into seconds.
    const size_t window = 5 * 44100 * 2;
    for (size_t start = 0; start + window <= pcm.size(); start += window / 5) {
        double sum = 0;
        for (size_t i = start; i < start + window; ++i) sum += static_cast<double>(pcm[i]) * pcm[i];
        EXPECT_GT(std::sqrt(sum / window), 300.0) << "quiet from " << start / 88200.0 << " s";
    }
}
}  // namespace
