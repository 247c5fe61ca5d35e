/*
 * Runs host_run against recorded Win32, Direct3D and audio calls, and compares the whole call log
 * with fixed pieces joined in order: start-up, song start, one entry per frame, song stop and
 * shut-down. The recording's config decides at which escape-key check the key reads as down, so
 * the number of frames follows from it. Other tests fail the audio, an effect init or the device,
 * and check which boxes appear and what is still torn down.
 */
#include <gtest/gtest.h>

#include "host/host.h"
#include "host/scripted_effects.h"
#include "platform/fake/fake_waveout.h"
#include "platform/fake/recording.h"
#include "platform/stepped_counter.h"
#include "services/clock.h"
#include "support/default_state_calls.h"

namespace {
using Log = std::vector<std::string>;

// Joins the parts in the order given; an empty list gives an empty log.
Log concat(std::initializer_list<Log> parts) {
    Log out;
    for (const Log& part : parts) out.insert(out.end(), part.begin(), part.end());
    return out;
}

// With the default recording, one adapter answers for HAL. The four effect inits then run in a
// fixed order, and this order is also the order of the cleanups in kShutDown.
const Log kStartUp = concat({
    {
        "CreateWindowExA(0x8, STATIC, null, 0x90000000, 0, 0, 640, 480, null)",
        "ShowCursor(FALSE)",
        "Direct3DCreate8(220)",
        "GetAdapterCount()",
        "GetDeviceCaps(0, 1)",
        "CreateDevice(0, 1, window, 64, 22/71)",
    },
    default_state_calls(),
    {
        "fx_mesh_init()",
        "fx_particles_init()",
        "fx_background_init()",
        "fx_scroller_init()",
    },
});

// The song starts between the effects and the frame loop: callbacks, output
// at 44100 (closing any earlier one first), load, play with the whole ring.
const Log kSongStart = {
    "waveOutReset(null)", "waveOutClose(null)", "waveOutOpen(44100)", "waveOutPrepareHeader(device, 353600, 12)",
    "waveOutWrite(device)",
};

// The song is freed (stopping playback) and then the output closed.
const Log kSongStop = {"waveOutUnprepareHeader(device)", "waveOutReset(device)", "waveOutClose(device)"};

// One pass of the loop: a single message is peeked, and the escape check closes the frame. The
// background is drawn first, even though it is initialised third.
const Log kFrame = {
    "PeekMessageA(window, 1)",
    "Clear(0, null, 0x3, 0x0, 1, 0)",
    "BeginScene()",
    "fx_background_frame()",
    "fx_mesh_frame()",
    "fx_particles_frame()",
    "fx_scroller_frame()",
    "EndScene()",
    "Present(null, null, null, null)",
    "GetAsyncKeyState(27)",
};

// The effects are cleaned up before the device, and the device is released before Direct3D; the
// cursor is shown again only after the window is gone.
const Log kShutDown = {
    "fx_mesh_cleanup()",     "fx_particles_cleanup()", "fx_background_cleanup()", "fx_scroller_cleanup()",
    "Device.Release()",      "Direct3D.Release()",     "DestroyWindow(window)",   "ShowCursor(TRUE)",
};

class HostSequence : public ::testing::Test {
protected:
    // Every test resets all three, so no scripted answer carries over from an earlier test; the
    // defaults give a run where everything succeeds.
    void start(RecordingConfig config = {}, ScriptedEffects effects = {}, bool audio_fails = false) {
        recording_reset(config);
        fake_waveout_reset(audio_fails);
        scripted_effects_set(effects);
    }
    void TearDown() override { EXPECT_EQ(recording_live_objects(), 0); }
};

// The first key check comes before the loop and each frame ends with another, so escape at the
// third check allows exactly two frames.
TEST_F(HostSequence, TwoFramesThenEscape) {
    RecordingConfig config;
    config.escape_down_at_call = 3;
    start(config);
    EXPECT_EQ(host_run(), 0);
    EXPECT_EQ(recording_log(),
              concat({kStartUp, kSongStart, {"GetAsyncKeyState(27)"}, kFrame, kFrame, kSongStop, kShutDown}));
}

// With the default config the very first key check sees escape, so the song starts and stops with
// no frame between.
TEST_F(HostSequence, EscapeAlreadyDownDrawsNoFrame) {
    start();
    EXPECT_EQ(host_run(), 0);
    EXPECT_EQ(recording_log(), concat({kStartUp, kSongStart, {"GetAsyncKeyState(27)"}, kSongStop, kShutDown}));
}

// The open at 44100 fails, so the ring is never prepared and one box is shown; the single frame
// still runs, and the closing calls are the ones made on a null device.
TEST_F(HostSequence, WithoutSoundOneBoxThenASilentRun) {
    RecordingConfig config;
    config.escape_down_at_call = 2;
    start(config, {}, true);
    EXPECT_EQ(host_run(), 0);
    EXPECT_EQ(recording_log(),
              concat({kStartUp,
                      {"waveOutReset(null)", "waveOutClose(null)", "waveOutOpen(44100)",
                       "MessageBoxA(null, Error during initialization of sound output, Quillfen, 0)",
                       "GetAsyncKeyState(27)"},
                      kFrame,
                      {"waveOutReset(null)", "waveOutClose(null)"},
                      kShutDown}));
}

// Particles fail, yet the scroller and the other effects are still initialised. The device and
// window are torn down without any effect cleanups, the song never starts, and a second box
// follows the teardown.
TEST_F(HostSequence, FailingEffectStillRunsAllInitsAndShowsBothBoxes) {
    ScriptedEffects effects;
    effects.particles_init = -1;
    start({}, effects);
    EXPECT_EQ(host_run(), -1);
    EXPECT_EQ(recording_log(),
              concat({kStartUp,
                      {"MessageBoxA(null, Can't init demo plugins, Quillfen, 0)", "Device.Release()",
                       "Direct3D.Release()", "DestroyWindow(window)", "ShowCursor(TRUE)",
                       "MessageBoxA(null, Fx Init Trouble, Quillfen, 0)"}}));
}

// No adapters means no caps queries, no device and no effects; only what exists so far is undone
// before the box.
TEST_F(HostSequence, DeviceFailureShowsVideoBoxOnly) {
    RecordingConfig config;
    config.adapter_count = 0;
    start(config);
    EXPECT_EQ(host_run(), -1);
    EXPECT_EQ(recording_log(),
              (Log{"CreateWindowExA(0x8, STATIC, null, 0x90000000, 0, 0, 640, 480, null)", "ShowCursor(FALSE)",
                   "Direct3DCreate8(220)", "GetAdapterCount()", "Direct3D.Release()", "DestroyWindow(window)",
                   "ShowCursor(TRUE)", "MessageBoxA(null, Video Init Trouble, Quillfen, 0)"}));
}

// Escape at the fourth check gives three frames, and each frame's peek removes one message, so
// five become two.
TEST_F(HostSequence, OneMessageRemovedPerFrame) {
    RecordingConfig config;
    config.escape_down_at_call = 4;  // three frames
    config.pending_messages = 5;
    start(config);
    EXPECT_EQ(host_run(), 0);
    EXPECT_EQ(recording_pending_messages(), 2);
}

TEST_F(HostSequence, FrameClockStartsBeforeTheFirstFrame) {
    RecordingConfig config;
    config.escape_down_at_call = 2;
    start(config);
    stepped_counter_start(5000000000, 1000000000);
    EXPECT_EQ(host_run(), 0);
    // The counter did not move between clock_start and the frame's tick.
    EXPECT_EQ(frame_dt, 0.0f);
}
}  // namespace
