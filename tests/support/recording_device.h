// A recording device set up the way the host sets up the real one.
#pragma once
#include <gtest/gtest.h>

#include "gfx/device.h"
#include "platform/fake/recording.h"

class RecordingDeviceTest : public ::testing::Test {
protected:
    void SetUp() override { start(RecordingConfig{}); }
    void TearDown() override {
        gfx_release();
        EXPECT_EQ(recording_live_objects(), 0) << "a device object was not released";
    }
    void start(const RecordingConfig& config) {
        gfx_release();
        recording_reset(config);
        ASSERT_EQ(gfx_init_device(reinterpret_cast<HWND>(0x1000)), 0);
        recording_reset(config);  // tests see only their own calls
    }
    // The calls logged since the last mark.
    std::vector<std::string> calls_since(size_t mark) const {
        return {recording_log().begin() + static_cast<long>(mark), recording_log().end()};
    }
};
