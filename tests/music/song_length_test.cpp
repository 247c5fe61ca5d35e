#include <gtest/gtest.h>

#include "music/song_length.h"
#include "support/replay_harness.h"
#include "support/xm_params.h"

namespace {
TEST(SongLength, OnePassCountsTempoAndSpeedChanges) {
    TestSong t(2, 4);
    t.song.orders = {0, 0};
    t.cell(2, 0) = {0, 0, 0, kEffectSetSpeedTempo, 0x03};  // speed 3 from row 2 on
    ReplayHarness h(t.song);
    const SongLength length = music_measure_length(h.m(), 600);
    EXPECT_FALSE(length.capped);
    // Order 0: rows 0-1 at speed 6, rows 2-3 at speed 3; order 1 (same pattern) at speed 3.
    EXPECT_EQ(length.frames, (6 + 6 + 3 + 3 + 4 * 3) * 882);
}

TEST(SongLength, PatternLoopsAndJumpsAreFollowed) {
    TestSong t(2, 8);
    t.song.speed = 1;
    t.cell(2, 0) = {0, 0, 0, kEffectExtended, extended(kExtendedPatternLoop, 0)};
    t.cell(3, 0) = {0, 0, 0, kEffectExtended, extended(kExtendedPatternLoop, 2)};  // rows 2-3 three times
    t.cell(5, 1) = {0, 0, 0, kEffectPositionJump, 0x00};  // then back to the start
    ReplayHarness h(t.song);
    const SongLength length = music_measure_length(h.m(), 600);
    EXPECT_EQ(length.frames, (2 + 2 * 3 + 2) * 882);
}

TEST(SongLength, CappedWhenTheSongRunsLonger) {
    TestSong t(2, 64);
    t.song.bpm = 32;
    t.song.speed = 31;
    ReplayHarness h(t.song);
    const SongLength length = music_measure_length(h.m(), 10);
    EXPECT_TRUE(length.capped);
    EXPECT_GE(length.frames, 10 * 44100);
}
}  // namespace
