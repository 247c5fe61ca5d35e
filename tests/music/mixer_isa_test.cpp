// Every instruction-set path of the mixer gives the portable path's bits:
// the same random voices, mixed call after call with gains changing in
// between, on each path the processor has.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "music/mix_span.h"
#include "music/mixer.h"
#include "music/play_state.h"
#include "music/voice.h"
#include "support/mixer_sample.h"

namespace {
constexpr uint64_t kOne = uint64_t{1} << 32;

// Random frames; a forward or ping-pong loop over the last two thirds.
std::unique_ptr<TestSample> random_sample(std::mt19937& rng, uint8_t mode, uint32_t length) {
    std::vector<int16_t> frames(length);
    std::uniform_int_distribution<int> value(-32768, 32767);
    for (int16_t& frame : frames) frame = static_cast<int16_t>(value(rng));
    const uint32_t loop_start = length / 3;
    const uint32_t loop_length = length - loop_start - (mode == kLoopPingPong ? 5 : 0);
    return std::make_unique<TestSample>(frames, mode, loop_start, loop_length);
}

// The widest differences between neighbours, both ways, where a kernel that
// forms the difference in 16 bits or rounds the interpolation would differ.
std::unique_ptr<TestSample> extreme_sample(std::mt19937& rng, uint32_t length) {
    std::vector<int16_t> frames(length);
    for (int16_t& frame : frames) frame = rng() % 2 ? int16_t{32767} : int16_t{-32768};
    return std::make_unique<TestSample>(frames, uint8_t{2}, 0, length);
}

struct MixRun {
    std::vector<float> area;
    std::vector<Voice> voices;
    std::vector<int> sample_of_voice;  // -1: stopped
};

// Steps from very slow to past the widest window, gains and levels that
// start ramps from silence, downward, upward within a binade and across
// one (the case that must add frame by frame). Without sound, the voices
// are only moved on (mixer_advance) through the same calls.
MixRun mix_scenario(MixerIsa isa, unsigned seed, bool sound = true) {
    EXPECT_TRUE(mixer_use_isa(isa));
    std::mt19937 rng(seed);
    std::vector<std::unique_ptr<TestSample>> samples;
    for (uint8_t mode : {kLoopNone, kLoopForward, kLoopPingPong, kLoopForward, kLoopPingPong}) {
        samples.push_back(random_sample(rng, mode, 40 + rng() % 3000));
    }
    samples.push_back(extreme_sample(rng, 40 + rng() % 300));
    auto play = std::make_unique<PlayState>();
    Voice* voice_table = play->voices;
    voice_table_reset(voice_table);
    constexpr double kSteps[] = {0.013, 0.25, 0.999, 1.0, 1.37, 2.5, 4.2857, 4.3, 9.7, 63.0};
    for (int i = 0; i < kVoiceCount; ++i) {
        Voice& v = voice_table[i];
        const Sample& s = samples[rng() % samples.size()]->sample;
        v.sample = const_cast<Sample*>(&s);
        v.step = static_cast<uint64_t>(kSteps[rng() % std::size(kSteps)] * kOne) + rng() % 1000;
        v.direction = s.loop_mode == kLoopPingPong && rng() % 2 ? kVoiceBackward : kVoiceForward;
        const uint64_t whole = s.loop_start + rng() % s.loop_length;
        v.position = (whole << 32) | rng();
        v.gain_left = static_cast<int32_t>(rng() % 129);
        v.gain_right = static_cast<int32_t>(rng() % 129);
        v.level_left = static_cast<int32_t>(rng() % (129 * 256));
        v.level_right = rng() % 4 == 0 ? 0 : static_cast<int32_t>(rng() % (129 * 256));
    }
    MixRun run;
    std::vector<float> area;
    for (int call = 0; call < 40; ++call) {
        const int frames = 1 + static_cast<int>(rng() % 900);
        area.assign(2 * static_cast<size_t>(frames), 0.0f);
        for (size_t i = 0; i < area.size(); ++i) area[i] = static_cast<float>(static_cast<int>(rng() % 2001) - 1000);
        if (sound) {
            mixer_mix(play.get(), area.data(), frames);
        } else {
            mixer_advance(play.get(), frames);
        }
        run.area.insert(run.area.end(), area.begin(), area.end());
        for (Voice& v : play->voices) {
            if (rng() % 3 == 0) v.gain_left = static_cast<int32_t>(rng() % 129);
            if (rng() % 3 == 0) v.gain_right = static_cast<int32_t>(rng() % 129);
        }
    }
    run.voices.assign(voice_table, voice_table + kVoiceCount);
    for (const Voice& v : run.voices) {
        int index = -1;
        for (size_t i = 0; i < samples.size(); ++i) {
            if (v.sample == &samples[i]->sample) index = static_cast<int>(i);
        }
        run.sample_of_voice.push_back(index);
    }
    return run;
}

void expect_same_voices(const MixRun& expected, const MixRun& actual) {
    for (int i = 0; i < kVoiceCount; ++i) {
        const Voice& e = expected.voices[i];
        const Voice& a = actual.voices[i];
        EXPECT_EQ(expected.sample_of_voice[i], actual.sample_of_voice[i]) << i;
        EXPECT_EQ(e.position, a.position) << i;
        EXPECT_EQ(e.direction, a.direction) << i;
        EXPECT_EQ(e.level_left, a.level_left) << i;
        EXPECT_EQ(e.level_right, a.level_right) << i;
        EXPECT_EQ(e.ramp_remaining, a.ramp_remaining) << i;
        EXPECT_EQ(e.ramp_target_left, a.ramp_target_left) << i;
        EXPECT_EQ(e.ramp_target_right, a.ramp_target_right) << i;
        EXPECT_EQ(std::memcmp(&e.ramp_delta_left, &a.ramp_delta_left, sizeof(float)), 0) << i;
        EXPECT_EQ(std::memcmp(&e.ramp_delta_right, &a.ramp_delta_right, sizeof(float)), 0) << i;
    }
}

void expect_same_bits(const MixRun& expected, const MixRun& actual) {
    ASSERT_EQ(expected.area.size(), actual.area.size());
    for (size_t i = 0; i < expected.area.size(); ++i) {
        ASSERT_EQ(std::memcmp(&expected.area[i], &actual.area[i], sizeof(float)), 0)
            << "value " << i << ": " << expected.area[i] << " vs " << actual.area[i];
    }
    expect_same_voices(expected, actual);
}

class MixerIsaPaths : public ::testing::TestWithParam<MixerIsa> {
protected:
    void TearDown() override { mixer_use_isa(mixer_best_isa()); }
};

TEST_P(MixerIsaPaths, GiveThePortableBits) {
    if (static_cast<int>(GetParam()) > static_cast<int>(mixer_best_isa())) GTEST_SKIP() << "not on this processor";
    for (unsigned seed = 1; seed <= 12; ++seed) {
        SCOPED_TRACE(seed);
        const MixRun portable = mix_scenario(MixerIsa::portable, seed);
        const MixRun other = mix_scenario(GetParam(), seed);
        expect_same_bits(portable, other);
        if (HasFatalFailure()) return;
    }
}

// What seeking relies on: moving voices without sound leaves every one
// where mixing leaves it, loops, reflections, ramps and ends included.
TEST_P(MixerIsaPaths, AdvancingMovesTheVoicesAsMixingDoes) {
    if (static_cast<int>(GetParam()) > static_cast<int>(mixer_best_isa())) GTEST_SKIP() << "not on this processor";
    for (unsigned seed = 1; seed <= 12; ++seed) {
        SCOPED_TRACE(seed);
        expect_same_voices(mix_scenario(GetParam(), seed), mix_scenario(GetParam(), seed, false));
        if (HasFailure()) return;
    }
}

TEST_P(MixerIsaPaths, ConvertToThePortableSamples) {
    if (static_cast<int>(GetParam()) > static_cast<int>(mixer_best_isa())) GTEST_SKIP() << "not on this processor";
    std::mt19937 rng(3);
    const std::vector<float> special = {32767.5f, -32768.4f, 2.5f, 3.5f, -2.5f, 1e9f, -1e9f, NAN, -NAN, INFINITY,
                                        -INFINITY, 32766.5f, -32767.5f, 0.5f, -0.5f, -0.0f, 1.5f};
    std::vector<float> source;
    for (int i = 0; i < 1001; ++i) {
        source.push_back(i % 3 ? special[rng() % special.size()]
                               : std::uniform_real_distribution<float>(-40000.0f, 40000.0f)(rng));
    }
    const int32_t frames = static_cast<int32_t>(source.size() / 2);
    std::vector<int16_t> portable(source.size(), 7), other(source.size(), 7);
    mixer_use_isa(MixerIsa::portable);
    mixer_to_pcm16(portable.data(), source.data(), frames);
    mixer_use_isa(GetParam());
    mixer_to_pcm16(other.data(), source.data(), frames);
    EXPECT_EQ(portable, other);
    EXPECT_EQ(other.back(), 7);  // the odd value is not part of any frame
}

INSTANTIATE_TEST_SUITE_P(Mixer, MixerIsaPaths, ::testing::Values(MixerIsa::avx2, MixerIsa::avx512));
}  // namespace

namespace {
// Ramps where the check says "exact" must be: the running sum and the
// single rounding agree at every frame. Ramps upward across a binade can
// differ, and the check must turn those down.
TEST(RampSums, ExactWhereTheCheckSaysSo) {
    std::mt19937 rng(7);
    int accepted = 0, refused_and_differing = 0;
    for (int trial = 0; trial < 20000; ++trial) {
        const int32_t level = static_cast<int32_t>(rng() % (129 * 256)) * (trial % 5 != 0);
        const int32_t gain = static_cast<int32_t>(rng() % 129);
        const double start = level / 65280.0;
        const float delta = static_cast<float>(gain - level / 256) * (1.0f / 255.0f) * (1.0f / 128.0f);
        const int32_t frames = 1 + static_cast<int32_t>(rng() % 128);
        bool differs = false;
        double running = start;
        for (int32_t k = 1; k <= frames; ++k) {
            running += delta;
            differs |= running != start + k * static_cast<double>(delta);
        }
        if (ramp_sums_exact(start, delta, frames)) {
            ++accepted;
            ASSERT_FALSE(differs) << "start " << start << " delta " << delta << " frames " << frames;
        } else {
            refused_and_differing += differs;
        }
    }
    EXPECT_GT(accepted, 15000);
    EXPECT_GT(refused_and_differing, 0);
    EXPECT_TRUE(ramp_sums_exact(0.0, 0.0039f, 128));
    EXPECT_TRUE(ramp_sums_exact(0.5, -0.0039f, 128));
}
}  // namespace
