// Audio output against the fake wave-out device: geometry, block fill,
// the mixing thread and its stop handshake, the queries, the offline path.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

#include "music/offline_render.h"
#include "music/output.h"
#include "platform/fake/fake_waveout.h"
#include "platform/fake/recording.h"
#include "support/replay_harness.h"
#include "support/xm_params.h"

namespace {
// Expected geometry for one rate: frames per block, frames in the ring and frames in the gain
// ramp.
struct Geometry {
    uint32_t rate;
    int32_t block, ring, ramp;
};

class GeometryFromRate : public ::testing::TestWithParam<Geometry> {};

TEST_P(GeometryFromRate, BlocksRingAndRamp) {
    const ::OutputGeometry g = output_geometry(GetParam().rate);
    EXPECT_EQ(g.block_frames, GetParam().block);
    EXPECT_EQ(g.ring_frames, GetParam().ring);
    // For each listed rate, the ring holds exactly kBlockCount blocks.
    EXPECT_EQ(g.ring_frames / g.block_frames, kBlockCount);
    EXPECT_EQ(g.ramp_frames, GetParam().ramp);
    EXPECT_EQ(g.ramp_recip, 1.0f / static_cast<float>(GetParam().ramp));
}

// The rows fit a block of rate/50 rounded up to a multiple of 4, so 44100 gives 882 and then 884.
// They also fit a ramp of rate·128/44100 truncated, so 48000 gives 139.3 and then 139.
INSTANTIATE_TEST_SUITE_P(Rates, GeometryFromRate,
                         ::testing::Values(Geometry{44100, 884, 88400, 128}, Geometry{48000, 960, 96000, 139},
                                           Geometry{22050, 444, 44400, 64}, Geometry{8000, 160, 16000, 23},
                                           Geometry{1000, 20, 2000, 2}));

// Channel 0 has a note on each even row. Channel 1 adds a note with volume 32 and vibrato on row
// 4, and both orders play pattern 0.
xmw::Song test_song() {
    TestSong t(2, 16);
    for (int row = 0; row < 16; row += 2) t.cell(row, 0) = {static_cast<uint8_t>(40 + row), 1, 0, 0, 0};
    t.cell(4, 1) = {49, 1, volume_set(32), kEffectVibrato, 0x46};
    t.song.orders = {0, 0};
    return t.song;
}

class Output : public ::testing::Test {
protected:
    // The installed callbacks are given image_, which the fixture keeps until TearDown.
    // music_load(nullptr, nullptr) reads the song through those callbacks.
    void SetUp() override {
        recording_reset();
        fake_waveout_reset();
        image_ = xmw::write(test_song());
        install_image_callbacks(image_);
        module_ = music_load(nullptr, nullptr);
        ASSERT_NE(module_, nullptr);
    }
    // The module is freed before the output is closed.
    void TearDown() override {
        music_free(module_);
        music_close_output();
    }
    // Polls every 5 ms for up to 400 rounds, about 2 s, then checks once more, so a stuck thread
    // fails the expectation instead of hanging the test.
    static bool wait_for(const std::function<bool()>& done) {
        for (int i = 0; i < 400; ++i) {
            if (done()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return done();
    }
    std::vector<uint8_t> image_;
    Module* module_ = nullptr;
};

TEST_F(Output, OpenNeedsCallbacksAndADevice) {
    // With no file callbacks set, the open fails before any waveOut call is recorded.
    music_set_file_callbacks(nullptr, nullptr, nullptr, nullptr, nullptr);
    EXPECT_FALSE(music_open_output(44100));
    EXPECT_TRUE(recording_calls({"waveOut"}).empty());
    install_image_callbacks(image_);
    // After fake_waveout_reset(true) the open fails. After fake_waveout_reset(false), a rate of
    // 999 is refused and 48000 opens with 960-frame blocks.
    fake_waveout_reset(true);
    EXPECT_FALSE(music_open_output(44100));
    fake_waveout_reset(false);
    EXPECT_FALSE(music_open_output(999));
    EXPECT_TRUE(music_open_output(48000));
    EXPECT_EQ(music_device_geometry().block_frames, 960);
}

TEST_F(Output, PlayPrefillsTheRingAndStartsTheDevice) {
    ASSERT_TRUE(music_open_output(44100));
    ASSERT_TRUE(music_play(module_));
    // The whole ring is prepared as one header: 88400 frames at 4 bytes each is 353600 bytes.
    EXPECT_EQ(recording_calls({"waveOutPrepareHeader", "waveOutWrite"}),
              (std::vector<std::string>{"waveOutPrepareHeader(device, 353600, 12)", "waveOutWrite(device)"}));
    EXPECT_EQ(music_write_block(), 0);  // all 100 blocks filled, wrapped back
    // Block 0: the first 884 frames, a 125 BPM tick of 882 and 2 more frames.
    EXPECT_EQ(music_get_time(module_), 20);
    EXPECT_EQ(music_get_order(module_), 0u);
    EXPECT_EQ(music_get_row(module_), 0u);
    // A second stop still returns true, and the header is unprepared only once.
    ASSERT_TRUE(music_stop(module_));
    EXPECT_TRUE(music_stop(module_));
    EXPECT_EQ(recording_calls({"waveOutUnprepareHeader"}).size(), 1u);
}

// Queries on null return 0 whether the output is closed, open, playing or stopped.
TEST_F(Output, QueriesWithNullAreZeroInEveryState) {
    auto all_zero = [] {
        return music_get_order(nullptr) == 0 && music_get_row(nullptr) == 0 && music_get_time(nullptr) == 0;
    };
    EXPECT_TRUE(all_zero());
    EXPECT_EQ(music_get_time(module_), 0);  // not playing
    ASSERT_TRUE(music_open_output(44100));
    EXPECT_TRUE(all_zero());
    ASSERT_TRUE(music_play(module_));
    EXPECT_TRUE(all_zero());
    music_stop(module_);
    EXPECT_TRUE(all_zero());
    EXPECT_EQ(music_get_time(module_), 0);
    EXPECT_FALSE(music_play(nullptr));
    EXPECT_FALSE(music_stop(nullptr));
}

TEST_F(Output, MixingThreadRefillsWhatTheDeviceFinished) {
    ASSERT_TRUE(music_open_output(44100));
    ASSERT_TRUE(music_play(module_));
    const int32_t first_time = music_get_time(module_);
    // Positions are in bytes: 5 blocks of 884 frames at 4 bytes each. The thread refills the 5
    // finished blocks, so the write block and heard block both reach 5.
    fake_waveout_set_position(5 * 884 * 4);
    EXPECT_TRUE(wait_for([] { return music_write_block() == 5 && music_heard_block() == 5; }));
    EXPECT_EQ(music_get_time(module_), first_time + 5 * 20);  // block 5, mixed one ring earlier
    // A whole ring and a bit later: the thread follows the position through the wrap.
    fake_waveout_set_position((100 + 2) * 884 * 4);
    EXPECT_TRUE(wait_for([] { return music_write_block() == 2; }));
    music_stop(module_);
}

TEST_F(Output, DeviceRingEqualsTheOfflineRender) {
    ASSERT_TRUE(music_open_output(44100));
    ASSERT_TRUE(music_play(module_));
    // Taken right after play, before the position moves, this holds the 100 prefilled blocks:
    // 88400 stereo frames, or 176800 values.
    const std::vector<int16_t> ring(fake_waveout_buffer(), fake_waveout_buffer() + 88400 * 2);
    music_stop(module_);
    music_close_output();
    // The offline render of the same module, run after the device is closed, must give the same
    // 100 blocks value for value.
    ASSERT_TRUE(music_render_start(module_, 44100));
    std::vector<int16_t> offline;
    for (int block = 0; block < 100; ++block) {
        const int16_t* pcm = music_render_block(module_);
        offline.insert(offline.end(), pcm, pcm + 884 * 2);
    }
    music_render_stop(module_);
    EXPECT_EQ(ring, offline);
    int loud = 0;
    for (int16_t value : offline) loud += std::abs(value) > 1000;
    EXPECT_GT(loud, 10000);  // the song is in it, not silence
}

// Records when the tick operation runs and lets a test choose tick lengths.
int tick_calls = 0;
// Lengths are used in turn, indexed by the call count modulo their number.
std::vector<int32_t> tick_lengths;
// Runs the real tick first and then overrides its length, so each length set here applies to the
// tick that this call begins.
void scripted_tick(Module* m) {
    replay_tick(m);
    m->frames_per_tick = tick_lengths[static_cast<size_t>(tick_calls) % tick_lengths.size()];
    ++tick_calls;
}

TEST_F(Output, TicksFollowBlocksAndTempoChangesApplyAtOnce) {
    ASSERT_TRUE(music_render_start(module_, 44100));
    module_->on_tick = scripted_tick;
    tick_calls = 0;
    // 442 + 442 = 884 fills the block exactly, leaving no frames of a tick over.
    tick_lengths = {442};  // two ticks end exactly on each block boundary
    music_render_block(module_);
    EXPECT_EQ(tick_calls, 2);
    EXPECT_EQ(module_->tick_frames_left, 0);
    music_render_block(module_);
    EXPECT_EQ(tick_calls, 4);  // the next block began with a call
    // The third block's first call sets a 1000-frame tick. 884 frames of it play in this block and
    // 116 carry over, while time_ms grows by 20 per block.
    tick_lengths = {1000};  // a tick spanning a boundary continues without a call
    music_render_block(module_);
    EXPECT_EQ(tick_calls, 5);
    EXPECT_EQ(module_->tick_frames_left, 1000 - 884);
    EXPECT_EQ(module_->time_ms, 20 + 20 + 20);
    music_render_stop(module_);
}

// Each cycle moves the fake device on by 0 to 6 blocks between play and stop, so stop meets the
// mixing thread at varied points.
TEST_F(Output, ManyPlayStopCyclesRaceFree) {
    ASSERT_TRUE(music_open_output(44100));
    for (int cycle = 0; cycle < 200; ++cycle) {
        ASSERT_TRUE(music_play(module_));
        fake_waveout_advance(static_cast<uint32_t>(cycle % 7) * 884 * 4);
        (void)music_get_row(module_);
        ASSERT_TRUE(music_stop(module_));
    }
}

TEST_F(Output, QueriesHammeredWhileTheThreadRefills) {
    ASSERT_TRUE(music_open_output(44100));
    ASSERT_TRUE(music_play(module_));
    int32_t last_time = 0;
    // One block is taken every tenth round, which makes 300 blocks, or three rings, over 3000
    // rounds. The thread must then refill back to write block 0.
    for (int i = 0; i < 3000; ++i) {
        if (i % 10 == 0) fake_waveout_advance(884 * 4);
        const int32_t time = music_get_time(module_);
        (void)music_get_order(module_);
        (void)music_get_row(module_);
        EXPECT_GE(time, 0);
        last_time = std::max(last_time, time);
        if (i % 100 == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_TRUE(wait_for([] { return music_write_block() == 300 % 100; }));
    EXPECT_GT(last_time, 2000);  // the heard position moved on past the first ring
    EXPECT_TRUE(music_stop(module_));
}

// A device that stops taking data, or goes away, leaves the mixing thread
// asleep between polls (no spinning) and stopping as quick as ever.
TEST_F(Output, StalledOrLostDeviceNeitherSpinsNorHoldsTheStop) {
    // A stalled device and a lost one run through the same checks.
    for (bool lose : {false, true}) {
        SCOPED_TRACE(lose ? "lost" : "stalled");
        fake_waveout_reset();
        ASSERT_TRUE(music_open_output(44100));
        ASSERT_TRUE(music_play(module_));
        // Ten blocks are taken and refilled, then the position stops moving.
        fake_waveout_advance(10 * 884 * 4);
        EXPECT_TRUE(wait_for([] { return music_write_block() == 10; }));
        if (lose) fake_waveout_lose_device();
        const uint32_t queries_before = fake_waveout_position_queries();
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        // One poll every 5 ms: about 60 in 300 ms; a spinning thread makes thousands.
        EXPECT_LT(fake_waveout_position_queries() - queries_before, 150u);
        EXPECT_EQ(music_write_block(), 10);  // nothing more was taken, nothing refilled
        const auto started = std::chrono::steady_clock::now();
        EXPECT_TRUE(music_stop(module_));
        music_close_output();
        // Stopping and closing together must finish within 200 ms.
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(200));
    }
}

// music_free on a playing module returns true. module_ is then set to null, so TearDown passes
// null to music_free.
TEST_F(Output, FreeStopsPlaybackFirst) {
    ASSERT_TRUE(music_open_output(44100));
    ASSERT_TRUE(music_play(module_));
    fake_waveout_advance(3 * 884 * 4);
    EXPECT_TRUE(music_free(module_));
    module_ = nullptr;
    EXPECT_EQ(music_get_time(nullptr), 0);
}
}  // namespace
