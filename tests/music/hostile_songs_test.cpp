// Hand-made hostile songs: each loads safely or is refused, and plays
// through the offline path without reading outside its samples (the
// sanitizer build checks that) or running away.
#include <gtest/gtest.h>

#include <functional>

#include "music/block_fill.h"
#include "music/offline_render.h"
#include "music/output.h"
#include "platform/fake/fake_waveout.h"
#include "platform/fake/recording.h"
#include "music/song_length.h"
#include "support/replay_harness.h"
#include "support/xm_params.h"

namespace {
// `damage` changes the base song before it is written; `loads` is whether `load_xm` must accept
// the result.
struct HostileCase {
    const char* name;
    std::function<void(TestSong&)> damage;
    bool loads;
};

// Counts 50 blocks as a second. The blocks are thrown away; only that rendering runs start to stop
// without fault is checked.
void render_seconds(Module* m, int seconds) {
    ASSERT_TRUE(music_render_start(m, 44100));
    for (int block = 0; block < 50 * seconds; ++block) music_render_block(m);
    music_render_stop(m);
}

class HostileSong : public ::testing::TestWithParam<HostileCase> {};

TEST_P(HostileSong, LoadsSafelyOrIsRefused) {
    // The base song puts one note per row on channel row % 4, notes 20 + 3 * row (row 5: note 35
    // on channel 1), each with arpeggio 0x37, so every channel sounds before the damage.
    TestSong t(4, 16);
    for (int row = 0; row < 16; ++row) {
        t.cell(row, row % 4) = {static_cast<uint8_t>(20 + row * 3), 1, 0, kEffectArpeggio, 0x37};
    }
    GetParam().damage(t);
    const std::vector<uint8_t> image = xmw::write(t.song);
    ModulePtr m = load_xm(image);
    // Refused cases stop here; accepted ones must also render and measure.
    ASSERT_EQ(static_cast<bool>(m), GetParam().loads);
    if (!m) return;
    render_seconds(m.get(), 3);
    music_set_rate(m.get(), 44100);
    // The cap of 60 keeps a song that never ends finite, and the length must still be above zero.
    const SongLength length = music_measure_length(m.get(), 60);
    EXPECT_GT(length.frames, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Damage, HostileSong,
    ::testing::Values(
        HostileCase{"speed_zero", [](TestSong& t) { t.song.speed = 0; }, true},
        HostileCase{"tempo_zero", [](TestSong& t) { t.song.bpm = 0; }, true},
        HostileCase{"restart_beyond_song", [](TestSong& t) { t.song.restart = 200; }, true},
        HostileCase{"song_length_beyond_orders", [](TestSong& t) { t.song.song_length = 300; }, true},
        HostileCase{"no_orders", [](TestSong& t) { t.song.song_length = 0; }, true},
        HostileCase{"order_names_missing_pattern", [](TestSong& t) { t.song.orders = {0, 9, 0}; }, true},
        HostileCase{"thirty_three_channels", [](TestSong& t) { t.song.channels = 33; }, false},
        HostileCase{"no_channels", [](TestSong& t) { t.song.channels = 0; }, false},
        HostileCase{"notes_beyond_96",
                    [](TestSong& t) {
                        // Notes 98 to 113, all past 97, the key-off value used in these tests.
                        for (int row = 0; row < 16; ++row) t.cell(row, 1).note = static_cast<uint8_t>(98 + row);
                    },
                    true},
        HostileCase{"sample_map_beyond_16", [](TestSong& t) { t.instrument().sample_map.fill(200); }, true},
        HostileCase{"instrument_beyond_count",
                    [](TestSong& t) { t.cell(0, 2) = {49, 90, 0, 0, 0}; }, true},
        HostileCase{"loop_far_past_the_end",
                    [](TestSong& t) {
                        // The loop starts at 900 and runs four million frames, both far past the
                        // sample's end.
                        t.instrument().samples[0].loop_start = 900;
                        t.instrument().samples[0].loop_length = 4000000;
                    },
                    true},
        HostileCase{"envelope_ticks_backwards",
                    [](TestSong& t) {
                        // The point ticks run backwards and the loop ends before it starts.
                        t.instrument().volume.points = {{50, 64}, {10, 0}, {5, 64}};
                        t.instrument().volume.flags = kEnvelopeOn | kEnvelopeSustain | kEnvelopeLoop;
                        t.instrument().volume.loop_start = 2;
                        t.instrument().volume.loop_end = 1;
                    },
                    true},
        HostileCase{"envelope_values_beyond_64",
                    [](TestSong& t) {
                        t.instrument().panning.points = {{0, 60000}, {10, 65535}};
                        t.instrument().panning.flags = kEnvelopeOn;
                    },
                    true},
        HostileCase{"auto_vibrato_type_9",
                    [](TestSong& t) {
                        t.instrument().vibrato_type = 9;
                        t.instrument().vibrato_depth = 15;
                    },
                    true},
        HostileCase{"position_jumps_everywhere",
                    [](TestSong& t) {
                        // All four flow effects on one row at once: jump to order 255, break to
                        // 0x99, loop 15 times and delay 15 rows.
                        t.cell(0, 0) = {0, 0, 0, kEffectPositionJump, 0xFF};
                        t.cell(0, 1) = {0, 0, 0, kEffectPatternBreak, 0x99};
                        t.cell(0, 2) = {0, 0, 0, kEffectExtended, extended(kExtendedPatternLoop, 15)};
                        t.cell(0, 3) = {0, 0, 0, kEffectExtended, extended(kExtendedPatternDelay, 15)};
                    },
                    true},
        HostileCase{"endless_porta_down",
                    [](TestSong& t) {
                        // Slides the pitch down at the largest step on every row, at speed 31.
                        for (int row = 0; row < 16; ++row) t.cell(row, 3) = {0, 0, 0, kEffectPortamentoDown, 0xFF};
                        t.song.speed = 31;
                    },
                    true},
        HostileCase{"header_size_huge", [](TestSong& t) { t.song.header_size = 0xFFFFFFF0u; }, true}),
    [](const auto& info) { return std::string(info.param.name); });

// Loads, plays and frees the same song 200 times against one open fake output. Both fakes are
// reset before the callbacks are installed, so the loop starts from a clean state.
TEST(HostileSongs, ManyLoadPlayFreeCyclesLeaveNothingBehind) {
    TestSong t(4, 16);
    t.cell(0, 0) = {49, 1, 0, 0, 0};
    const std::vector<uint8_t> image = xmw::write(t.song);
    recording_reset();
    fake_waveout_reset();
    install_image_callbacks(image);
    ASSERT_TRUE(music_open_output(44100));
    for (int cycle = 0; cycle < 200; ++cycle) {
        Module* m = music_load(nullptr, nullptr);
        ASSERT_NE(m, nullptr);
        ASSERT_TRUE(music_play(m));
        // The advance steps through 0, 3536, 7072, 10608 and 14144, so each free lands at a
        // different point of playback.
        fake_waveout_advance(static_cast<uint32_t>(cycle % 5) * 884 * 4);
        ASSERT_TRUE(music_free(m));  // stops the mixing thread first
    }
    music_close_output();
}
}  // namespace
