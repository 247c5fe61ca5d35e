// Tick traces of the effects and the volume column on songs built by the
// XM writer: one channel's fields after each tick.
#include <gtest/gtest.h>

#include "music/modulators.h"
#include "support/replay_harness.h"
#include "support/xm_params.h"

namespace {
// Steps small TestSong songs through ReplayHarness and compares channel, voice and module fields
// with expected per-tick values for pitch and volume effects, the volume column, envelopes, note
// delay and cut, global volume and out-of-range notes; some tests call the modulator functions
// directly on a zeroed Channel or Instrument. trace reads its field after each step, so its first
// value already includes the row tick. The expected numbers assume a new row every six ticks and a
// starting volume of 48, as these songs play.
constexpr uint8_t kNote49 = 49;  // linear period 4608

// Runs count ticks and collects one channel field after each.
template <typename Field>
std::vector<int> trace(ReplayHarness& h, int count, Field field, int channel = 0) {
    std::vector<int> out;
    for (int i = 0; i < count; ++i) out.push_back(field(h.step(channel)));
    return out;
}

auto period_offset = [](const Channel& c) { return c.period_offset; };
auto period = [](const Channel& c) { return c.period; };
auto volume = [](const Channel& c) { return c.volume; };

TEST(ReplayEffects, ArpeggioLinear) {
    TestSong t;
    t.cell(0, 0) = {kNote49, 1, 0, kEffectArpeggio, 0x37};
    // Row 1 repeats the arpeggio, so the cycle restarts at 0 on its row tick, the seventh traced
    // value.
    t.cell(1, 0) = {0, 0, 0, kEffectArpeggio, 0x37};
    ReplayHarness h(t.song);
    // 0x37 means +3 and +7 semitones; at 64 linear period units per semitone that is 192 and 448,
    // cycling 0, 192, 448 by tick.
    EXPECT_EQ(trace(h, 8, period_offset), (std::vector<int>{0, 192, 448, 0, 192, 448, 0, 192}));
}

TEST(ReplayEffects, ArpeggioAmigaUsesNeighbourPeriods) {
    TestSong t(2, 16, false);
    t.cell(0, 0) = {kNote49, 1, 0, kEffectArpeggio, 0x37};
    ReplayHarness h(t.song);
    // File note 49 is 48 in amiga_period's numbering; the arpeggio steps go to 48 + 3 = 51 and 48
    // + 7 = 55.
    const int base = amiga_period(48, 0);
    EXPECT_EQ(h.step().period, base);
    EXPECT_EQ(h.step().period_offset, amiga_period(51, 0) - base);
    EXPECT_EQ(h.step().period_offset, amiga_period(55, 0) - base);
    EXPECT_LT(amiga_period(51, 0) - base, 0);  // a shorter period: higher
}

TEST(ReplayEffects, PortamentoUpStopsAt56DownHasNoLimit) {
    TestSong t;
    t.cell(0, 0) = {kNote49, 1, 0, kEffectPortamentoUp, 0xFF};
    t.cell(0, 1) = {kNote49, 1, 0, kEffectPortamentoDown, 0x10};
    t.cell(1, 1) = {0, 0, 0, kEffectPortamentoDown, 0x00};  // memory
    ReplayHarness h(t.song);
    // Up with 0xFF moves 4 * 255 = 1020 per non-row tick: 4608, 3588, 2568, 1548, 528, and then 56
    // instead of 528 - 1020 = -492.
    EXPECT_EQ(trace(h, 6, period), (std::vector<int>{4608, 3588, 2568, 1548, 528, 56}));
    // Channel 1 went down 4 * 0x10 = 64 on each of row 0's five non-row ticks.
    EXPECT_EQ(h.channel(1).period, 4608 + 5 * 64);
    // Row 1's 00 parameter reuses 0x10, so its tick 1 adds one more 64.
    h.tick(2);
    EXPECT_EQ(h.channel(1).period, 4608 + 6 * 64);
}

TEST(ReplayEffects, TonePortamentoStopsOnTargetWithoutRestart) {
    TestSong t;
    t.cell(0, 0) = {kNote49, 1, 0, 0, 0};
    t.cell(1, 0) = {61, 0, 0, kEffectTonePortamento, 0x23};  // 140 per tick toward 3840
    t.cell(2, 0) = {0, 0, 0, kEffectTonePortamento, 0x00};
    ReplayHarness h(t.song);
    h.tick(6);
    Voice* voice = h.channel().voice;
    // Row 1 steps 140 five times to 3908; on row 2 the next step would pass 3840, so the period
    // stops on the target and stays.
    EXPECT_EQ(trace(h, 12, period),
              (std::vector<int>{4608, 4468, 4328, 4188, 4048, 3908, 3908, 3840, 3840, 3840, 3840, 3840}));
    EXPECT_EQ(h.channel().voice, voice);  // never retriggered
    // The effect-column porta reached note 61's period 3840 but kept row 0's latched note 48,
    // unlike the volume-column form below.
    EXPECT_EQ(h.channel().latched_note, 48);
    EXPECT_EQ(h.channel().note_period, 3840);
}

TEST(ReplayEffects, VolumeColumnPortaLatchesTheNoteAndJumps) {
    TestSong t;
    t.cell(0, 0) = {kNote49, 1, 0, 0, 0};
    t.cell(1, 0) = {61, 0, volume_command(kVolumeTonePortamento, 2), 0, 0};
    ReplayHarness h(t.song);
    h.tick(6);
    Voice* voice = h.channel().voice;
    h.tick();
    EXPECT_EQ(h.channel().latched_note, 60);
    EXPECT_EQ(h.channel().period, 3840);
    // Volume-column speed 2 is kept as 2 * 16 = 32, yet the period has already jumped to the
    // target 3840 on the row tick and the voice is unchanged.
    EXPECT_EQ(h.channel().porta_speed, 32);
    EXPECT_EQ(h.channel().voice, voice);
}

TEST(ReplayModulators, VibratoValues) {
    Channel c{};
    c.vibrato_depth = 15;
    c.waveform_control = kWaveformSquare;
    vibrato_apply(&c);
    // Position 0 lies in the square wave's first half and gives -116 at depth 15.
    EXPECT_EQ(c.period_offset, -116);
    c.vibrato_position = -1;
    vibrato_apply(&c);
    // Position -1 lies in the other half: the same size with opposite sign.
    EXPECT_EQ(c.period_offset, 116);
    c.waveform_control = kWaveformSine;
    c.vibrato_position = 16;
    vibrato_apply(&c);
    // Sine at position 16 reads the table peak vibrato_sine(16) = 256, giving the largest offset
    // at this depth, and the pitch is marked for update.
    EXPECT_EQ(c.period_offset, -120);
    EXPECT_TRUE(c.update_flags & kUpdatePitch);
}

TEST(ReplayModulators, VibratoSineTable) {
    const std::vector<int> expected = {0, 25, 50, 74, 98, 121, 142, 162, 181, 198, 213, 226, 237, 245, 251, 255, 256};
    for (int q = 0; q <= 16; ++q) EXPECT_EQ(vibrato_sine(q), expected[q]) << q;
    // Phases 17 to 31 mirror the first quarter around 16, e.g. 20 equals 12.
    for (int q = 17; q <= 31; ++q) EXPECT_EQ(vibrato_sine(q), vibrato_sine(32 - q)) << q;
    // Negative phases read the same values as the phase 32 higher, e.g. -16 gives 256, so no
    // result here is negative.
    for (int q = -32; q <= -1; ++q) EXPECT_EQ(vibrato_sine(q), vibrato_sine(q + 32)) << q;
}

TEST(ReplayModulators, VibratoPhaseWrapsInEightBits) {
    Channel c{};
    c.vibrato_position = 28;
    c.vibrato_speed = 15;
    vibrato_advance(&c);
    // 28 + 15 = 43 wraps by 64 to -21.
    EXPECT_EQ(c.vibrato_position, 28 + 15 - 64);
}

TEST(ReplayModulators, TremoloCaps) {
    Channel c{};
    c.volume = 60;
    c.tremolo_depth = 15;
    c.waveform_control = kWaveformSquare << 4;  // tremolo
    tremolo_apply(&c);
    // At position 0 the raise is cut to 4, so 60 + 4 reaches 64.
    EXPECT_EQ(c.volume_offset, 4);
    c.tremolo_position = -1;
    tremolo_apply(&c);
    // At position -1 the offset lowers 60 to 60 - 59 = 1.
    EXPECT_EQ(c.volume_offset, -59);
}

TEST(ReplayEffects, TremorCycleAndT00BeforeAnyT) {
    TestSong t;
    t.cell(0, 0) = {kNote49, 1, 0, kEffectTremor, 0x00};
    t.cell(1, 0) = {0, 0, 0, kEffectTremor, 0x00};
    t.cell(0, 1) = {kNote49, 1, 0, kEffectTremor, 0x21};
    t.cell(1, 1) = {0, 0, 0, kEffectTremor, 0x00};  // the counter runs on across rows
    ReplayHarness h(t.song);
    std::vector<int> muted0, muted1;
    for (int i = 0; i < 10; ++i) {
        h.tick();
        // A tick counts as muted when the offset cancels the whole volume.
        muted0.push_back(h.channel(0).volume_offset == -h.channel(0).volume);
        muted1.push_back(h.channel(1).volume_offset == -h.channel(1).volume);
    }
    // T00 with no earlier T parameter mutes channel 0 on every tick of both rows.
    EXPECT_EQ(muted0, std::vector<int>(10, 1));
    // 0x21 gives three sounding ticks then two muted ones; the last four values come from row 1
    // and the cycle carries on unbroken.
    EXPECT_EQ(muted1, (std::vector<int>{0, 0, 0, 1, 1, 0, 0, 0, 1, 1}));
}

TEST(ReplayEffects, AutoVibratoSweep) {
    TestSong t;
    t.instrument().vibrato_type = kAutoVibratoSquare;  // +64 in the first half
    t.instrument().vibrato_depth = 8;
    t.instrument().vibrato_sweep = 4;
    t.cell(0, 0) = {kNote49, 1, 0, 0, 0};
    ReplayHarness h(t.song);
    // With sweep 4 and depth 8 the offset grows by 2 per tick after the note tick and stops at 8.
    EXPECT_EQ(trace(h, 6, period_offset), (std::vector<int>{0, 2, 4, 6, 8, 8}));
}

TEST(ReplayModulators, AutoVibratoWaveforms) {
    Instrument instrument{};
    instrument.autovib_depth = 64;
    auto offset_at = [&](int type, int phase) {
        Channel c{};
        instrument.autovib_type = static_cast<uint8_t>(type);
        c.auto_vibrato_position = phase;
        auto_vibrato_apply(&c, &instrument);
        return c.period_offset;
    };
    EXPECT_EQ(offset_at(kAutoVibratoSine, 64), 64);
    EXPECT_EQ(offset_at(kAutoVibratoSquare, 200), -64);
    // Ramp down starts from 0 at phase 0 and reaches 64 at 128; ramp up goes from 64 at 128 to -64
    // at 129.
    EXPECT_EQ(offset_at(kAutoVibratoRampDown, 0), 0);
    EXPECT_EQ(offset_at(kAutoVibratoRampDown, 128), 64);
    EXPECT_EQ(offset_at(kAutoVibratoRampUp, 128), 64);
    EXPECT_EQ(offset_at(kAutoVibratoRampUp, 129), -64);
    EXPECT_EQ(offset_at(7, 64), 0);  // no such waveform: no vibrato
}

TEST(ReplayEffects, VolumeColumnSlides) {
    TestSong t;
    t.cell(0, 0) = {kNote49, 1, volume_command(kVolumeSlideDown, 2), 0, 0};  // every tick, the first included
    t.cell(0, 1) = {kNote49, 1, volume_command(kVolumeFineSlideDown, 2), 0, 0};  // the first tick only
    ReplayHarness h(t.song);
    // From 48, the volume-column slide also acts on the row tick, so the first value is already
    // 46.
    EXPECT_EQ(trace(h, 6, volume), (std::vector<int>{46, 44, 42, 40, 38, 36}));
    // The fine slide ran on the row tick only: 48 - 2 = 46 after six ticks.
    EXPECT_EQ(h.channel(1).volume, 46);
}

TEST(ReplayEffects, SampleOffsetWithinAndBeyondTheLoopEnd) {
    TestSong t;
    t.cell(0, 0) = {kNote49, 1, 0, kEffectSampleOffset, 0x02};
    t.cell(1, 0) = {kNote49, 0, 0, kEffectSampleOffset, 0x04};
    ReplayHarness h(t.song);
    h.tick();
    // The integer frame is in the upper 32 bits; 0x02 * 256 = 512 frames.
    EXPECT_EQ(h.voice().position >> 32, 512u);
    h.tick(5);
    Voice* voice = h.channel().voice;
    // Set to 300 so that row 1's reset to 0 is visible.
    voice->position = uint64_t{300} << 32;
    h.tick();
    EXPECT_EQ(h.channel().voice, voice);  // no note start
    // Row 1 has a note but no instrument and its offset lies past the loop end, so the same voice
    // is rewound to 0.
    EXPECT_EQ(voice->position, 0u);
    EXPECT_NE(voice->sample, nullptr);  // rewound, still sounding
}

TEST(ReplayEffects, SetVolumeAboveSixtyFourThenSlides) {
    TestSong t;
    t.cell(0, 0) = {kNote49, 1, 0, kEffectSetVolume, 0x80};
    t.cell(0, 1) = {kNote49, 1, 0, kEffectSetVolume, 0x80};
    t.cell(1, 0) = {0, 0, 0, kEffectVolumeSlide, 0x10};
    t.cell(1, 1) = {0, 0, 0, kEffectVolumeSlide, 0x01};
    ReplayHarness h(t.song);
    h.tick();
    EXPECT_EQ(h.channel(0).volume, 128);
    // These seven ticks end on row 1's tick 1, its only slide tick so far: up clamps 128 to 64,
    // down takes one step to 127.
    h.tick(7);
    EXPECT_EQ(h.channel(0).volume, 64);
    EXPECT_EQ(h.channel(1).volume, 127);
}

TEST(ReplayEffects, TremoloChangeCarriesIntoTheNextRow) {
    TestSong t;
    t.cell(0, 0) = {kNote49, 1, 0, kEffectTremolo, 0x48};
    ReplayHarness h(t.song);
    h.tick(6);
    const int last_offset = h.channel().volume_offset;
    ASSERT_NE(last_offset, 0);
    h.tick();
    // The last tremolo offset of row 0 becomes part of the stored volume once row 1 starts.
    EXPECT_EQ(h.channel().volume, 48 + last_offset);
}

TEST(ReplayEffects, MultiRetrigger) {
    TestSong t;
    t.cell(0, 0) = {kNote49, 1, 0, kEffectMultiRetrigger, 0x02};  // code 0: volume unchanged
    t.cell(0, 1) = {kNote49, 1, 0, kEffectMultiRetrigger, 0x80};  // interval 0: nothing
    t.cell(1, 0) = {0, 0, 0, kEffectMultiRetrigger, 0xA3};        // +2 on tick 3 (tick 0 is the row)
    ReplayHarness h(t.song);
    std::vector<int> starts;
    Voice* last = nullptr;
    for (int i = 0; i < 6; ++i) {
        h.tick();
        starts.push_back(h.channel(0).voice != last);
        last = h.channel(0).voice;
        EXPECT_EQ(h.channel(0).volume, 48);
    }
    // Interval 2 starts the note on ticks 0, 2 and 4 and leaves the volume at 48.
    EXPECT_EQ(starts, (std::vector<int>{1, 0, 1, 0, 1, 0}));
    EXPECT_EQ(h.channel(1).voice->index, 1);
    h.tick(6);
    // Row 1's 0xA3 retriggers on its tick 3 with +2, taking 48 to 50.
    EXPECT_EQ(h.channel(0).volume, 50);
}

TEST(ReplayEffects, KeyOffWithoutEnvelopeSilencesAtOnce) {
    TestSong t;
    t.cell(0, 0) = {kNote49, 1, 0, 0, 0};
    t.cell(1, 0) = {kFileNoteKeyOff, 0, 0, 0, 0};
    t.cell(0, 1) = {kNote49, 1, 0, 0, 0};
    t.cell(1, 1) = {0, 0, 0, kEffectKeyOff, 0x00};
    ReplayHarness h(t.song);
    h.tick(6);
    EXPECT_GT(h.voice(0).volume, 0);
    h.tick();
    EXPECT_EQ(h.channel(0).key_off, 1);
    // Both the key-off note and the key-off effect silence the voice on row 1's tick 0, since the
    // instrument has no volume envelope.
    EXPECT_EQ(h.voice(0).volume, 0);
    EXPECT_EQ(h.voice(1).volume, 0);
}

TEST(ReplayEffects, SustainHoldsUntilKeyOffThenFadeoutRuns) {
    TestSong t;
    xmw::Envelope& e = t.instrument().volume;
    e.points = {{0, 64}, {2, 32}, {4, 0}};
    e.flags = kEnvelopeOn | kEnvelopeSustain;
    e.sustain = 1;
    t.instrument().fadeout = 1000;
    t.cell(0, 0) = {kNote49, 1, 0, 0, 0};
    t.cell(2, 0) = {kFileNoteKeyOff, 0, 0, 0, 0};
    ReplayHarness h(t.song);
    auto value = [](const Channel& c) { return c.volume_envelope_value; };
    // The value goes 64, 48, 32 from point (0,64) to (2,32), then holds at sustain point 1 until
    // the key-off on row 2.
    EXPECT_EQ(trace(h, 12, value), (std::vector<int>{64, 48, 32, 32, 32, 32, 32, 32, 32, 32, 32, 32}));
    EXPECT_EQ(h.channel().fadeout_volume, 65536);
    // After key-off the envelope moves on toward (4,0), and fadeout takes 2 * 1000 = 2000 on each
    // of these four ticks.
    EXPECT_EQ(trace(h, 4, value), (std::vector<int>{32, 16, 0, 0}));
    EXPECT_EQ(h.channel().fadeout_volume, 65536 - 4 * 2000);
    EXPECT_EQ(h.channel().volume_envelope_finished, 1);
}

TEST(ReplayEffects, EnvelopeLoopWinsOverSustain) {
    TestSong t;
    xmw::Envelope& e = t.instrument().volume;
    e.points = {{0, 0}, {2, 64}};
    e.flags = kEnvelopeOn | kEnvelopeSustain | kEnvelopeLoop;
    e.sustain = 1;
    e.loop_start = 0;
    e.loop_end = 1;
    t.cell(0, 0) = {kNote49, 1, 0, 0, 0};
    ReplayHarness h(t.song);
    auto value = [](const Channel& c) { return c.volume_envelope_value; };
    // The loop from point 0 to point 1 jumps back when position 2 is reached, so 64 never appears
    // and the sustain point is not held.
    EXPECT_EQ(trace(h, 7, value), (std::vector<int>{0, 32, 0, 32, 0, 32, 0}));
}

TEST(ReplayEffects, EqualPointTicksHoldTheFirstValue) {
    TestSong t;
    xmw::Envelope& e = t.instrument().volume;
    e.points = {{0, 40}, {0, 10}, {5, 64}};
    e.flags = kEnvelopeOn;
    t.cell(0, 0) = {kNote49, 1, 0, 0, 0};
    ReplayHarness h(t.song);
    auto value = [](const Channel& c) { return c.volume_envelope_value; };
    // Two points at tick 0 hold the first value, 40, instead of moving toward 64, and the envelope
    // does not finish.
    EXPECT_EQ(trace(h, 5, value), (std::vector<int>{40, 40, 40, 40, 40}));
    EXPECT_EQ(h.channel().volume_envelope_finished, 0);
}

TEST(ReplayEffects, DecreasingPointTicksStayInRange) {
    TestSong t;
    xmw::Envelope& e = t.instrument().volume;
    e.points = {{10, 0}, {5, 64}, {20, 0}};
    e.flags = kEnvelopeOn;
    t.cell(0, 0) = {kNote49, 1, 0, 0, 0};
    ReplayHarness h(t.song);
    for (int i = 0; i < 2000; ++i) {
        h.tick();
        ASSERT_GE(h.channel().volume_envelope_value, 0);
        ASSERT_LE(h.channel().volume_envelope_value, 64);
    }
}

TEST(ReplayEffects, SetEnvelopePosition) {
    TestSong t;
    xmw::Envelope& e = t.instrument().volume;
    e.points = {{0, 64}, {4, 32}, {8, 0}};
    e.flags = kEnvelopeOn;
    t.cell(0, 0) = {kNote49, 1, 0, kEffectSetEnvelopePosition, 6};
    t.cell(1, 0) = {0, 0, 0, kEffectSetEnvelopePosition, 200};
    ReplayHarness h(t.song);
    h.tick();
    EXPECT_EQ(h.channel().volume_envelope_position, 6);
    EXPECT_EQ(h.channel().volume_envelope_point, 2);
    // Position 6 lies between (4,32) and (8,0): 32 - (6 - 4) * 8 = 16.
    EXPECT_EQ(h.channel().volume_envelope_value, 16);
    h.tick();
    EXPECT_EQ(h.channel().volume_envelope_value, 8);  // the new position takes effect from the next tick
    h.tick(5);
    // Five ticks on, the position has passed the last point (8,0), so the value stays 0 and the
    // envelope is finished.
    EXPECT_EQ(h.channel().volume_envelope_value, 0);
    EXPECT_EQ(h.channel().volume_envelope_finished, 1);
}

TEST(ReplayEffects, NoteDelayAndCut) {
    TestSong t;
    t.cell(0, 0) = {kNote49, 1, 0, kEffectExtended, extended(kExtendedNoteDelay, 2)};
    t.cell(0, 1) = {kNote49, 1, 0, kEffectExtended, extended(kExtendedNoteDelay, 0)};  // ED0 never starts
    t.cell(1, 0) = {0, 0, 0, kEffectExtended, extended(kExtendedNoteCut, 3)};
    ReplayHarness h(t.song);
    std::vector<int> sounding;
    for (int i = 0; i < 3; ++i) {
        h.tick();
        sounding.push_back(h.voice(0).sample != nullptr);
    }
    // ED2 keeps the voice silent on ticks 0 and 1 and starts it on tick 2.
    EXPECT_EQ(sounding, (std::vector<int>{0, 0, 1}));
    EXPECT_EQ(h.voice(1).sample, nullptr);
    h.tick(3);
    // EC3 on row 1 zeroes the volume from its tick 3.
    EXPECT_EQ(trace(h, 6, volume), (std::vector<int>{48, 48, 48, 0, 0, 0}));
}

TEST(ReplayEffects, NoteCutZeroNeverCuts) {
    TestSong t;
    t.cell(0, 0) = {kNote49, 1, 0, 0, 0};
    t.cell(1, 0) = {0, 0, 0, kEffectExtended, extended(kExtendedNoteCut, 0)};
    ReplayHarness h(t.song);
    h.tick(12);
    EXPECT_EQ(h.channel().volume, 48);
}

TEST(ReplayEffects, GlobalVolumeSetAndSlide) {
    TestSong t;
    t.cell(0, 0) = {kNote49, 1, 0, kEffectSetGlobalVolume, 0x50};
    t.cell(1, 1) = {0, 0, 0, kEffectGlobalVolumeSlide, 0x03};
    t.cell(2, 1) = {0, 0, 0, kEffectGlobalVolumeSlide, 0x00};  // memory
    ReplayHarness h(t.song);
    h.tick();
    // 0x50 = 80 is capped at 64.
    EXPECT_EQ(h.m()->global_volume, 64);
    h.tick(11);
    // Eleven ticks end row 1, whose five non-row ticks each take 3: 64 - 15.
    EXPECT_EQ(h.m()->global_volume, 64 - 5 * 3);
    h.tick(6);
    // Row 2's 00 reuses 3 from memory for five more ticks.
    EXPECT_EQ(h.m()->global_volume, 64 - 10 * 3);
}

TEST(ReplayEffects, NotesOutsideTheFormatAreIgnored) {
    TestSong t;
    t.cell(0, 0) = {120, 1, 0, 0, 0};
    ReplayHarness h(t.song);
    h.tick(3);
    // Note 120 starts no voice and leaves latched_note at 0.
    EXPECT_EQ(h.voice(0).sample, nullptr);
    EXPECT_EQ(h.channel().latched_note, 0);
}
}  // namespace
