// The mixer on hand-made voices and samples.
#include <gtest/gtest.h>

#include <cmath>

#include "music/mixer.h"
#include "music/play_state.h"
#include "music/voice.h"
#include "support/mixer_sample.h"

namespace {
// Positions and steps are 32.32 fixed point, with the frame number in the high 32 bits. kOne
// therefore advances one sample frame per output frame, and kOne / 4 advances a quarter frame.
constexpr uint64_t kOne = uint64_t{1} << 32;

// Each test writes the fields of voice 0 (and voice 1) of the fixture's own PlayState by hand and
// runs mixer_mix on it. It then reads the results back from those same voice entries.
class Mixer : public ::testing::Test {
protected:
    // Resets play's voice table before the test writes any voice field, so every field a test
    // leaves alone holds its reset value.
    void SetUp() override { voice_table_reset(play.voices); }
    // A voice already at its gains: no ramp runs.
    Voice& settled(Sample* s, int gain_left, int gain_right, uint64_t step = kOne) {
        Voice& v = voice_table[0];
        v.sample = s;
        v.step = step;
        v.direction = kVoiceForward;
        // Because the gain equals its ramp target, the mixer sees no gain change on the first call
        // and starts no ramp.
        v.gain_left = v.ramp_target_left = gain_left;
        v.gain_right = v.ramp_target_right = gain_right;
        // The level is kept at 256 times the gain, so gain 128 holds level 32768. A finished ramp
        // ends on the same value (see NewNoteRampsInFromZero).
        v.level_left = gain_left * 256;
        v.level_right = gain_right * 256;
        return v;
    }
    // The buffer is interleaved stereo, with left at 2k and right at 2k+1, and is zero-filled
    // before mixer_mix writes into it.
    std::vector<float> mix(int frames) {
        std::vector<float> area(2 * static_cast<size_t>(frames), 0.0f);
        mixer_mix(&play, area.data(), frames);
        return area;
    }
    PlayState play;
    // This member is declared after play, so play already exists when this pointer into its voice
    // array is initialised. The two members must keep that order.
    Voice* voice_table = play.voices;
};

// With a unit step each output frame reads exactly one sample frame, so there is no interpolation
// and gain g scales by g/255. For example, frame 3 left is 32767·128/255, compared exactly as a
// float. The extremes 32767 and -32768 are included.
TEST_F(Mixer, SettledGainsAndUnitStepReproduceFrames) {
    TestSample s({100, -200, 300, 32767, -32768, 7});
    settled(&s.sample, 128, 64);
    const auto area = mix(6);
    for (int k = 0; k < 6; ++k) {
        EXPECT_EQ(area[2 * k], static_cast<float>(s.sample.data[k] * (128 / 255.0))) << k;
        EXPECT_EQ(area[2 * k + 1], static_cast<float>(s.sample.data[k] * (64 / 255.0))) << k;
    }
}

// A quarter-frame step walks between frame 0 (0) and frame 1 (1000) at gain 255, which is a factor
// of 1. The outputs are 1000 times the fractions 0, 0.25, 0.5 and 0.75, and quarters are exact in
// a 31-bit fraction.
TEST_F(Mixer, InterpolatesWithTheThirtyOneBitFraction) {
    TestSample s({0, 1000, 0, 0});
    settled(&s.sample, 255, 255, kOne / 4);
    const auto area = mix(4);
    EXPECT_FLOAT_EQ(area[0], 0.0f);
    EXPECT_FLOAT_EQ(area[2], 250.0f);
    EXPECT_FLOAT_EQ(area[4], 500.0f);
    EXPECT_FLOAT_EQ(area[6], 750.0f);
}

// With levels and ramp targets left as reset, the set gains start a 128-frame ramp. At frame k the
// left level is k/128 of gain 100, so frame 64 gives 10000·64·100/(255·128), about 1960.8. The
// 400-frame loop keeps the sample sounding through the 200 frames mixed.
TEST_F(Mixer, NewNoteRampsInFromZero) {
    TestSample s(std::vector<int16_t>(400, 10000), kLoopForward, 0, 400);
    Voice& v = voice_table[0];
    v.sample = &s.sample;
    v.step = kOne;
    v.direction = kVoiceForward;
    v.gain_left = 100;
    v.gain_right = 50;
    const auto area = mix(200);
    for (int k = 0; k < 128; ++k) {
        EXPECT_NEAR(area[2 * k], 10000.0 * k * 100 / (255.0 * 128), 0.02) << k;
        EXPECT_NEAR(area[2 * k + 1], 10000.0 * k * 50 / (255.0 * 128), 0.02) << k;
    }
    // By frame 150 the ramp is over, and the output equals the settled value exactly.
    EXPECT_EQ(area[2 * 150], static_cast<float>(10000 * (100 / 255.0)));
    EXPECT_EQ(v.level_left, 100 * 256);
    EXPECT_EQ(v.level_right, 50 * 256);
    EXPECT_EQ(v.ramp_remaining, 0);
}

// The ramp counter drops by one per mixed frame, and it keeps counting across calls: 128 − 50 =
// 78, then 78 − 30 = 48. After 50 frames the level is about 50/128 of 128·256, which is 12800.
TEST_F(Mixer, RampContinuesAcrossCallsAndRestartsOnChange) {
    TestSample s(std::vector<int16_t>(1000, 1000), kLoopForward, 0, 1000);
    Voice& v = voice_table[0];
    v.sample = &s.sample;
    v.step = kOne;
    v.direction = kVoiceForward;
    v.gain_left = v.gain_right = 128;
    mix(50);
    EXPECT_EQ(v.ramp_remaining, 78);
    const int32_t level_after_50 = v.level_left;
    EXPECT_NEAR(level_after_50, 50 * 128 * 256 / 128, 2);
    mix(30);  // same gains: the ramp runs on
    EXPECT_EQ(v.ramp_remaining, 48);
    v.gain_left = 0;  // a change: a new ramp of full length from the level reached
    mix(1);
    EXPECT_EQ(v.ramp_remaining, 127);
    EXPECT_EQ(v.ramp_target_left, 0);
    // Once the new ramp has fully run (1 + 127 frames), left reaches its new target 0. Right,
    // whose gain never changed, ends at 128·256.
    mix(127);
    EXPECT_EQ(v.level_left, 0);
    EXPECT_EQ(v.level_right, 128 * 256);
}

// With loop start 4 and length 6, frames 4 to 9 loop, and reaching 10 subtracts 6. From 9 plus
// 12345 units, one step reaches 10 plus 12345, which wraps to 4 plus the same fraction.
TEST_F(Mixer, ForwardLoopWrapsAndKeepsTheFraction) {
    TestSample s({0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, kLoopForward, 4, 6);
    Voice& v = settled(&s.sample, 255, 255);
    v.position = (uint64_t{9} << 32) + 12345;
    mix(1);
    EXPECT_EQ(v.position, (uint64_t{4} << 32) + 12345);
    v.position = uint64_t{3} << 32;
    // Each step adds 3 frames and 7 units, giving 3, 6+7, 9+14, then 12+21. That last one passes
    // the end, and subtracting 6 leaves 6+21.
    v.step = 3 * kOne + 7;
    mix(3);  // 3, 6, 9.x, then 12.x wraps to 6.x
    EXPECT_EQ(v.position, (uint64_t{6} << 32) + 21);
}

// The loop starts at 2 with length 6. From 7, one step hits the end at 8, which reflects the voice
// to just below 8 and turns it backward.
TEST_F(Mixer, PingPongReflectsAndAlternatesDirection) {
    TestSample s({0, 10, 20, 30, 40, 50, 60, 70, 80, 90}, kLoopPingPong, 2, 6);  // loop 2..8
    Voice& v = settled(&s.sample, 255, 255);
    v.position = uint64_t{7} << 32;
    mix(1);
    EXPECT_EQ(v.direction, kVoiceBackward);
    EXPECT_EQ(v.position, (uint64_t{8} << 32) - 1);  // just below the end
    std::vector<int> directions;
    // The first five backward steps stay inside the loop, and the sixth passes the start and turns
    // forward. Six forward records follow, and then the end turns the voice backward again.
    for (int i = 0; i < 14; ++i) {
        mix(1);
        directions.push_back(v.direction);
    }
    const int b = kVoiceBackward, f = kVoiceForward;
    EXPECT_EQ(directions, (std::vector<int>{b, b, b, b, b, f, f, f, f, f, f, b, b, b}));
    // Reaching the start exactly already reflects: from 3, one backward step lands on 2 and the
    // voice turns forward.
    v.position = uint64_t{3} << 32;
    v.direction = kVoiceBackward;
    mix(1);
    EXPECT_EQ(v.direction, kVoiceForward);
    EXPECT_EQ(v.position, (uint64_t{2} << 32) - 1);  // one unit below the start
}

// The first output frame reads frame 1 (2000). The step from 1 to 0 reflects below frame 0, so the
// second output frame interpolates between a zero in front of the data and frame 0.
TEST_F(Mixer, PingPongFromFrameZeroReadsTheZeroInFront) {
    TestSample s({1000, 2000, 3000, 4000}, kLoopPingPong, 0, 4);
    Voice& v = settled(&s.sample, 255, 255);
    v.position = uint64_t{1} << 32;
    v.direction = kVoiceBackward;
    const auto area = mix(3);  // 1, reflect at 0 to -2^-32, then forward
    EXPECT_FLOAT_EQ(area[0], 2000.0f);
    EXPECT_EQ(v.direction, kVoiceForward);
    // Frame -1 (zero) weighs 2^-31, frame 0 the rest.
    EXPECT_NEAR(area[2], 1000.0 * 0x7FFFFFFF / 2147483648.0, 1e-3);
}

// The 3-frame unlooped sample plays frames 0 to 2 (area[4] is frame 2's left). The voice then
// drops its sample, its position returns to 0, and output from frame 3 on stays 0.
TEST_F(Mixer, SampleWithoutLoopEndsTheVoice) {
    TestSample s({5, 5, 5});
    Voice& v = settled(&s.sample, 255, 255);
    const auto area = mix(6);
    EXPECT_EQ(v.sample, nullptr);
    EXPECT_EQ(v.position, 0u);
    EXPECT_FLOAT_EQ(area[4], 5.0f);
    EXPECT_FLOAT_EQ(area[6], 0.0f);
}

// A voice at gain 0 takes a shortcut through whole loop passes; it must end
// each call exactly where a sounding voice ends.
TEST_F(Mixer, SilentVoiceMovesAsASoundingOne) {
    struct Case {
        uint8_t mode;
        uint64_t step;
        uint64_t position;
        int frames;
    };
    const Case cases[] = {
        {kLoopForward, kOne + 12345, uint64_t{1} << 32, 300},        // enters the loop from before it
        {kLoopForward, 7 * kOne + 3, uint64_t{30} << 32, 97},       // several passes per call
        {kLoopForward, 50 * kOne + 1, (uint64_t{59} << 32) + 5, 11},  // steps longer than the loop
        {kLoopNone, kOne / 3, uint64_t{50} << 32, 40},              // runs off the end and stops
        {kLoopPingPong, 3 * kOne + 99, uint64_t{40} << 32, 200},      // ping-pong, segment by segment
        {kLoopForward, kOne, uint64_t{20} << 32, 40},                // lands exactly on the loop end
        {kLoopNone, kOne, uint64_t{20} << 32, 40},                  // lands exactly on the sample's end
    };
    // Every mode uses a 60-frame sample with loop start 20 and length 40, so the loop runs to the
    // sample's end. For kLoopNone only that end matters.
    for (const Case& c : cases) {
        TestSample s(std::vector<int16_t>(60, 1000), c.mode, 20, 40);
        // Gain 1 is the smallest nonzero gain, which keeps this voice off the silent shortcut.
        Voice& sounding = settled(&s.sample, 1, 1, c.step);
        Voice& silent = voice_table[1];
        // Copying the whole voice keeps sample, step and direction equal. Index, gains, ramp
        // targets and levels are then set apart, making the copy entry 1 and silent with no ramp.
        silent = sounding;
        silent.index = 1;
        silent.gain_left = silent.gain_right = silent.ramp_target_left = silent.ramp_target_right = 0;
        silent.level_left = silent.level_right = 0;
        sounding.position = silent.position = c.position;
        // Five calls per case let any difference between the two paths build up across call
        // boundaries.
        for (int call = 0; call < 5; ++call) {
            mix(c.frames);
            EXPECT_EQ(silent.position, sounding.position) << int(c.mode) << " call " << call;
            EXPECT_EQ(silent.direction, sounding.direction) << int(c.mode) << " call " << call;
            EXPECT_EQ(silent.sample, sounding.sample) << int(c.mode) << " call " << call;
        }
    }
}

// Sample{} serves as an empty sample. The voice on it loses its sample in the first call, and the
// whole area stays zero.
TEST_F(Mixer, EmptySampleIsNeverRead) {
    Sample empty{};
    Voice& v = settled(&empty, 255, 255);
    const auto area = mix(4);
    EXPECT_EQ(v.sample, nullptr);
    for (float value : area) EXPECT_EQ(value, 0.0f);
}

// Four stereo frames make eight values. 32767.5 and 1e9 clamp to 32767, and -32768.4 and -1e9
// clamp to -32768. Halves go to the even neighbour (2.5 → 2, 3.5 → 4, -2.5 → -2), and NaN becomes
// 0.
TEST_F(Mixer, ConversionRoundsHalfToEvenAndClamps) {
    const std::vector<float> in = {32767.5f, -32768.4f, 2.5f, 3.5f, -2.5f, 1e9f, -1e9f, NAN};
    std::vector<int16_t> out(in.size());
    mixer_to_pcm16(out.data(), in.data(), 4);
    EXPECT_EQ(out, (std::vector<int16_t>{32767, -32768, 2, 4, -2, 32767, -32768, 0}));
    // These two calls, one with a zero frame count and one with a null destination, are only
    // required to return; out is not checked after them.
    mixer_to_pcm16(out.data(), in.data(), 0);
    mixer_to_pcm16(nullptr, in.data(), 4);
}
}  // namespace
