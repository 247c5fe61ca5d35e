/*
 * Checks the Direct3D device setup against a recording of Direct3D calls. Each test configures
 * what the recording answers (adapters, accepted formats, caps, failures), then inspects the calls
 * that gfx_init_device and its neighbours made and the globals they left behind. A shared teardown
 * releases the device and requires every object the recording handed out to be released, so
 * failing paths are checked for leaks too.
 */
#include <gtest/gtest.h>

#include "gfx/device.h"
#include "platform/fake/recording.h"
#include "support/default_state_calls.h"

namespace {
// The handle is never dereferenced; the log names it "window", and the present parameters must
// carry it back unchanged.
HWND fake_window() { return reinterpret_cast<HWND>(0x1000); }

class DeviceSetup : public ::testing::Test {
protected:
    // Release runs even after a failed init, so the live-object count also covers objects created
    // before a failure.
    void TearDown() override {
        gfx_release();
        EXPECT_EQ(recording_live_objects(), 0);
    }
};

// The recording accepts only one format pair, so the log lists every pair tried in order, up to
// and including the accepted fourth.
TEST_F(DeviceSetup, FallsBackToSixteenBitPairOnFourthAttempt) {
    RecordingConfig config;
    config.device_formats = {{D3DFMT_R5G6B5, D3DFMT_D16}};
    recording_reset(config);

    ASSERT_EQ(gfx_init_device(fake_window()), 0);
    EXPECT_EQ(recording_calls({"CreateDevice"}),
              (std::vector<std::string>{"CreateDevice(0, 1, window, 64, 22/71)", "CreateDevice(0, 1, window, 64, 22/80)",
                                        "CreateDevice(0, 1, window, 64, 23/71)",
                                        "CreateDevice(0, 1, window, 64, 23/80)"}));
    EXPECT_EQ(gfx_present_params.BackBufferFormat, D3DFMT_R5G6B5);
    EXPECT_EQ(gfx_present_params.AutoDepthStencilFormat, D3DFMT_D16);
    EXPECT_EQ(gfx_present_params.hDeviceWindow, fake_window());
}

// This accepted pair is none of the four that are tried, so every attempt is refused and init
// gives up after exactly four.
TEST_F(DeviceSetup, EveryPairRefusedFails) {
    RecordingConfig config;
    config.device_formats = {{D3DFMT_A8R8G8B8, D3DFMT_D16}};
    recording_reset(config);
    EXPECT_EQ(gfx_init_device(fake_window()), -1);
    EXPECT_EQ(recording_calls({"CreateDevice"}).size(), 4u);
}

// With zero adapters no caps are asked for; with three, each is asked once, and since none answers
// for HAL no device is created.
TEST_F(DeviceSetup, NoHalAdapterAttemptsNoCreation) {
    for (UINT adapters : {0u, 3u}) {
        RecordingConfig config;
        config.adapter_count = adapters;
        config.hal_adapters = {};
        recording_reset(config);
        EXPECT_EQ(gfx_init_device(fake_window()), -1);
        EXPECT_TRUE(recording_calls({"CreateDevice"}).empty());
        EXPECT_EQ(recording_calls({"GetDeviceCaps"}).size(), adapters);
    }
}

// When the Direct3D object cannot be made, nothing else is called, not even a Release.
TEST_F(DeviceSetup, NoDirect3DObjectFails) {
    RecordingConfig config;
    config.create_fails = true;
    recording_reset(config);
    EXPECT_EQ(gfx_init_device(fake_window()), -1);
    EXPECT_EQ(recording_log(), std::vector<std::string>{"Direct3DCreate8(220)"});
}

// Adapters 0 and 1 refuse HAL and adapter 2 answers, so the device is created on adapter 2 and no
// further caps are queried.
TEST_F(DeviceSetup, TakesFirstAdapterThatAnswersForHal) {
    RecordingConfig config;
    config.adapter_count = 3;
    config.hal_adapters = {2};
    recording_reset(config);
    ASSERT_EQ(gfx_init_device(fake_window()), 0);
    EXPECT_EQ(recording_calls({"GetDeviceCaps", "CreateDevice"}),
              (std::vector<std::string>{"GetDeviceCaps(0, 1)", "GetDeviceCaps(1, 1)", "GetDeviceCaps(2, 1)",
                                        "CreateDevice(2, 1, window, 64, 22/71)"}));
}

// One row of the table: the caps and largest point size the recording reports, and the
// vertex-processing flag init must pick from them.
struct ModeCase {
    DWORD dev_caps;
    float max_point_size;
    DWORD expected_mode;
};

// Inheriting DeviceSetup keeps the release and leak check for every case.
class VertexProcessingMode : public DeviceSetup, public ::testing::WithParamInterface<ModeCase> {};

TEST_P(VertexProcessingMode, ChosenFromCaps) {
    RecordingConfig config;
    config.dev_caps = GetParam().dev_caps;
    config.max_point_size = GetParam().max_point_size;
    recording_reset(config);
    ASSERT_EQ(gfx_init_device(fake_window()), 0);
    EXPECT_EQ(gfx_vertex_processing, GetParam().expected_mode);
}

// Hardware transform and lighting with a point size above 1 (1.5) gives hardware processing; at
// 1.0 or 0.5 it gives mixed; without that cap it is software whatever the point size, even 64.
INSTANTIATE_TEST_SUITE_P(Caps, VertexProcessingMode,
                         ::testing::Values(
                             ModeCase{D3DDEVCAPS_HWTRANSFORMANDLIGHT, 1.0f, D3DCREATE_MIXED_VERTEXPROCESSING},
                             ModeCase{D3DDEVCAPS_HWTRANSFORMANDLIGHT, 1.5f, D3DCREATE_HARDWARE_VERTEXPROCESSING},
                             ModeCase{D3DDEVCAPS_HWTRANSFORMANDLIGHT, 0.5f, D3DCREATE_MIXED_VERTEXPROCESSING},
                             ModeCase{0, 64.0f, D3DCREATE_SOFTWARE_VERTEXPROCESSING},
                             ModeCase{0, 1.0f, D3DCREATE_SOFTWARE_VERTEXPROCESSING}));

TEST_F(DeviceSetup, DefaultStatesInOrder) {
    recording_reset();
    ASSERT_EQ(gfx_init_device(fake_window()), 0);
    // Counting the entries logged so far excludes init's own calls, so only the calls made by
    // gfx_set_default_states are compared.
    const size_t before = recording_log().size();
    gfx_set_default_states();
    const std::vector<std::string> calls(recording_log().begin() + static_cast<long>(before), recording_log().end());
    EXPECT_EQ(calls, default_state_calls());
}

TEST_F(DeviceSetup, RenderStateListAppliedInOrderAndReleaseOrder) {
    recording_reset();
    ASSERT_EQ(gfx_init_device(fake_window()), 0);
    // The fog start is passed as the bit pattern of the float 1024.0f, which is how it appears in
    // the log.
    const RenderStatePair pairs[] = {
        {D3DRS_ZENABLE, D3DZB_TRUE}, {D3DRS_FOGSTART, gfx_float_bits(1024.0f)}, {D3DRS_CULLMODE, D3DCULL_CW}};
    gfx_apply_render_states(pairs, 3);
    // A count of zero must log nothing, so the log shows just the three states from the first
    // call.
    gfx_apply_render_states(pairs, 0);
    // Releasing here puts the Device release before the Direct3D release in the same log.
    gfx_release();
    // Direct3D's own numbers, written out: the names must stand for them.
    EXPECT_EQ(recording_calls({"SetRenderState", "Device.", "Direct3D."}),
              (std::vector<std::string>{"SetRenderState(7, 1)", "SetRenderState(36, 1149239296)",
                                        "SetRenderState(22, 2)", "Device.Release()", "Direct3D.Release()"}));
}
}  // namespace
