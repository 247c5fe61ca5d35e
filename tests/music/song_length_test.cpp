#include <gtest/gtest.h>

#include <set>

#include "music/loader.h"
#include "music/song_length.h"
#include "s3m_writer.h"
#include "support/mod_songs.h"
#include "support/song_files.h"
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

TEST(SongLength, TheTrackerProfileTruncatesEachTick) {
    TestSong t(2, 4);
    t.song.bpm = 129;  // 854.65 frames a tick
    const SongLength exact = music_measure_length(ReplayHarness(t.song).m(), 600);
    const SongLength tracker = music_measure_length(ReplayHarness(t.song, 44100, PlayProfile::tracker).m(), 600);
    EXPECT_EQ(exact.frames, 4 * 6 * 855);
    EXPECT_EQ(tracker.frames, 4 * 6 * 854);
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

namespace {
// The pass as the full replay plays it, tick by tick with every channel:
// what the length was measured by before the flow alone was followed.
int64_t frames_of_full_pass(Module* m) {
    music_reset_play_state(m);
    std::set<std::vector<int32_t>> played;
    int64_t frames = 0;
    while (!(m->tick == 0 && !played.insert(music_upcoming_row_key(m)).second) && frames < 3600 * 44100) {
        replay_tick(m);
        frames += m->frames_per_tick;
    }
    return frames;
}

// In both profiles: the tracker's ticks are truncated, not rounded.
void expect_flow_matches_full_replay(const std::vector<uint8_t>& image) {
    for (PlayProfile profile : {PlayProfile::exact, PlayProfile::tracker}) {
        SCOPED_TRACE(profile_is_tracker(profile) ? "tracker" : "exact");
        ModulePtr m = load_xm(image, profile);
        ASSERT_TRUE(m);
        music_set_rate(m.get(), 44100);
        const SongLength flow = music_measure_length(m.get(), 3600);
        EXPECT_EQ(flow.frames, frames_of_full_pass(m.get()));
    }
}

TEST(SongLength, TheFlowAloneGivesTheFullReplaysLengthOfWriterSongs) {
    TestSong t(4, 16);
    t.song.orders = {0, 1, 0};
    t.song.patterns.push_back(t.song.patterns[0]);
    t.cell(1, 0) = {0, 0, 0, kEffectExtended, extended(kExtendedPatternLoop, 0)};
    t.cell(3, 0) = {0, 0, 0, kEffectExtended, extended(kExtendedPatternLoop, 2)};
    t.cell(3, 1) = {0, 0, 0, kEffectSetSpeedTempo, 0x04};  // speed after the loop's first row
    t.cell(4, 2) = {0, 0, 0, kEffectExtended, extended(kExtendedPatternDelay, 2)};  // a delay reading the speed the row left
    t.cell(4, 3) = {0, 0, 0, kEffectSetSpeedTempo, 0x03};
    t.cell(6, 2) = {0, 0, 0, kEffectSetSpeedTempo, 0x81};  // tempo, 2.5 * 44100 / 129 frames a tick
    t.cell(9, 1) = {0, 0, 0, kEffectPositionJump, 0x01};
    t.cell(9, 3) = {0, 0, 0, kEffectPatternBreak, 0x12};  // break after a jump keeps the jump's order
    t.cell(5, 0, 1) = {0, 0, 0, kEffectPatternBreak, 0x70};  // a break past row 63 goes to row 0
    t.cell(7, 1, 1) = {48, 1, 0, kEffectExtended, extended(kExtendedNoteDelay, 2)};  // a note delay: no flow
    expect_flow_matches_full_replay(xmw::write(t.song));
}

// The ST3 flow: A, B, C, SBx loops, SEx delays and T, through order markers.
TEST(SongLength, TheFlowAloneGivesTheFullReplaysLengthOfAnS3m) {
    s3mw::Song song;
    song.channels = 4;
    song.orders = {0, 254, 1, 0, 255, 1};
    song.patterns.resize(2);
    auto at = [&](int pattern, int row, int channel) -> s3mw::Cell& {
        return song.patterns[static_cast<size_t>(pattern)].at(row, channel, song.channels);
    };
    at(0, 1, 0) = {255, 0, -1, 'S', 0xB0};
    at(0, 3, 0) = {255, 0, -1, 'S', 0xB2};
    at(1, 2, 0) = {255, 0, -1, 'D', 0x01};
    at(1, 3, 0) = {255, 0, -1, 'S', 0x00};  // S00 is D01 again: nothing the flow follows
    at(0, 3, 1) = {255, 0, -1, 'A', 0x04};
    at(0, 4, 2) = {255, 0, -1, 'S', 0xE2};
    at(0, 4, 3) = {255, 0, -1, 'S', 0xE5};  // only the first delay counts
    at(0, 6, 2) = {255, 0, -1, 'T', 0x81};
    at(0, 7, 2) = {255, 0, -1, 'T', 0x10};  // too slow: ignored
    at(0, 9, 1) = {255, 0, -1, 'B', 0x02};
    at(0, 9, 3) = {255, 0, -1, 'C', 0x12};
    at(1, 5, 0) = {255, 0, -1, 'C', 0x70};
    at(1, 7, 1) = {s3mw::note(4, 0), 0, -1, 'S', 0xD2};
    ModulePtr m = load_xm(s3mw::write(song), PlayProfile::tracker);
    ASSERT_TRUE(m);
    music_set_rate(m.get(), 44100);
    const SongLength flow = music_measure_length(m.get(), 3600);
    EXPECT_EQ(flow.frames, frames_of_full_pass(m.get()));
    EXPECT_GT(flow.frames, 0);
}

TEST(SongLength, TheFlowAloneGivesTheFullReplaysLengthOfAModSong) {
    ModulePtr m = load_xm(busy_mod_song(), PlayProfile::tracker);
    ASSERT_TRUE(m) << music_load_error();
    music_set_rate(m.get(), 44100);
    const SongLength flow = music_measure_length(m.get(), 3600);
    EXPECT_FALSE(flow.capped);
    EXPECT_EQ(flow.frames, frames_of_full_pass(m.get()));
}

TEST(SongLength, TheFlowAloneGivesTheFullReplaysLengthOfTheDebianSongs) {
    const auto files = debian_song_files();
    if (files.empty()) GTEST_SKIP() << "no songs in QF_SONG_DIR";
    for (const auto& path : files) {
        SCOPED_TRACE(path.filename().string());
        expect_flow_matches_full_replay(file_bytes(path));
    }
}

TEST(SongLength, OrdersBeginWhereThePassFirstEntersThem) {
    TestSong t(2, 4);
    t.song.orders = {0, 0, 0};
    t.song.speed = 2;
    t.cell(3, 0) = {0, 0, 0, kEffectPositionJump, 0x02};  // order 1 is skipped
    ReplayHarness h(t.song);
    const SongLength length = music_measure_length(h.m(), 600);
    EXPECT_EQ(length.order_frames[0], 0);
    EXPECT_EQ(length.order_frames[1], -1);
    EXPECT_EQ(length.order_frames[2], 4 * 2 * 882);
}
}  // namespace
