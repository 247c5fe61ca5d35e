// Song position: rows, orders, the position effects and their interplay,
// speed and tempo.
#include <gtest/gtest.h>

#include "support/replay_harness.h"
#include "support/xm_params.h"

namespace {
using Position = std::pair<int, int>;  // (order, row)

// Checks how replay moves through the song: row and order advance, the restart order, position
// jump and pattern break alone and combined, per-channel pattern loops, pattern delay, and the
// speed and tempo effect. three_orders plays one row per tick over orders 0, 1 and 2, and
// rows_played records (order, row) after each step that began on tick 0, so loops, jumps and
// delays show directly as positions. effect makes a cell holding only an effect and its parameter.
xmw::Cell effect(XmEffect effect, uint8_t param) { return {0, 0, 0, effect, param}; }

TestSong three_orders(int rows = 6) {
    TestSong t(2, rows);
    t.song.speed = 1;
    t.song.orders = {0, 1, 2};
    // Two empty patterns with the same row count are added for orders 1 and 2.
    t.song.patterns.push_back(xmw::Pattern{static_cast<uint16_t>(rows), {}, xmw::Coding::packed});
    t.song.patterns.push_back(xmw::Pattern{static_cast<uint16_t>(rows), {}, xmw::Coding::packed});
    return t;
}

// The (order, row) of each of the first rows played.
std::vector<Position> rows_played(const xmw::Song& song, int count) {
    ReplayHarness h(song);
    std::vector<Position> out;
    while (static_cast<int>(out.size()) < count) {
        // Sampled before the step: tick 0 then means the step plays a new row.
        const bool row_tick = h.m()->tick == 0;
        h.tick();
        if (row_tick) out.emplace_back(h.m()->order, h.m()->row);
    }
    return out;
}

TEST(ReplayPosition, RowsThenOrdersThenRestart) {
    TestSong t = three_orders(2);
    t.song.restart = 1;
    // After the last order, play resumes at restart order 1.
    EXPECT_EQ(rows_played(t.song, 9), (std::vector<Position>{{0, 0}, {0, 1}, {1, 0}, {1, 1}, {2, 0}, {2, 1}, {1, 0},
                                                            {1, 1}, {2, 0}}));
}

TEST(ReplayPosition, RestartOutsideTheSongStartsAgainAtZero) {
    TestSong t = three_orders(1);
    t.song.restart = 7;
    // Restart 7 names no order of three, so play goes back to order 0.
    EXPECT_EQ(rows_played(t.song, 5), (std::vector<Position>{{0, 0}, {1, 0}, {2, 0}, {0, 0}, {1, 0}}));
}

struct JumpCase {
    const char* name;
    xmw::Cell channel0, channel1;
    // The position played two rows after the effects, which sit on row 1.
    Position after;
};

class PositionJump : public ::testing::TestWithParam<JumpCase> {};

TEST_P(PositionJump, NextRowPlayed) {
    TestSong t = three_orders();
    t.cell(1, 0) = GetParam().channel0;
    t.cell(1, 1) = GetParam().channel1;
    const auto rows = rows_played(t.song, 3);
    EXPECT_EQ(rows[2], GetParam().after);
}

// The first two cases show channel order deciding: a break in a later channel keeps B's order with
// D's row, while a jump in a later channel resets the row to 0. A break row of 0x12 is kept as 12
// though these patterns have six rows.
INSTANTIATE_TEST_SUITE_P(
    Effects, PositionJump,
    ::testing::Values(JumpCase{"B_then_D_goes_to_Bs_order_at_Ds_row", effect(kEffectPositionJump, 2),
                               effect(kEffectPatternBreak, 0x03), {2, 3}},
                      JumpCase{"D_then_B_goes_to_row_0", effect(kEffectPatternBreak, 0x03),
                               effect(kEffectPositionJump, 2), {2, 0}},
                      JumpCase{"D70_is_row_0_of_next_order", effect(kEffectPatternBreak, 0x70), {}, {1, 0}},
                      JumpCase{"D_row_beyond_the_pattern_is_kept", effect(kEffectPatternBreak, 0x12), {}, {1, 12}},
                      JumpCase{"B_beyond_the_song_goes_to_order_0", effect(kEffectPositionJump, 3), {}, {0, 0}},
                      JumpCase{"E6_loop_loses_to_D", effect(kEffectExtended, extended(kExtendedPatternLoop, 1)),
                               effect(kEffectPatternBreak, 0x02), {1, 2}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ReplayPosition, DOnTheLastOrderGoesToOrderZeroNotRestart) {
    TestSong t = three_orders(2);
    t.song.restart = 1;
    t.cell(0, 0, 2) = effect(kEffectPatternBreak, 0x01);
    const auto rows = rows_played(t.song, 6);
    // The break on order 2 leads to order 0, row 1, not to restart order 1.
    EXPECT_EQ(rows[5], Position(0, 1));
}

TEST(ReplayPosition, PatternLoopPlaysRowsThreeTimes) {
    TestSong t = three_orders(10);
    t.cell(4, 0) = effect(kEffectExtended, extended(kExtendedPatternLoop, 0));
    t.cell(8, 0) = effect(kEffectExtended, extended(kExtendedPatternLoop, 2));  // the loop row belongs to the channel
    std::vector<int> rows;
    for (const Position& p : rows_played(t.song, 19)) rows.push_back(p.second);
    // E60 marks row 4 and E62 sends play back twice, so rows 4 to 8 play three times.
    EXPECT_EQ(rows, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 4, 5, 6, 7, 8, 4, 5, 6, 7, 8}));
    EXPECT_EQ(rows_played(t.song, 20)[19], Position(0, 9));
}

TEST(ReplayPosition, LoopRowIsPerChannel) {
    TestSong t = three_orders(10);
    t.cell(4, 0) = effect(kEffectExtended, extended(kExtendedPatternLoop, 0));
    // Channel 1 never marked a row: back to 0.
    t.cell(6, 1) = effect(kEffectExtended, extended(kExtendedPatternLoop, 1));
    std::vector<int> rows;
    for (const Position& p : rows_played(t.song, 10)) rows.push_back(p.second);
    // E61 on channel 1 returns once to that channel's own loop row, still 0, not to channel 0's
    // row 4.
    EXPECT_EQ(rows, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 0, 1, 2}));
}

TEST(ReplayPosition, SpeedAndTempo) {
    TestSong t(2, 8);
    t.cell(0, 0) = effect(kEffectSetSpeedTempo, 0x1F);
    t.cell(1, 0) = effect(kEffectSetSpeedTempo, 0x20);
    t.cell(2, 0) = effect(kEffectSetSpeedTempo, 0xFF);
    t.cell(3, 0) = effect(kEffectSetSpeedTempo, 0x00);
    ReplayHarness h(t.song);
    EXPECT_EQ(h.m()->frames_per_tick, 882);
    h.tick();
    // 0x1F sets speed 31, so thirty more ticks finish row 0.
    EXPECT_EQ(h.m()->speed, 31);
    h.tick(30);
    EXPECT_EQ(h.m()->tick, 0);
    h.tick();
    EXPECT_EQ(h.m()->bpm, 32);
    // 0x20 is a tempo: bpm 32 gives 3445 frames per tick, against 882 at the start.
    EXPECT_EQ(h.m()->frames_per_tick, 3445);
    h.tick(31);
    EXPECT_EQ(h.m()->frames_per_tick, 432);
    h.tick(31);
    // 0xFF gave tempo 255 and 432 frames per tick; 0x00 now sets speed 0.
    EXPECT_EQ(h.m()->speed, 0);
    for (int row = 4; row < 7; ++row) {
        h.tick();
        EXPECT_EQ(h.m()->row, row);  // every tick is a row tick
        EXPECT_EQ(h.m()->tick, 0);
    }
}

TEST(ReplayPosition, TempoTableAtOtherRates) {
    TestSong t;
    ReplayHarness h(t.song, 48000);
    replay_set_bpm(h.m(), 125);
    // At 48000 Hz and 125 bpm a tick is 960 frames, 20 ms.
    EXPECT_EQ(h.m()->frames_per_tick, 960);
    replay_set_bpm(h.m(), 0);  // a broken header tempo plays at 125
    EXPECT_EQ(h.m()->bpm, 125);
}

TEST(ReplayPosition, PatternDelayRunsTickEffectsOn) {
    TestSong t(2, 4);
    t.cell(0, 0) = effect(kEffectExtended, extended(kExtendedPatternDelay, 2));
    t.cell(0, 1) = {49, 1, 0, kEffectVolumeSlide, 0x01};  // volume slide down 1 per tick
    ReplayHarness h(t.song);
    int ticks = 0;
    do {
        h.tick();
        ++ticks;
    } while (h.m()->tick != 0);
    // EE2 plays row 0 three times at speed 6: 3 * 6 = 18 ticks before row 1.
    EXPECT_EQ(ticks, 18);
    EXPECT_EQ(h.m()->row, 0);
    // The slide ran on every tick but the first, the repeated row ticks included: 48 - 17.
    EXPECT_EQ(h.channel(1).volume, 48 - 17);
    h.tick();
    EXPECT_EQ(h.m()->row, 1);
}

TEST(ReplayPosition, PatternDelayUsesTheSpeedInForceWhenRead) {
    TestSong t(2, 4);
    t.cell(0, 0) = effect(kEffectExtended, extended(kExtendedPatternDelay, 1));
    t.cell(0, 1) = effect(kEffectSetSpeedTempo, 0x03);
    ReplayHarness h(t.song);
    h.tick();
    // Channel 0's EE1 is read before channel 1 sets speed 3, so the delay is 1 * 6 = 6 ticks.
    EXPECT_EQ(h.m()->pattern_delay, 6);
    EXPECT_EQ(h.m()->speed, 3);
}
}  // namespace
