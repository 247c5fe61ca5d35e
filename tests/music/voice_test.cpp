// Voice control on hand-made channels: pitch, volume, panning, note starts.
#include <gtest/gtest.h>

#include "music/channel.h"
#include "music/play_state.h"
#include "music/rules/exact/exact_rules.h"

namespace {
// Each test gets its own fixture: SetUp resets the shared voice table and points the channel at
// voice 3. It also sets full global, envelope and fadeout levels, centred panning, and a
// 1000-frame sample whose loop runs from 100 to 500.
class VoiceControl : public ::testing::Test {
protected:
    void SetUp() override {
        voice_table_reset(voice_table);
        module.play = &play;
        module.flags = kSongLinearFrequencyTable;
        module.global_volume = 64;
        channel.voice = &voice_table[3];
        channel.volume = 64;
        channel.volume_envelope_value = 64;
        channel.panning_envelope_value = 32;
        channel.fadeout_volume = 65536;
        channel.panning = 128;
        sample.length = 1000;
        sample.loop_start = 100;
        sample.loop_length = 400;
    }
    // Sets only the flags given, so each call asks voice_update for just those parts of the voice.
    void update(uint8_t flags) {
        channel.update_flags = flags;
        voice_update(&channel, &sample, &module, kExactVoice);
    }
    PlayState play;
    // play is declared before this member, so play.voices already exists when the pointer is
    // taken; swapping the two declarations would break that.
    Voice* voice_table = play.voices;
    Module module{};
    Channel channel{};
    Sample sample{};
};

TEST_F(VoiceControl, LinearPitch) {
    channel.period = 4608;
    update(kUpdatePitch);
    // step is the playback rate over 44100 in 32.32 fixed point: 814485521 / 2^32 × 44100 is about
    // 8363 Hz, below the output rate, so the whole part is 0.
    EXPECT_EQ(channel.voice->step >> 32, 0u);
    EXPECT_EQ(channel.voice->step & 0xFFFFFFFFu, 814485521u);
}

TEST_F(VoiceControl, AmigaPitch) {
    // Clearing the linear-table flag switches to the other period table, where 1712 gives 8362 Hz
    // and half that period, 856, gives 16725 Hz.
    module.flags = 0;
    for (auto [p, hz] : {std::pair{1712, 8362u}, std::pair{856, 16725u}}) {
        channel.period = p;
        update(kUpdatePitch);
        // Builds the expected 32.32 step with the whole part of hz/44100 in the high word and the
        // remainder's fraction in the low word.
        const uint64_t expected = ((uint64_t{hz} / 44100) << 32) | (((uint64_t{hz} % 44100) << 32) / 44100);
        EXPECT_EQ(channel.voice->step, expected) << p;
    }
}

TEST_F(VoiceControl, PitchFloorAndZeroPeriod) {
    // 10240 asks for a rate under 100 Hz, so the step is held at the 100 Hz floor.
    channel.period = 7680 + 64 * 40;  // far below 100 Hz
    update(kUpdatePitch);
    EXPECT_EQ(channel.voice->step, ((uint64_t{100} << 32) / 44100));
    const uint64_t before = channel.voice->step;
    // period plus period_offset is 0, so the step keeps its old value and the pitch request is
    // cleared from update_flags.
    channel.period = 20;
    channel.period_offset = -20;
    update(kUpdatePitch);
    EXPECT_EQ(channel.voice->step, before);
    EXPECT_FALSE(channel.update_flags & kUpdatePitch);
}

TEST_F(VoiceControl, VolumeRoundingAndGains) {
    // At full global, envelope and fadeout levels, volume 32 maps to 63.75 and rounds to 64, while
    // 64 maps to 127.5, which rounds half to even.
    channel.volume = 32;
    update(kUpdateVolume);
    EXPECT_EQ(channel.voice->volume, 64);  // 63.75
    channel.volume = 64;
    update(kUpdateVolume | kUpdatePanning);
    EXPECT_EQ(channel.voice->volume, 128);  // 127.5 to even
    // With centred panning, the volume of 128 splits into 63 on the left and 64 on the right.
    EXPECT_EQ(channel.voice->gain_left, 63);
    EXPECT_EQ(channel.voice->gain_right, 64);
}

TEST_F(VoiceControl, PanningEnvelopeDepth) {
    struct Case {
        int panning, envelope, expected;
    };
    // Envelope 32 is neutral, and the swing away from it shrinks as panning nears an edge. 128
    // reaches both 0 and 255, 20 does not move, 100 moves by 24 at envelope 40, 200 moves by 32 at
    // envelope 0, and -40 ends at 0.
    for (const Case& c : {Case{128, 0, 0}, Case{128, 64, 255}, Case{20, 0, 20}, Case{20, 64, 20}, Case{100, 40, 124},
                          Case{200, 0, 200 - 32}, Case{-40, 32, 0}}) {
        channel.panning = c.panning;
        channel.panning_envelope_value = c.envelope;
        update(kUpdatePanning);
        EXPECT_EQ(channel.voice->panning, c.expected) << c.panning << "/" << c.envelope;
    }
}

TEST_F(VoiceControl, NoteStartsAlternateBetweenPartners) {
    std::vector<int> voices;
    // The first start stays on the silent voice 3, and each later start moves to the other voice
    // of the pair 3 and 35. The previous voice is left to fade out with its sample still set.
    for (int i = 0; i < 4; ++i) {
        update(kUpdateTrigger);
        voices.push_back(channel.voice->index);
    }
    EXPECT_EQ(voices, (std::vector<int>{3, 35, 3, 35}));
    EXPECT_EQ(voice_table[3].volume, 0);  // the old note fades out
    EXPECT_EQ(voice_table[3].sample, &sample);
}

TEST_F(VoiceControl, SilentVoiceIsReused) {
    update(kUpdateTrigger);
    // A voice with no sample counts as silent, so the next note start keeps it instead of moving
    // to its partner.
    channel.voice->sample = nullptr;
    update(kUpdateTrigger);
    EXPECT_EQ(channel.voice->index, 3);
}

TEST_F(VoiceControl, StartOffsetWithinAndBeyondTheLoopEnd) {
    // The loop ends at 100 + 400 = 500. Offset 499 starts playback there and is used up, while 500
    // starts at position 0 with left level 0 and forward direction.
    channel.voice->start_offset = 499;
    update(kUpdateTrigger);
    EXPECT_EQ(channel.voice->position, uint64_t{499} << 32);
    EXPECT_EQ(channel.voice->start_offset, 0u);
    channel.voice->start_offset = 500;
    update(kUpdateTrigger);
    EXPECT_EQ(channel.voice->position, 0u);
    EXPECT_EQ(channel.voice->level_left, 0);
    EXPECT_EQ(channel.voice->direction, kVoiceForward);
}

TEST_F(VoiceControl, RewindKeepsTheVoiceSounding) {
    update(kUpdateTrigger | kUpdateVolume);
    Voice* v = channel.voice;
    v->position = uint64_t{700} << 32;
    v->level_left = 1234;
    // Rewind on its own returns the same voice to position 0 and keeps its sample and current
    // levels.
    update(kUpdateRewind);
    EXPECT_EQ(channel.voice, v);
    EXPECT_EQ(v->position, 0u);
    EXPECT_EQ(v->sample, &sample);
    EXPECT_EQ(v->level_left, 1234);  // no ramp
}
}  // namespace
