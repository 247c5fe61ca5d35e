// The tracker profile against the exact one, rule by rule: each case is a
// song from the XM writer that shows where FastTracker 2 played otherwise,
// played in both profiles, with what one channel (or the song) shows tick
// by tick in each. The exact column is the player as it always was.
#include <gtest/gtest.h>

#include <cctype>
#include <functional>
#include <map>
#include <string>

#include "support/replay_harness.h"
#include "support/xm_params.h"

namespace {
// Every linear period in these cases fits 7680 - (n - 1) * 64 for note n: note 1 is 7680, note 49
// is 4608, note 61 is 3840, and a semitone is 64.
constexpr uint8_t kNote49 = 49;  // linear period 4608
constexpr uint8_t kNote61 = 61;  // linear period 3840

using Observe = std::function<int(ReplayHarness&)>;

// Describes one rule where the profiles part. It holds the song edits, where to start observing,
// how many ticks to observe, what to read, and the values expected from each profile, one per
// observed tick.
struct ProfileCase {
    const char* rule;
    std::function<void(TestSong&)> write;
    // Counted from 0: at six ticks a row, a from of 6 makes row 1's first tick the first one read.
    int from;   // the first tick observed (after it has run)
    int count;  // ticks observed
    Observe observe;
    // Both vectors hold count values, index i standing for tick from + i. The test also requires
    // the two vectors to differ.
    std::vector<int> exact;
    std::vector<int> tracker;
};

// Each observer returns one field of the observed channel, or of its voice, as an int, read after
// the tick has run.
int volume(ReplayHarness& h) { return h.channel().volume; }
int period(ReplayHarness& h) { return h.channel().period; }
int panning(ReplayHarness& h) { return h.channel().panning; }
int envelope(ReplayHarness& h) { return h.channel().volume_envelope_value; }
int period_offset(ReplayHarness& h) { return h.channel().period_offset; }
int key_off(ReplayHarness& h) { return h.channel().key_off; }
int volume_offset(ReplayHarness& h) { return h.channel().volume_offset; }
// Which of its two voices the channel plays on: a note start on a sounding
// voice moves it to the other, so every change is a start.
// The (linear) period a voice is given, effects included.
int heard_period(ReplayHarness& h) { return h.channel().period - h.channel().period_offset; }
// Order times 100 plus row, so 100 is order 1's row 0 and 101 is its row 1.
int row(ReplayHarness& h) { return h.m()->order * 100 + h.m()->row; }
// The tables show the two voices as 0 and 32.
int voice_index(ReplayHarness& h) { return h.channel().voice->index; }
int sounding(ReplayHarness& h) { return h.channel().voice->sample != nullptr; }
// Looks at the voice's volume, which is where the tremor and key-off cases show their muting;
// volume() reads the channel's field instead.
int audible(ReplayHarness& h) { return h.channel().voice->volume > 0; }
// The upper 32 bits of the voice's position, the whole frame it has reached. The offset cases read
// 512 for 9x02 and 768 for 9x03, which is 256 frames a step.
int start_frame(ReplayHarness& h) { return static_cast<int>(h.voice().position >> 32); }

// Zero in a field leaves it empty: note 0 is no note and instrument 0 is no instrument, which is
// how the instrument-without-a-note cases use them.
xmw::Cell note(uint8_t n, uint8_t instrument = 0, uint8_t volume = 0, uint8_t effect = 0, uint8_t param = 0) {
    return {n, instrument, volume, effect, param};
}
xmw::Cell effect(uint8_t e, uint8_t param, uint8_t volume = 0) { return {0, 0, volume, e, param}; }
// Wraps extended command x and its argument y into the Exy effect's parameter.
xmw::Cell ext(XmExtendedEffect x, int y) { return effect(kEffectExtended, extended(x, y)); }

// A second instrument, the first's sample at volume 20.
void add_quiet_instrument(TestSong& t) {
    // Copies instrument 1 with its sample's volume set to 20 and appends it as instrument 2. The
    // cases set it against instrument 1's volume, which they read as 48.
    xmw::Instrument quiet = t.instrument();
    quiet.samples[0].volume = 20;
    t.song.instruments.push_back(quiet);
}

// Points are pairs of tick and value; {{0, 64}, {4, 0}} falls 16 a tick, giving the 64, 48, 32 the
// envelope cases show. flags defaults to the envelope on alone, and sustain names a point by its
// index.
void with_volume_envelope(xmw::Instrument& instrument, std::vector<std::pair<uint16_t, uint16_t>> points,
                          uint8_t flags = kEnvelopeOn, uint8_t sustain = 0) {
    instrument.volume.points = std::move(points);
    instrument.volume.flags = flags;
    instrument.volume.sustain = sustain;
}

// A function-local static built once on first call. The test, the parameter range and the name
// generator therefore all index the same table, and its size sets how many tests are instantiated.
const std::vector<ProfileCase>& cases() {
    static const std::vector<ProfileCase> table = {
        // Sample offset.
        {"9xx beyond the sample's end stops the note, and a portamento does not bring it back",
         [](TestSong& t) {
             t.cell(0, 0) = note(kNote49, 1);
             t.cell(1, 0) = note(kNote49, 0, 0, kEffectSampleOffset, 0x04);  // 1024 of 1000 frames
             // After row 1's 1024-frame offset on the 1000-frame sample, the tracker column reads
             // 0 from tick 6 on, and row 2's portamento leaves it there. The exact column keeps
             // sounding.
             t.cell(2, 0) = note(50, 0, 0, kEffectTonePortamento, 0x20);
         },
         5, 8, sounding, {1, 1, 1, 1, 1, 1, 1, 1}, {1, 0, 0, 0, 0, 0, 0, 0}},
        {"a portamento ignores the 9xx beside it, and the next note does not take its offset",
         [](TestSong& t) {
             t.cell(0, 0) = note(kNote49, 1, 0, kEffectSampleOffset, 0x02);
             t.cell(1, 0) = note(kNote49, 0, volume_command(kVolumeTonePortamento, 1), kEffectSampleOffset, 0x03);
             // Row 0's offset of 512 holds through both rows. Row 2's plain note at tick 12 starts
             // at 768 in the exact column, which kept row 1's 9x03, and at 0 in the tracker
             // column.
             t.cell(2, 0) = note(kNote49);
         },
         0, 13, start_frame, {512, 512, 512, 512, 512, 512, 512, 512, 512, 512, 512, 512, 768},
         {512, 512, 512, 512, 512, 512, 512, 512, 512, 512, 512, 512, 0}},
        // Note delay.
        {"a delayed note without an instrument keeps the channel's volume",
         [](TestSong& t) {
             t.cell(0, 0) = note(kNote49, 1, volume_set(20));
             // The delay's tick is observed at index 2. There the exact column takes 48, while the
             // tracker column keeps row 0's 20.
             t.cell(1, 0) = note(kNote61, 0, 0, kEffectExtended, extended(kExtendedNoteDelay, 2));
         },
         6, 6, volume, {20, 20, 48, 48, 48, 48}, {20, 20, 20, 20, 20, 20}},
        {"a delayed key-off only releases on its tick and never restarts the sample",
         [](TestSong& t) {
             t.cell(0, 0) = note(kNote49, 1);
             // Read as voice volume times 100 plus voice index. The exact column's 9632 is volume
             // 96 on voice 32, a restart; the tracker column's 0 is voice 0 silenced on tick 2.
             t.cell(1, 0) = note(kFileNoteKeyOff, 0, 0, kEffectExtended, extended(kExtendedNoteDelay, 2));
         },
         6, 6, [](ReplayHarness& h) { return h.voice().volume * 100 + h.channel().voice->index; },
         {9600, 9600, 9632, 9632, 9632, 9632}, {9600, 9600, 0, 0, 0, 0}},
        {"panning in the volume column beside a delayed key-off is ignored",
         [](TestSong& t) {
             t.cell(0, 0) = note(kNote49, 1);
             // Volume-column panning 2 gives 32 in the exact column, at 16 a step. The tracker
             // column keeps the 100 the channel had.
             t.cell(1, 0) = note(kFileNoteKeyOff, 0, volume_command(kVolumeSetPanning, 2), kEffectExtended,
                                 extended(kExtendedNoteDelay, 2));
         },
         6, 6, panning, {100, 100, 32, 32, 32, 32}, {100, 100, 100, 100, 100, 100}},
        {"ED0 plays the row as if there were no delay",
         [](TestSong& t) {
             t.cell(0, 0) = note(kNote49, 1);
             // Observed on row 1's first two ticks: the tracker column already holds note 61's
             // 3840, while the exact column still holds note 49's 4608.
             t.cell(1, 0) = note(kNote61, 1, 0, kEffectExtended, extended(kExtendedNoteDelay, 0));
         },
         6, 2, period, {4608, 4608}, {3840, 3840}},
        {"a delay at or beyond the speed drops the note, pattern delays not counted",
         [](TestSong& t) {
             t.cell(0, 0) = note(kNote49, 1);
             t.cell(1, 0) = note(kNote61, 1, 0, kEffectExtended, extended(kExtendedNoteDelay, 7));
             // EE1 on channel 1 doubles row 1 to 12 ticks. The exact column plays note 61 on the
             // row's tick 7 (index 7); the tracker column never does, since 7 is not below the
             // speed of 6.
             t.cell(1, 1) = ext(kExtendedPatternDelay, 1);
         },
         6, 12, period, {4608, 4608, 4608, 4608, 4608, 4608, 4608, 3840, 3840, 3840, 3840, 3840},
         {4608, 4608, 4608, 4608, 4608, 4608, 4608, 4608, 4608, 4608, 4608, 4608}},
        {"a delayed note starts again on every repeat of a pattern-delayed row",
         [](TestSong& t) {
             t.cell(0, 0) = note(kNote49, 1);
             t.cell(1, 0) = note(kNote61, 1, 0, kEffectExtended, extended(kExtendedNoteDelay, 2));
             // With the row doubled, the tracker column starts the note again on the repeat's tick
             // 2, index 8, moving back to voice 0. The exact column starts it only once.
             t.cell(1, 1) = ext(kExtendedPatternDelay, 1);
         },
         6, 12, voice_index, {0, 0, 32, 32, 32, 32, 32, 32, 32, 32, 32, 32},
         {0, 0, 32, 32, 32, 32, 32, 32, 0, 0, 0, 0}},
        {"a delayed note's envelope starts on the tick it sounds",
         [](TestSong& t) {
             with_volume_envelope(t.instrument(), {{0, 64}, {4, 0}});
             // The envelope falls 16 a tick. The exact column runs it from tick 0 and restarts it
             // at 64 on the delay's tick 3; the tracker column holds 0 until that tick.
             t.cell(0, 0) = note(kNote49, 1, 0, kEffectExtended, extended(kExtendedNoteDelay, 3));
         },
         0, 6, envelope, {64, 48, 32, 64, 64, 48}, {0, 0, 0, 64, 48, 32}},
        // Key-off.
        {"a key-off beside a volume command fades out instead of falling silent",
         [](TestSong& t) {
             t.instrument().fadeout = 1024;
             t.cell(0, 0) = note(kNote49, 1);
             // With fadeout 1024, the tracker column stays audible over the six ticks read. In the
             // exact column, the key-off beside a volume command is silent from the row's first
             // tick.
             t.cell(1, 0) = note(kFileNoteKeyOff, 0, volume_set(40));
         },
         6, 6, audible, {0, 0, 0, 0, 0, 0}, {1, 1, 1, 1, 1, 1}},
        {"a later volume command makes a released note audible again",
         [](TestSong& t) {
             t.cell(0, 0) = note(kNote49, 1);
             t.cell(1, 0) = note(kFileNoteKeyOff);
             // Row 2's volume 30 lands at index 6, and only the tracker column becomes audible
             // again.
             t.cell(2, 0) = note(0, 0, volume_set(30));
         },
         6, 7, audible, {0, 0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0, 1}},
        {"a key-off beside an instrument number keeps the playing sample's defaults",
         [](TestSong& t) {
             add_quiet_instrument(t);
             t.cell(0, 0) = note(kNote49, 1);
             // Read as channel volume times 1000 plus voice volume. The exact 20000 is channel 20
             // with a silent voice; the tracker 48096 is channel 48 with voice volume 96.
             t.cell(1, 0) = note(kFileNoteKeyOff, 2);
         },
         6, 1, [](ReplayHarness& h) { return h.channel().volume * 1000 + h.voice().volume; }, {20000}, {48096}},
        // Kxx.
        {"Kxx releases the note on tick xx",
         [](TestSong& t) {
             t.cell(0, 0) = note(kNote49, 1);
             // K03: the tracker column sets key_off from the row's tick 3 (index 3), while the
             // exact column has it set from the row's first tick.
             t.cell(1, 0) = effect(kEffectKeyOff, 3);
         },
         6, 6, key_off, {1, 1, 1, 1, 1, 1}, {0, 0, 0, 1, 1, 1}},
        {"K00 releases on tick 0 and ignores the note and instrument in its cell",
         [](TestSong& t) {
             t.cell(0, 0) = note(kNote49, 1);
             // Read as period times 10 plus key_off. 38401 is note 61 released; 46081 is note 49
             // released, with row 1's note ignored.
             t.cell(1, 0) = note(kNote61, 1, 0, kEffectKeyOff, 0);
         },
         6, 1, [](ReplayHarness& h) { return h.channel().period * 10 + h.channel().key_off; }, {38401}, {46081}},
        // Tremor.
        {"the tremor's counter does not move on tick 0",
         [](TestSong& t) {
             t.cell(0, 0) = note(kNote49, 1, 0, kEffectTremor, 0x12);
             // T12 gives two ticks on and three off, so the exact column repeats 1, 1, 0, 0, 0
             // every five ticks. In the tracker column, the row starts at indices 0 and 6 do not
             // advance the count, which stretches the pattern.
             t.cell(1, 0) = effect(kEffectTremor, 0x12);
         },
         0, 12, audible, {1, 1, 0, 0, 0, 1, 1, 0, 0, 0, 1, 1}, {1, 1, 1, 0, 0, 0, 0, 1, 1, 0, 0, 0}},
        {"the tremor's mute holds until a volume command",
         [](TestSong& t) {
             t.cell(0, 0) = note(kNote49, 1, 0, kEffectTremor, 0x12);
             // Row 1 has no tremor, yet the tracker column stays muted until row 2's volume 40 at
             // index 6.
             t.cell(2, 0) = note(0, 0, volume_set(40));
         },
         6, 7, audible, {1, 1, 1, 1, 1, 1, 1}, {0, 0, 0, 0, 0, 0, 1}},
        // Retrigger.
        {"Rxy counts across rows from the note, its first tick included",
         [](TestSong& t) {
             t.cell(0, 0) = note(kNote49, 1, 0, kEffectMultiRetrigger, 0x04);
             // R04 in both rows: the exact column restarts on each row's tick 4 (indices 4 and
             // 10). The tracker column restarts every fourth tick counted from the note, at 3, 7
             // and 11.
             t.cell(1, 0) = effect(kEffectMultiRetrigger, 0x04);
         },
         0, 12, voice_index, {0, 0, 0, 0, 32, 32, 32, 32, 32, 32, 0, 0}, {0, 0, 0, 32, 32, 32, 32, 0, 0, 0, 0, 32}},
        {"Rxy beside a volume command skips its first tick",
         [](TestSong& t) {
             t.cell(0, 0) = note(kNote49, 1, volume_set(40), kEffectMultiRetrigger, 0x04);
             // With volume 40 beside the note, the tracker column's first restart moves to index 4
             // and the next to index 8.
             t.cell(1, 0) = effect(kEffectMultiRetrigger, 0x04);
         },
         0, 12, voice_index, {0, 0, 0, 0, 32, 32, 32, 32, 32, 32, 0, 0}, {0, 0, 0, 0, 32, 32, 32, 32, 0, 0, 0, 0}},
        {"E90 retriggers on tick 0",
         [](TestSong& t) {
             t.cell(0, 0) = note(kNote49, 1);
             // E90 on row 1: only the tracker column restarts on the row's first tick.
             t.cell(1, 0) = ext(kExtendedRetrigger, 0);
         },
         6, 2, voice_index, {0, 0}, {32, 32}},
        {"E9x counts the ticks of each repeat of a pattern-delayed row from 0",
         [](TestSong& t) {
             t.song.speed = 5;
             t.cell(0, 0) = note(kNote49, 1, 0, kEffectExtended, extended(kExtendedRetrigger, 3));
             // Speed 5 with EE1 on channel 1 gives a 10-tick row. E93 restarts at 3, 6 and 9 in
             // the exact column, and at 3, 5 and 8 in the tracker column, whose count begins again
             // at tick 5.
             t.cell(0, 1) = ext(kExtendedPatternDelay, 1);
         },
         // A repetition's first tick is an ordinary tick, and its count of 0 retriggers.
         0, 10, voice_index, {0, 0, 0, 32, 32, 32, 0, 0, 0, 32}, {0, 0, 0, 32, 32, 0, 0, 0, 32, 32}},
        // Fine volume slides.
        {"ECx cuts on every repetition of a pattern-delayed row",
         [](TestSong& t) {
             t.instrument().samples[0].volume = 20;
             t.cell(0, 0) = note(kNote49, 1, 0x74, kEffectExtended, extended(kExtendedNoteCut, 2));
             // Sample volume 20 with EC2, and the row doubled by EE1. Both columns cut at index 2,
             // only the tracker column cuts again at 8, and after each cut the volume climbs 4 a
             // tick.
             t.cell(0, 1) = ext(kExtendedPatternDelay, 1);
         },
         0, 12, volume, {24, 28, 0, 4, 8, 12, 16, 20, 24, 28, 32, 36}, {20, 24, 0, 4, 8, 12, 16, 20, 0, 4, 8, 12}},
        {"EAx and EBx keep memories of their own",
         [](TestSong& t) {
             t.cell(0, 0) = note(kNote49, 1);
             t.cell(1, 0) = ext(kExtendedFineVolumeUp, 4);
             t.cell(2, 0) = ext(kExtendedFineVolumeDown, 2);
             t.cell(3, 0) = ext(kExtendedFineVolumeUp, 0);
             // Only each row's tick 1 is compared. From 48, EA4 gives 52 and EB2 gives 50 in both
             // columns. EA0 then gives 52 and EB0 gives 50 in the exact column, which reuses the
             // last value 2; the tracker column gives 54 and 52, each command reusing its own
             // value.
             t.cell(4, 0) = ext(kExtendedFineVolumeDown, 0);
         },
         6, 19, [](ReplayHarness& h) { return h.m()->tick == 1 ? h.channel().volume : -1; },
         {52, -1, -1, -1, -1, -1, 50, -1, -1, -1, -1, -1, 52, -1, -1, -1, -1, -1, 50},
         {52, -1, -1, -1, -1, -1, 50, -1, -1, -1, -1, -1, 54, -1, -1, -1, -1, -1, 52}},
        // Tone portamento.
        {"a tone portamento that reached its target turns toward higher periods, and clamps from above",
         [](TestSong& t) {
             t.cell(0, 0) = note(kNote49, 1);
             t.cell(1, 0) = note(kNote61, 0, 0, kEffectTonePortamento, 0xFF);  // reaches 3840 from above
             t.cell(2, 0) = effect(kEffectPortamentoDown, 0x01);               // 20 past it
             // 3 with 01 moves 4 a tick. The exact column climbs down from 3860 by 4s to 3840; the
             // tracker column is at 3840 from the first tick after.
             t.cell(3, 0) = effect(kEffectTonePortamento, 0x01);
         },
         18, 6, period, {3860, 3856, 3852, 3848, 3844, 3840}, {3860, 3840, 3840, 3840, 3840, 3840}},
        {"a tone portamento aimed at the period it is at stays put",
         [](TestSong& t) {
             t.cell(0, 0) = note(kNote49, 1);
             t.cell(1, 0) = note(kNote49, 0, 0, kEffectTonePortamento, 0x10);  // aimed where it is
             t.cell(2, 0) = effect(kEffectExtraFinePortamento, 0x1F);          // 15 below it
             // X1F leaves the period 15 below the 4608 aimed at, which is 4593. The exact column's
             // 301 climbs 4 a tick back toward it, while the tracker column stays put.
             t.cell(3, 0) = effect(kEffectTonePortamento, 0x01);
         },
         18, 3, period, {4593, 4597, 4601}, {4593, 4593, 4593}},
        {"the volume column's tone portamento slides from the old note instead of jumping",
         [](TestSong& t) {
             t.cell(0, 0) = note(kNote49, 1);
             // The tracker column slides 64 a tick from 4608, while the exact column is already at
             // 3840 on the row's first tick.
             t.cell(1, 0) = note(kNote61, 0, volume_command(kVolumeTonePortamento, 1));
         },
         6, 3, period, {3840, 3840, 3840}, {4608, 4544, 4480}},
        // Notes out of range.
        {"a note transposed beyond the tracker's range is ignored",
         [](TestSong& t) {
             t.instrument().samples[0].relative_note = 40;
             t.cell(0, 0) = note(kNote49, 1);
             // Note 90 with relative note 40 is 130, so the exact column plays period 7680 - 129 *
             // 64 = -576. The tracker column ignores it and keeps row 0's note 89 at 2048.
             t.cell(1, 0) = note(90, 1);
         },
         6, 1, period, {-576}, {2048}},
        // 16-bit periods.
        {"portamento up stops at period 1",
         [](TestSong& t) { t.cell(0, 0) = note(kNote49, 1, 0, kEffectPortamentoUp, 0xFF); },
         0, 6, period, {4608, 3588, 2568, 1548, 528, 56}, {4608, 3588, 2568, 1548, 528, 1}},
        {"portamento down passes 31999 and wraps around at 65536",
         [](TestSong& t) {
             t.song.speed = 31;
             t.cell(0, 0) = note(1, 1, 0, kEffectPortamentoDown, 0xFF);
             // Speed 31: row 0 makes 30 slides of 0xFF * 4 = 1020, and row 1 makes 30 more from
             // 200's memory. Index 0 is tick 61, so the period is 7680 + 60 * 1020 = 68880, which
             // the tracker column keeps to 16 bits as 3344.
             t.cell(1, 0) = effect(kEffectPortamentoDown, 0x00);
         },
         61, 1, period, {7680 + 60 * 1020}, {(7680 + 60 * 1020) & 0xFFFF}},
        {"portamento up from a wrapped period stops at 31999",
         [](TestSong& t) {
             t.song.speed = 31;
             t.cell(0, 0) = note(1, 1, 0, kEffectPortamentoDown, 0xFF);  // 38280 after the row
             // Row 1's 201 takes 4 from 38280 on its first sliding tick, tick 32: 38276 in the
             // exact column, 31999 in the tracker column.
             t.cell(1, 0) = effect(kEffectPortamentoUp, 0x01);
         },
         32, 1, period, {38276}, {31999}},
        // Tremolo's ramp.
        {"the tremolo's ramp turns with the vibrato's phase",
         [](TestSong& t) {
             t.cell(0, 0) = note(kNote49, 1, volume_set(32), kEffectVibrato, 0x81);  // vibrato ends at -24
             t.cell(1, 0) = ext(kExtendedTremoloWaveform, kWaveformRamp);
             // Observed from row 2's tick 1, where 7 with 8F starts with the ramp waveform E7
             // chose on row 1.
             t.cell(2, 0) = effect(kEffectTremolo, 0x8F);
         },
         13, 5, volume_offset, {0, 15, 30, 32, -32}, {32, 32, 29, 14, -32}},
        // Set envelope position.
        {"Lxx onto a sustain point holds there until release",
         [](TestSong& t) {
             with_volume_envelope(t.instrument(), {{0, 64}, {10, 0}}, kEnvelopeOn | kEnvelopeSustain, 0);
             t.cell(0, 0) = note(kNote49, 1);
             // L00 puts the envelope on its sustain point 0. Without a key-off, the exact column
             // runs down from 64 and the tracker column holds 64.
             t.cell(1, 0) = effect(kEffectSetEnvelopePosition, 0);
         },
         6, 6, envelope, {64, 57, 51, 44, 38, 32}, {64, 64, 64, 64, 64, 64}},
        // Pan law.
        {"square-root pan law",
         [](TestSong& t) { t.cell(0, 0) = note(kNote49, 1); },
         0, 1, [](ReplayHarness& h) { return h.voice().gain_left * 1000 + h.voice().gain_right; }, {58037}, {75060}},
        {"the panning envelope swings by its share of the room left",
         [](TestSong& t) {
             t.instrument().panning.points = {{0, 48}, {10, 48}};
             t.instrument().panning.flags = kEnvelopeOn;
             // A flat panning envelope at 48 on the channel's 100 gives 148 in the exact column
             // and 150 in the tracker column.
             t.cell(0, 0) = note(kNote49, 1);
         },
         0, 1, [](ReplayHarness& h) { return h.voice().panning; }, {148}, {150}},
        // Global volume.
        {"Gxx reaches the channels after its own at once, and those before it on the next tick",
         [](TestSong& t) {
             t.song.channels = 4;
             t.cell(0, 0) = note(kNote49, 1);
             t.cell(0, 2) = note(kNote49, 1);
             // Four channels, with notes on channels 0 and 2 and G20 on channel 1's row 1. In the
             // tracker column, channel 0's part falls from 96 to 48 one tick later, while channel
             // 2's part is 48 on both ticks.
             t.cell(1, 1) = effect(kEffectSetGlobalVolume, 0x20);
         },
         6, 2, [](ReplayHarness& h) { return h.voice(0).volume * 1000 + h.voice(2).volume; }, {96048, 96048},
         {96048, 48048}},
        // Instrument number without a note.
        {"an instrument number without a note keeps the playing instrument's envelope",
         [](TestSong& t) {
             xmw::Instrument enveloped = t.instrument();
             with_volume_envelope(enveloped, {{0, 64}, {4, 0}});
             t.song.instruments.push_back(enveloped);
             t.cell(0, 0) = note(kNote49, 1);
             // Row 1 names the enveloped instrument 2 without a note. The exact column runs that
             // envelope down 16 a tick; the tracker column keeps instrument 1's 64.
             t.cell(1, 0) = note(0, 2);
         },
         6, 6, envelope, {64, 48, 32, 16, 0, 0}, {64, 64, 64, 64, 64, 64}},
        // And the rest.
        {"ticks are whole frames, truncated",
         [](TestSong& t) {
             t.song.bpm = 129;  // 854.65 frames
             // At 44100 Hz a tick lasts 44100 * 5 / (2 * 129) frames. The exact column rounds this
             // to 855; the tracker column truncates it to 854.
             t.cell(0, 0) = note(kNote49, 1);
         },
         0, 1, [](ReplayHarness& h) { return h.m()->frames_per_tick; }, {855}, {854}},
        {"volume-column slides act only after the first tick",
         [](TestSong& t) { t.cell(0, 0) = note(kNote49, 1, volume_command(kVolumeSlideDown, 2)); },
         0, 6, volume, {46, 44, 42, 40, 38, 36}, {48, 46, 44, 42, 40, 38}},
        {"arpeggio counts the row's ticks down",
         [](TestSong& t) { t.cell(0, 0) = note(kNote49, 1, 0, kEffectArpeggio, 0x37); },
         0, 6, period_offset, {0, 192, 448, 0, 192, 448}, {0, 448, 192, 0, 448, 192}},
        {"beyond 16 ticks a row the arpeggio plays the third note",
         [](TestSong& t) {
             t.song.speed = 20;
             // Speed 20 with 037, which is 3 and 7 semitones, or 192 and 448. The exact column
             // keeps its three-tick cycle, while the tracker column departs from it from tick 1
             // on.
             t.cell(0, 0) = note(kNote49, 1, 0, kEffectArpeggio, 0x37);
         },
         1, 7, period_offset, {192, 448, 0, 192, 448, 0, 192}, {448, 448, 448, 0, 0, 448, 192}},
        {"the auto-vibrato's sweep ramps its depth",
         [](TestSong& t) {
             t.instrument().vibrato_type = kAutoVibratoSquare;
             t.instrument().vibrato_depth = 4;
             t.instrument().vibrato_sweep = 3;
             t.cell(0, 0) = note(kNote49, 1);
         },
         0, 6, period_offset, {0, 1, 2, 4, 4, 4}, {1, 2, 3, 4, 4, 4}},
        {"a key-off before the auto-vibrato's sweep ends drops its depth to one sweep step",
         [](TestSong& t) {
             t.instrument().vibrato_type = kAutoVibratoSquare;
             t.instrument().vibrato_depth = 15;
             t.instrument().vibrato_sweep = 5;  // a step of 3 a tick, 12 at the key-off
             t.cell(0, 0) = note(kNote49, 1, 0, kEffectSetSpeedTempo, 4);
             // F04 makes rows of 4 ticks, so the key-off falls at tick 4, index 2. The tracker
             // column drops from 12 to 3 there, while the exact column goes on to 15.
             t.cell(1, 0) = note(kFileNoteKeyOff);
         },
         2, 4, period_offset, {6, 9, 12, 15}, {9, 12, 3, 3}},
        {"finetune in sixteenths of a semitone",
         [](TestSong& t) {
             t.instrument().samples[0].finetune = -1;
             // A semitone is 64, so a sixteenth is 4. Finetune -1 lands one sixteenth lower in the
             // tracker column, at 4612, while the exact column stays at 4608.
             t.cell(0, 0) = note(kNote49, 1);
         },
         0, 1, [](ReplayHarness& h) { return h.channel().note_period; }, {4608}, {4612}},
        {"E5x tunes the note beside it alone, E58 being none",
         [](TestSong& t) {
             t.cell(0, 0) = note(kNote49, 1, 0, kEffectExtended, extended(kExtendedSetFinetune, 4));
             // The tracker column tunes row 0's note to 4640, and row 1's plain note goes back to
             // 4608 at index 6.
             t.cell(1, 0) = note(kNote49, 1);
         },
         0, 7, [](ReplayHarness& h) { return h.channel().note_period; },
         {4608, 4608, 4608, 4608, 4608, 4608, 4606}, {4640, 4640, 4640, 4640, 4640, 4640, 4608}},
        {"the arpeggio keeps the finetune E5x gave its note",
         [](TestSong& t) {
             t.song.flags = 0;
             t.cell(0, 0) = note(kNote49, 1, 0, kEffectExtended, extended(kExtendedSetFinetune, 0));
             t.cell(1, 0) = effect(kEffectArpeggio, 0xCC);
         },
         7, 1, period_offset, {-856}, {-907}},
        {"the Amiga table's clock is 8363 * 1712",
         [](TestSong& t) {
             t.song.flags = 0;
             t.cell(0, 0) = note(kNote49, 1);
         },
         0, 1, [](ReplayHarness& h) { return static_cast<int>(h.voice().step >> 16); }, {12426}, {12428}},
        // Tremor.
        {"the tremor's phase runs on across rows, T00 taking its memory",
         [](TestSong& t) {
             t.cell(0, 0) = note(kNote49, 1, 0, kEffectTremor, 0x11);  // two on, two off
             // T00 on row 1 carries on T11's two on and two off. In the tracker column, the row
             // starts at indices 0 and 6 again do not advance the count.
             t.cell(1, 0) = effect(kEffectTremor, 0x00);
         },
         0, 12, audible, { 1, 1, 0, 0, 1, 1, 0, 0, 1, 1, 0, 0 }, { 1, 1, 1, 0, 0, 1, 1, 1, 0, 0, 1, 1 }},
        // Multi retrigger.
        {"Rxy counts its first tick beside volume 0 or a panning in the volume column",
         [](TestSong& t) {
             t.cell(0, 0) = note(kNote49, 1, 0, kEffectMultiRetrigger, 0x03);
             t.cell(1, 0) = note(0, 0, volume_command(kVolumeSetPanning, 2), kEffectMultiRetrigger, 0x03);
             // Row 1 has panning 2 in the volume column, and row 2 has volume 0. In both rows the
             // tracker column restarts on the row's tick 2 and again on tick 5, counting tick 0;
             // the exact column restarts once a row, on tick 3.
             t.cell(2, 0) = note(0, 0, volume_set(0), kEffectMultiRetrigger, 0x03);
         },
         6, 12, voice_index, { 32, 32, 32, 0, 0, 0, 0, 0, 0, 32, 32, 32 }, { 0, 0, 32, 32, 32, 0, 0, 0, 32, 32, 32, 0 }},
        {"an instrument number starts the multi retrigger's count again, a note alone does not",
         [](TestSong& t) {
             t.cell(0, 0) = note(kNote49, 1, 0, kEffectMultiRetrigger, 0x04);
             t.cell(1, 0) = note(kNote49, 0, 0, kEffectMultiRetrigger, 0x04);
             t.cell(2, 0) = note(0, 1, 0, kEffectMultiRetrigger, 0x04);
         },
         4, 14, voice_index, { 32, 32, 0, 0, 0, 0, 32, 32, 32, 32, 32, 32, 0, 0 }, { 32, 32, 0, 32, 32, 32, 32, 0, 0, 0, 0, 32, 32, 32 }},
        // Tone portamento and glissando.
        {"3xx beside the volume column's portamento: its speed is never read, and the slide runs twice",
         [](TestSong& t) {
             t.cell(0, 0) = note(kNote49, 1);
             // The tracker column slides 128 a tick, twice the volume column's 64, and 3FF's speed
             // goes unused. The exact column is at 3840 from index 1.
             t.cell(1, 0) = note(kNote61, 0, volume_command(kVolumeTonePortamento, 1), kEffectTonePortamento, 0xFF);
         },
         6, 4, period, { 4608, 3840, 3840, 3840 }, { 4608, 4480, 4352, 4224 }},
        {"glissando moves a tone portamento's pitch in semitones, halfway going to the lower note",
         [](TestSong& t) {
             t.cell(0, 0) = note(kNote49, 1, 0, kEffectExtended, extended(kExtendedGlissando, 1));
             // Sliding 8 a tick, 4576 is exactly halfway to note 50's 4544, and the tracker column
             // still plays 4608 there; at 4568 it moves to 4544.
             t.cell(1, 0) = note(kNote61, 0, 0, kEffectTonePortamento, 0x02);  // 8 a tick
         },
         6, 6, heard_period, { 4608, 4600, 4592, 4584, 4576, 4568 }, { 4608, 4608, 4608, 4608, 4608, 4544 }},
        {"a tone portamento aims with the finetune E5x gave the channel's last note",
         [](TestSong& t) {
             t.cell(0, 0) = note(kNote49, 1, 0, kEffectExtended, extended(kExtendedSetFinetune, 0xF));
             t.cell(1, 0) = note(kNote61, 0, 0, kEffectTonePortamento, 0xFF);
         },
         7, 1, period, { 3833 }, { 3784 }},
        // Arpeggio.
        {"arpeggio counts from the note nearest a slid period",
         [](TestSong& t) {
             t.cell(0, 0) = note(kNote49, 1, 0, kEffectPortamentoUp, 0x04);  // 80 up by the row's end
             // Row 0's 104 leaves the period at 4528, 16 from note 50's 4544. The tracker column
             // plays 4544 - 12 * 64 = 3776 on tick 1 and 4528 on tick 2; the exact column plays
             // 4528 and then 4528 - 768 = 3760.
             t.cell(1, 0) = effect(kEffectArpeggio, 0x0C);
         },
         7, 2, heard_period, { 4528, 3760 }, { 3776, 4528 }},
        {"arpeggio goes no higher than the last note, untuned",
         [](TestSong& t) {
             t.instrument().samples[0].finetune = 64;
             // Finetune 64 on note 90. The tracker column's 1600 is 7680 - 95 * 64, note 96 with
             // no finetune; the exact column's 1952 is note 90's 1984 less 32.
             t.cell(0, 0) = note(90, 1, 0, kEffectArpeggio, 0xF0);
         },
         2, 1, heard_period, { 1952 }, { 1600 }},
        // Vibrato.
        {"a vibrato holds its pitch on the next row's first tick, and a row without it brings the period back",
         [](TestSong& t) {
             t.cell(0, 0) = note(kNote49, 1, 0, kEffectVibrato, 0x4F);
             t.cell(1, 0) = effect(kEffectVibrato, 0x00);
             // Row 1's 400 reuses 4F, and row 2 has no effect. At index 1, row 1's first tick, the
             // tracker column holds 4728 where the exact column already reads 4716; both are back
             // at 4608 on row 2's first tick, index 7.
             t.cell(2, 0) = effect(0, 0);
         },
         5, 8, heard_period, { 4728, 4716, 4716, 4692, 4652, 4608, 4564, 4608 }, { 4728, 4728, 4716, 4692, 4652, 4608, 4564, 4608 }},
        {"the volume column's vibrato leaves its pitch when it ends",
         [](TestSong& t) {
             t.cell(0, 0) = note(kNote49, 1, volume_command(kVolumeVibratoSpeed, 4));
             // Volume-column speed 4 on row 0 and depth 15 on row 1. At index 1, row 2's first
             // tick, the exact column is back at 4608 while the tracker column holds 4728.
             t.cell(1, 0) = note(0, 0, volume_command(kVolumeVibrato, 15));
         },
         11, 3, heard_period, { 4728, 4608, 4608 }, { 4728, 4728, 4728 }},
        {"beside the volume column's vibrato, 4xy's own depth wins",
         [](TestSong& t) {
             // At tick 2 the tracker column swings by 4F's depth, 108 from 4608, while the exact
             // column swings by only 12.
             t.cell(0, 0) = note(kNote49, 1, volume_command(kVolumeVibrato, 2), kEffectVibrato, 0x4F);
         },
         2, 1, heard_period, { 4620 }, { 4716 }},
        // Note delay.
        {"a portamento beside a note delay: the note is set on its tick, and the old target is pursued",
         [](TestSong& t) {
             t.cell(0, 0) = note(kNote49, 1);
             t.cell(1, 0) = note(55, 0, volume_command(kVolumeTonePortamento, 1));  // toward 4224, 64 a tick
             // Once the delayed note is set at 3840 on tick 2, the tracker column climbs back 64 a
             // tick toward row 1's old target. The exact column stays at 3840.
             t.cell(2, 0) = note(kNote61, 0, volume_command(kVolumeTonePortamento, 0), kEffectExtended,
                                 extended(kExtendedNoteDelay, 2));
         },
         12, 6, period, { 4224, 4160, 3840, 3840, 3840, 3840 }, { 4288, 4224, 3840, 3904, 3968, 4032 }},
        {"a delayed note restarts the envelopes without an instrument number",
         [](TestSong& t) {
             with_volume_envelope(t.instrument(), {{0, 64}, {4, 0}});
             t.cell(0, 0) = note(kNote49, 1);
             // The envelope already stands at 0 from row 0. Both columns restart it at 64 on the
             // delay's tick 2, and the exact column holds it one tick longer before it falls.
             t.cell(1, 0) = note(kNote49, 0, 0, kEffectExtended, extended(kExtendedNoteDelay, 2));
         },
         6, 6, envelope, { 0, 0, 64, 64, 48, 32 }, { 0, 0, 64, 48, 32, 16 }},
        {"a delayed key-off with a volume envelope only restarts the envelopes",
         [](TestSong& t) {
             with_volume_envelope(t.instrument(), {{0, 64}, {4, 0}});
             t.cell(0, 0) = note(kNote49, 1);
             // Read as envelope times 10 plus key_off. The exact column shows a released note at 0
             // that restarts at 64, no longer released, on tick 2. The tracker column never shows
             // key_off and restarts the envelope on the same tick.
             t.cell(1, 0) = note(kFileNoteKeyOff, 0, 0, kEffectExtended, extended(kExtendedNoteDelay, 2));
         },
         6, 6, [](ReplayHarness& h) { return h.channel().volume_envelope_value * 10 + h.channel().key_off; }, { 1, 1, 640, 640, 480, 320 }, { 0, 0, 640, 480, 320, 160 }},
        {"a volume-column slide on a delayed note's tick is undone by the instrument number beside it",
         [](TestSong& t) {
             t.cell(0, 0) = note(kNote49, 1);
             // On the delay's tick 2, the tracker column goes back up to 48 before sliding on,
             // while the exact column keeps 44.
             t.cell(1, 0) = note(kNote49, 1, volume_command(kVolumeSlideDown, 4), kEffectExtended,
                                 extended(kExtendedNoteDelay, 2));
         },
         6, 6, volume, { 48, 44, 44, 40, 36, 32 }, { 48, 44, 48, 44, 40, 36 }},
        // Instrument numbers.
        {"an instrument number without a note recalls the playing sample's volume, not the named one's",
         [](TestSong& t) {
             add_quiet_instrument(t);
             t.cell(0, 0) = note(kNote49, 1, volume_set(10));
             // Row 0 sets volume 10. The exact column reads 20 from the named instrument 2; the
             // tracker column reads 48 from instrument 1's sample.
             t.cell(1, 0) = note(0, 2);
         },
         6, 1, volume, { 20 }, { 48 }},
        {"K00 keeps the instrument number beside it from later notes, a key-off note does not",
         [](TestSong& t) {
             xmw::Instrument octave_up = t.instrument();
             octave_up.samples[0].relative_note = 12;
             t.song.instruments.push_back(octave_up);
             t.cell(0, 0) = note(kNote49, 1);
             t.cell(1, 0) = note(0, 2, 0, kEffectKeyOff, 0);
             t.cell(2, 0) = note(kNote49);
             t.cell(3, 0) = note(kFileNoteKeyOff, 2);
             // Instrument 2 is an octave up, 3840 for note 49, and rows 2, 3 and 4 are each read
             // once. The exact column plays instrument 2's pitch in rows 2 and 3. The tracker
             // column keeps instrument 1's 4608 until row 3's key-off note names instrument 2.
             t.cell(4, 0) = note(kNote49);
         },
         12, 13, [](ReplayHarness& h) { return h.m()->tick == 1 ? h.channel().period : -1; },
         {3840, -1, -1, -1, -1, -1, 3840, -1, -1, -1, -1, -1, 3840},
         {4608, -1, -1, -1, -1, -1, 4608, -1, -1, -1, -1, -1, 3840}},
        {"K00 beside an instrument number recalls the volume, so a note without an envelope fades",
         [](TestSong& t) {
             t.cell(0, 0) = note(kNote49, 1, volume_set(10));
             // K00 beside instrument 1 after a volume of 10: the exact column is silent on the
             // first tick, while the tracker column is audible.
             t.cell(1, 0) = note(0, 1, 0, kEffectKeyOff, 0);
         },
         6, 1, audible, { 0 }, { 1 }},
        // Notes out of range.
        {"a real note of 119 is beyond the range and not played",
         [](TestSong& t) {
             t.instrument().samples[0].relative_note = 24;
             t.cell(0, 0) = note(kNote49, 1);
             // Note 96 plus 24 is 120, so the exact column plays period 7680 - 119 * 64 = 64. The
             // tracker column keeps row 0's note 73 at 3072.
             t.cell(1, 0) = note(96, 1);
         },
         6, 1, period, { 64 }, { 3072 }},
        {"a note below the period table starts its sample at the channel's period",
         [](TestSong& t) {
             t.instrument().samples[0].relative_note = -2;
             t.cell(0, 0) = note(kNote49, 1);
             // Read as period times 100 plus voice index. The exact -857568 is period -8576 on
             // voice 32; the tracker 473632 is period 4736 on voice 32.
             t.cell(1, 0) = note(1, 1);
         },
         6, 1, [](ReplayHarness& h) { return h.channel().period * 100 + h.channel().voice->index; }, { -857568 }, { 473632 }},
        // Envelopes.
        {"a panning envelope held on its sustain before a key-off stays there",
         [](TestSong& t) {
             t.instrument().panning.points = {{0, 32}, {2, 0}, {4, 64}};
             t.instrument().panning.flags = kEnvelopeOn | kEnvelopeSustain;
             t.instrument().panning.sustain = 1;
             t.cell(0, 0) = note(kNote49, 1);
             // The sustain is on point 1, whose value is 0. After row 1's key-off the exact column
             // moves on to 64, while the tracker column stays at 0.
             t.cell(1, 0) = note(kFileNoteKeyOff);
         },
         6, 4, [](ReplayHarness& h) { return h.channel().panning_envelope_value; }, { 0, 32, 64, 64 }, { 0, 0, 0, 0 }},
        {"Lxx moves the panning envelope only when the volume envelope has its sustain on",
         [](TestSong& t) {
             with_volume_envelope(t.instrument(), {{0, 64}, {20, 64}}, kEnvelopeOn | kEnvelopeSustain, 1);
             t.instrument().panning.points = {{0, 0}, {20, 64}};
             t.instrument().panning.flags = kEnvelopeOn;
             t.cell(0, 0) = note(kNote49, 1);
             t.cell(1, 0) = effect(kEffectSetEnvelopePosition, 10);
         },
         6, 1, [](ReplayHarness& h) { return h.channel().panning_envelope_value; }, { 19 }, { 35 }},
        // Panning.
        {"the volume column's panning slide left of 0 sends the panning hard left after the first tick",
         [](TestSong& t) {
             t.cell(0, 0) = note(kNote49, 1);
             // A slide left with 0: the tracker column goes to 0 from the row's second tick, while
             // the exact column keeps 100.
             t.cell(1, 0) = note(0, 0, volume_command(kVolumePanningSlideLeft, 0));
         },
         6, 3, panning, { 100, 100, 100 }, { 100, 0, 0 }},
        {"E8x does nothing",
         [](TestSong& t) {
             t.cell(0, 0) = note(kNote49, 1);
             // E8F: the exact column pans to 240 at 16 a step, while the tracker column leaves the
             // panning at 100.
             t.cell(1, 0) = ext(kExtendedSetPanning, 15);
         },
         6, 1, panning, { 240 }, { 100 }},
        {"EC0 cuts the note at once",
         [](TestSong& t) {
             t.cell(0, 0) = note(kNote49, 1);
             // EC0 on row 1: the tracker column is at 0 on the row's first tick, while the exact
             // column is still at 48.
             t.cell(1, 0) = ext(kExtendedNoteCut, 0);
         },
         6, 1, volume, { 48 }, { 0 }},
        // Pitch beyond the linear table.
        {"past period 9216 the linear table's conversion wraps: a standstill, then a leap far up",
         [](TestSong& t) {
             t.song.speed = 31;
             // At speed 31, a 2 with 80 from note 1's 7680 adds 512 a tick and passes 9216 after
             // the third slide. The exact column's step then holds at 148; the tracker column's
             // step drops to 0 and leaps at index 10.
             t.cell(0, 0) = note(1, 1, 0, kEffectPortamentoDown, 0x80);  // 512 a tick from 7680
         },
         3, 11, [](ReplayHarness& h) { return static_cast<int>(h.voice().step >> 16); }, { 194, 148, 148, 148, 148, 148, 148, 148, 148, 148, 148 }, { 194, 0, 0, 0, 0, 0, 0, 0, 0, 0, 5050449 }},
        // The song's flow.
        {"the pattern after a pattern loop starts at the loop's row",
         [](TestSong& t) {
             t.song.patterns.push_back(xmw::Pattern{8, {}, xmw::Coding::packed});
             t.song.patterns[0].rows = 4;
             t.song.orders = {0, 1};
             t.song.speed = 1;
             t.cell(1, 0) = ext(kExtendedPatternLoop, 0);
             // Pattern 0 is cut to 4 rows at speed 1, with E60 on row 1 and E61 on row 2. Both
             // columns play rows 0, 1, 2, 1, 2, 3; then the exact column enters order 1 at row 0
             // and the tracker column at row 1, the loop's row.
             t.cell(2, 0) = ext(kExtendedPatternLoop, 1);
         },
         0, 7, row, { 0, 1, 2, 1, 2, 3, 100 }, { 0, 1, 2, 1, 2, 3, 101 }},
        {"EEx repeats the row at the speed the row ends with",
         [](TestSong& t) {
             t.cell(0, 0) = ext(kExtendedPatternDelay, 1);
             // EE1 on row 0 with F02 on channel 1. At speed 2 the doubled row lasts 4 ticks, so
             // the tracker column reaches row 1 at index 4, while the exact column is still on row
             // 0.
             t.cell(0, 1) = effect(kEffectSetSpeedTempo, 2);
         },
         0, 5, row, { 0, 0, 0, 0, 0 }, { 0, 0, 0, 0, 1 }},
        {"X6x adds ticks to each repetition of its row, its channels' together",
         [](TestSong& t) {
             t.song.speed = 2;
             t.cell(0, 0) = effect(kEffectExtraFinePortamento, 0x61);
             // Speed 2 with X61 and X62 on the same row. The exact column moves on a row every 2
             // ticks; the tracker column stays 2 plus 1 plus 2, which is 5 ticks, before row 1.
             t.cell(0, 1) = effect(kEffectExtraFinePortamento, 0x62);
         },
         0, 6, row, { 0, 0, 1, 1, 2, 2 }, { 0, 0, 0, 0, 0, 1 }},
        // Loading.
        {"a pattern's data starts where its header's length says",
         [](TestSong& t) {
             t.song.pattern_header_size = 13;
             // The pattern header is written as 13 bytes long. The tracker column plays the note
             // at 4608, while the exact column reads period 0.
             t.cell(0, 0) = note(kNote49, 1);
         },
         0, 1, period, {0}, {4608}},
    };
    return table;
}

// FastTracker 2's square-root pan law (FT2PanLaw.xm): each side's gain is
// the volume times round(65536 * sqrt(n / 256)), n being the side's share
// of the panning, and the volume column pans in steps of 16 (CF is 8F0).
TEST(TrackerPanLaw, GainsFollowTheSquareRootTable) {
    // Two channels each play a note. Their pannings are then set by the volume column on row 2 and
    // by 8xx on rows 4 and 6, and each is checked on its row's tick 1.
    TestSong t;
    t.cell(0, 0) = note(kNote49, 1);
    t.cell(0, 1) = note(kNote49, 1);
    t.cell(2, 0) = note(0, 0, volume_command(kVolumeSetPanning, 0));
    // Volume-column panning 0 and 15 give 0 and 240, at 16 a step.
    t.cell(2, 1) = note(0, 0, volume_command(kVolumeSetPanning, 15));
    t.cell(4, 0) = effect(kEffectSetPanning, 0x00);
    t.cell(4, 1) = effect(kEffectSetPanning, 0xFF);
    t.cell(6, 0) = effect(kEffectSetPanning, 0x80);
    t.cell(6, 1) = effect(kEffectSetPanning, 0x80);
    ReplayHarness h(t.song, 44100, PlayProfile::tracker);
    ASSERT_TRUE(h.m());
    // The table's entries these pannings use: n = 256, 16, 240, 1, 255, 128.
    const std::map<int, int64_t> table = {{256, 65536}, {16, 16384}, {240, 63455}, {1, 4096},
                                          {255, 65408}, {128, 46341}, {0, 0}};
    // Rounds to nearest: for example, a volume of 96 at share 128 gives (96 * 46341 + 32768) >> 16
    // = 68.
    const auto gain = [&](int volume, int share) {
        return static_cast<int>((volume * table.at(share) + 32768) >> 16);
    };
    struct Expect {
        int row, channel, panning;
    };
    // The left gain takes 256 minus the panning, and the right gain takes the panning itself. So
    // 240 uses shares 16 and 240, 255 uses shares 1 and 255, and 0 uses shares 256 and 0, which is
    // why 0 is in the table.
    for (const Expect& e : {Expect{2, 0, 0}, Expect{2, 1, 240}, Expect{4, 0, 0}, Expect{4, 1, 255},
                            Expect{6, 0, 128}, Expect{6, 1, 128}}) {
        while (h.m()->row != e.row || h.m()->tick != 1) h.tick();
        SCOPED_TRACE(testing::Message() << "row " << e.row << " channel " << e.channel);
        const Voice& v = h.voice(e.channel);
        EXPECT_EQ(v.panning, e.panning);
        EXPECT_EQ(v.gain_left, gain(v.volume, 256 - e.panning));
        EXPECT_EQ(v.gain_right, gain(v.volume, e.panning));
    }
}

// PanMemory.xm: an instrument number and a panning on a channel that has
// played nothing, then notes without an instrument: all play panned as set.
TEST(TrackerPanMemory, NotesKeepThePanningSetBesideALoneInstrumentNumber) {
    TestSong t;
    // An instrument number with panning 15 on a channel that has played nothing, then at row 2 a
    // bare note 61.
    t.cell(0, 0) = note(0, 1, volume_command(kVolumeSetPanning, 15));
    t.cell(2, 0) = note(61);
    t.cell(4, 0) = note(0, 1, volume_command(kVolumeSetPanning, 15));
    t.cell(6, 0) = note(61);
    ReplayHarness h(t.song, 44100, PlayProfile::tracker);
    ASSERT_TRUE(h.m());
    // Rows 2 and 6 are each read on their tick 1; the loop ticks forward until both the row and
    // the tick match.
    for (int row : {2, 6}) {
        while (h.m()->row != row || h.m()->tick != 1) h.tick();
        EXPECT_TRUE(h.voice().sample != nullptr) << "row " << row;
        EXPECT_GT(h.voice().volume, 0) << "row " << row;
        // 240 is panning 15 at 16 a step.
        EXPECT_EQ(h.voice().panning, 240) << "row " << row;
    }
}

// Rules the recordings settled where both profiles agree: they stay as
// they are in the tracker profile.
TEST(TrackerRetrigger, RestartsTheSampleButNeitherTheEnvelopeNorTheRelease) {
    TestSong t;
    // An envelope falling from 64 over 36 ticks, with sustain on point 0 and a fadeout of 256.
    // After the key-off, both fall on every tick unless something restarts them.
    with_volume_envelope(t.instrument(), {{0, 64}, {36, 0}}, kEnvelopeOn | kEnvelopeSustain, 0);
    t.instrument().fadeout = 256;
    t.cell(0, 0) = note(kNote49, 1);
    // Key-off with R02 on row 1, then E92 on row 2, so the sample is started again repeatedly
    // after the release.
    t.cell(1, 0) = note(kFileNoteKeyOff, 0, 0, kEffectMultiRetrigger, 0x02);
    t.cell(2, 0) = ext(kExtendedRetrigger, 2);
    ReplayHarness h(t.song, 44100, PlayProfile::tracker);
    ASSERT_TRUE(h.m());
    // Runs through row 1's first tick, so every tick checked below comes after the key-off.
    h.tick(7);
    int last_envelope = h.channel().volume_envelope_value;
    int last_fadeout = h.channel().fadeout_volume;
    int starts = 0;
    Voice* voice = h.channel().voice;
    for (int i = 0; i < 10; ++i) {
        h.tick();
        // A changed voice pointer marks a start; the first pass compares against the voice from
        // before the loop.
        if (h.channel().voice != voice) ++starts;
        voice = h.channel().voice;
        // A strict fall on every tick shows that the retriggers restart neither the envelope nor
        // the fadeout.
        EXPECT_LT(h.channel().volume_envelope_value, last_envelope) << "tick " << 8 + i;
        EXPECT_LT(h.channel().fadeout_volume, last_fadeout) << "tick " << 8 + i;
        EXPECT_EQ(h.channel().key_off, 1);
        last_envelope = h.channel().volume_envelope_value;
        last_fadeout = h.channel().fadeout_volume;
    }
    // At least 4 starts across ticks 8 to 17 shows that the retriggers did restart the sample.
    EXPECT_GE(starts, 4);
}

TEST(TrackerNoteDelay, WithoutANoteItPlaysTheLastNoteAgain) {
    TestSong t;
    t.cell(0, 0) = note(kNote61, 1, volume_set(20));
    // Row 1 holds only ED3, with no note and no instrument.
    t.cell(1, 0) = ext(kExtendedNoteDelay, 3);
    ReplayHarness h(t.song, 44100, PlayProfile::tracker);
    ASSERT_TRUE(h.m());
    // Nine ticks reach row 1's tick 2; the next tick is the delay's.
    h.tick(9);
    const Voice* before = h.channel().voice;
    h.tick();  // the delay's tick
    EXPECT_NE(h.channel().voice, before);
    // 3840 is row 0's note 61, played again.
    EXPECT_EQ(h.channel().period, 3840);
    EXPECT_EQ(h.channel().volume, 20);  // no instrument number: the volume stays
}

// Uses EXPECT_TRUE and returns an empty vector on a failed load, because ASSERT_TRUE can only be
// used in a function returning void. An empty result cannot equal any case's expected values,
// since every count is at least 1.
std::vector<int> observe(const ProfileCase& c, PlayProfile profile) {
    TestSong t;
    c.write(t);
    ReplayHarness h(t.song, 44100, profile);
    EXPECT_TRUE(h.m());
    if (!h.m()) return {};
    // Runs the unobserved ticks first; each pass below then runs one more, so out[i] is tick from
    // + i.
    h.tick(c.from);
    std::vector<int> out;
    for (int i = 0; i < c.count; ++i) {
        h.tick();
        out.push_back(c.observe(h));
    }
    return out;
}

class TrackerProfile : public ::testing::TestWithParam<size_t> {};

// Both profiles run the same song from scratch, and the traced rule names the case on failure.
TEST_P(TrackerProfile, DiffersFromTheExactProfileAsFastTracker2Did) {
    const ProfileCase& c = cases()[GetParam()];
    SCOPED_TRACE(c.rule);
    EXPECT_EQ(observe(c, PlayProfile::exact), c.exact);
    EXPECT_EQ(observe(c, PlayProfile::tracker), c.tracker);
    // Guards the table: a case whose two columns agree would show nothing about the tracker
    // profile.
    EXPECT_NE(c.exact, c.tracker) << "the case shows no difference";
}

// Creates one test per case index. Each name is the index, an underscore, and at most 60
// characters of the rule, with every character but letters and digits turned into '_'. The index
// keeps names unique when two rules share a start.
INSTANTIATE_TEST_SUITE_P(EveryRule, TrackerProfile, ::testing::Range<size_t>(0, cases().size()),
                         [](const auto& info) {
                             std::string name;
                             for (const char* p = cases()[info.param].rule; *p && name.size() < 60; ++p) {
                                 // The cast to unsigned char keeps isalnum defined for bytes above
                                 // 127.
                                 name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                             }
                             return std::to_string(info.param) + "_" + name;
                         });
}  // namespace
