// The Scream Tracker 3 rules, behaviour by behaviour, on songs from the
// test-side S3M writer: each row of the table a song, the ticks it runs
// and what the channel (or song) holds after them.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "music/block_fill.h"
#include "music/play_state.h"
#include "music/replay.h"
#include "music/rules/st3/st3_rules.h"
#include "s3m_writer.h"
#include "support/xm_load.h"

namespace {
// Every song built here has two channels, but the checks read only channel 0. Channel 1 matters
// only through state the whole song shares, such as the row delay.
constexpr int kChannels = 2;

// Holds the cells of one case's pattern, given row by row from row 0. Rows past the end of either
// vector keep whatever the pattern was created with.
struct Rows {
    // cells of channel 0 (and 1) from row 0 on
    std::vector<s3mw::Cell> first;
    // Defaults to empty, so a case written with one braced list puts nothing on channel 1. The
    // row-delay and S6x cases use this second list to put a command on channel 1's row 0.
    std::vector<s3mw::Cell> second = {};
};

// Builds a one-pattern song with the case's header flags and two instruments, then copies the
// case's cells into pattern 0. Instrument 1 is the long looped sample most cases play; instrument
// 2 is the short unlooped one.
s3mw::Song song_of(const Rows& rows, uint16_t flags) {
    s3mw::Song song;
    song.channels = kChannels;
    song.flags = flags;
    song.patterns.resize(1);
    s3mw::Instrument sample;
    sample.frames.assign(4096, 0);
    // A square wave with a period of 32 frames: 16 frames at 100, then 16 at -100.
    for (size_t i = 0; i < sample.frames.size(); ++i) sample.frames[i] = (i % 32) < 16 ? 100 : -100;
    sample.loop = true;
    // The loop spans 1024 to 4096, which is 3072 frames, the figure the wrapping-offset case
    // divides by. O20 asks for 0x20 * 256 = 8192 frames, and 1024 + (8192 - 1024) % 3072 = 2048.
    sample.loop_start = 1024;
    sample.loop_end = 4096;
    sample.volume = 64;
    song.instruments.push_back(sample);
    s3mw::Instrument short_one;
    // Only 300 frames and no loop, so the O02 case's offset of 0x02 * 256 = 512 frames lies past
    // its end.
    short_one.frames.assign(300, 50);
    short_one.volume = 40;
    // Twice 8363, which halves C-4's period from 1712 to 856 in the second case.
    short_one.c4speed = 16726;
    song.instruments.push_back(short_one);
    // Each cell lands in pattern 0 at its row and channel; the row index is cast to int for at().
    for (size_t r = 0; r < rows.first.size(); ++r) song.patterns[0].at(static_cast<int>(r), 0, kChannels) = rows.first[r];
    for (size_t r = 0; r < rows.second.size(); ++r) song.patterns[0].at(static_cast<int>(r), 1, kChannels) = rows.second[r];
    return song;
}

// One behaviour: the cells to play, how many ticks to run, and a check on the module and channel 0
// once those ticks have run.
struct RuleCase {
    const char* name;
    Rows rows;
    int ticks;
    std::function<void(const Module&, const Channel&)> check;
    // Written into the song's header flags. The fast-slide cases pass 0x40, the Amiga-limit case
    // passes 0x10, and every other case leaves it at 0.
    uint16_t flags = 0;
};

// Octave 4, semitone 0 in the writer's note encoding. With instrument 1 at 8363 Hz it gives period
// 1712.
constexpr uint8_t kC4 = s3mw::note(4, 0);
// An empty cell, used to leave rows 0 and 1 blank so the SB1 case's command sits on row 2.
const s3mw::Cell kNone{};

// The third field is the cell's volume. play leaves it at -1, and the note then starts at the
// instrument's 64, as the D04 case's 64 - 5 * 4 shows. Cases that need another starting volume
// spell the cell out with that volume.
s3mw::Cell play(uint8_t note, uint8_t instrument = 1, char command = 0, uint8_t info = 0) {
    return {note, instrument, -1, command, info};
}
// A command alone: note 255, instrument 0 and volume -1, so the row carries only its command.
s3mw::Cell fx(char command, uint8_t info) { return {255, 0, -1, command, info}; }

// Each case starts from a freshly loaded song at speed 6, tempo 125 and global volume 64, as the
// A00, T20 and V41 cases expect. Six ticks run row 0 and a seventh starts row 1. For example, D00
// over 12 ticks slides 2 on five ticks of each row, ending at 64 - 20.
const RuleCase kCases[] = {
    // Frequencies from the C-4 speed.
    {"C-4 at 8363 Hz is period 1712", {{play(kC4)}}, 1, [](const Module&, const Channel& c) { EXPECT_EQ(c.period, 1712); }},
    {"C-4 at twice the speed is half the period", {{play(kC4, 2)}}, 1,
     [](const Module&, const Channel& c) { EXPECT_EQ(c.period, 856); }},
    // The table's period is shifted by the octave before it is scaled, so
    // higher octaves lose its low bits: C-5 is 16 * (1712 >> 5), not 856.
    {"C-5 is C-4's table entry shifted once more", {{play(s3mw::note(5, 0))}}, 1,
     [](const Module&, const Channel& c) { EXPECT_EQ(c.period, 848); }},
    // Speed and tempo.
    {"Axx sets the speed", {{fx('A', 3)}}, 1, [](const Module& m, const Channel&) { EXPECT_EQ(m.speed, 3); }},
    {"A00 changes nothing", {{fx('A', 0)}}, 1, [](const Module& m, const Channel&) { EXPECT_EQ(m.speed, 6); }},
    {"Txx sets the tempo", {{fx('T', 0x50)}}, 1, [](const Module& m, const Channel&) { EXPECT_EQ(m.bpm, 0x50); }},
    {"a tempo below 33 changes nothing", {{fx('T', 0x20)}}, 1, [](const Module& m, const Channel&) { EXPECT_EQ(m.bpm, 125); }},
    // Volume slides.
    {"D04 slides down on the ticks after the first", {{play(kC4, 1, 'D', 0x04)}}, 6,
     [](const Module&, const Channel& c) { EXPECT_EQ(c.volume, 64 - 5 * 4); }},
    {"D04 with fast slides slides on every tick", {{play(kC4, 1, 'D', 0x04)}}, 6,
     [](const Module&, const Channel& c) { EXPECT_EQ(c.volume, 64 - 6 * 4); }, 0x40},
    {"D40 slides up, kept at 64", {{{kC4, 1, 20, 'D', 0x40}}}, 6,
     [](const Module&, const Channel& c) { EXPECT_EQ(c.volume, 40); }},
    {"DF3 is a fine slide down on the first tick", {{play(kC4, 1, 'D', 0xF3)}}, 6,
     [](const Module&, const Channel& c) { EXPECT_EQ(c.volume, 61); }},
    {"D3F is a fine slide up", {{{kC4, 1, 10, 'D', 0x3F}}}, 6, [](const Module&, const Channel& c) { EXPECT_EQ(c.volume, 13); }},
    {"DF0 slides up by 15", {{{kC4, 1, 0, 'D', 0xF0}}}, 3, [](const Module&, const Channel& c) { EXPECT_EQ(c.volume, 30); }},
    {"D00 takes the last parameter", {{play(kC4, 1, 'D', 0x02), fx('D', 0)}}, 12,
     [](const Module&, const Channel& c) { EXPECT_EQ(c.volume, 64 - 20); }},
    {"K and L play no fine slides", {{play(kC4, 1, 'K', 0xF4)}}, 6,
     [](const Module&, const Channel& c) { EXPECT_EQ(c.volume, 64); }},
    {"K and L do not slide on the first tick even fast", {{play(kC4, 1, 'K', 0x04)}}, 1,
     [](const Module&, const Channel& c) { EXPECT_EQ(c.volume, 64); }, 0x40},
    // Pitch slides.
    {"E10 slides down 64 a tick", {{play(kC4, 1, 'E', 0x10)}}, 6,
     [](const Module&, const Channel& c) { EXPECT_EQ(c.period, 1712 + 5 * 64); }},
    {"F10 slides up", {{play(kC4, 1, 'F', 0x10)}}, 6, [](const Module&, const Channel& c) { EXPECT_EQ(c.period, 1712 - 5 * 64); }},
    {"EF2 is a fine slide of 8", {{play(kC4, 1, 'E', 0xF2)}}, 6,
     [](const Module&, const Channel& c) { EXPECT_EQ(c.period, 1712 + 8); }},
    {"FE2 is an extra fine slide of 2", {{play(kC4, 1, 'F', 0xE2)}}, 6,
     [](const Module&, const Channel& c) { EXPECT_EQ(c.period, 1712 - 2); }},
    {"E00 shares D's memory", {{play(kC4, 1, 'D', 0x01), fx('E', 0)}}, 12,
     [](const Module&, const Channel& c) { EXPECT_EQ(c.period, 1712 + 5 * 4); }},
    {"Amiga limits stop slides at the Amiga's highest note", {{play(kC4, 1, 'F', 0xDF)}}, 6,
     [](const Module&, const Channel& c) { EXPECT_EQ(c.period, 452); }, 0x10},
    {"sliding to period 0 ends the note", {{play(kC4, 1, 'F', 0xDF)}}, 6,
     [](const Module&, const Channel& c) {
         // Without the 0x10 flag, the FDF that stops at 452 in the case above runs on. At 0xDF * 4
         // = 892 a tick (the scale E10's 64 shows), 1712 drops to 820 on the second tick, and the
         // period is 0 by the sixth.
         EXPECT_EQ(c.period, 0);
         // The note is marked ended, not merely left at period 0; the cut and offset cases read
         // the same field.
         EXPECT_EQ(c.st3_note_on, 0);
     }},
    {"Gxx slides to the note and stays", {{play(kC4), play(s3mw::note(4, 2), 0, 'G', 0x20)}}, 12,
     [](const Module&, const Channel& c) { EXPECT_EQ(c.period, 16 * (1524 >> 4)); }},
    {"G00 keeps its own speed", {{play(kC4), play(s3mw::note(4, 2), 0, 'G', 0x01), fx('G', 0)}}, 18,
     [](const Module&, const Channel& c) { EXPECT_EQ(c.period, 1712 - 10 * 4); }},
    {"a slide after an arpeggio starts from its last note", {{play(kC4, 1, 'J', 0x07), fx('F', 0xE0)}}, 7,
     [](const Module&, const Channel& c) { EXPECT_EQ(c.period, st3_note_period(4 * 12 + 7, 8363)); }},
    // Vibrato.
    // The sine's fifth step is 97: depth 8 moves H by 97 * 8 / 32, U by a quarter of that.
    {"Hxy moves the played period", {{play(kC4, 1, 'H', 0x48)}}, 3,
     [](const Module&, const Channel& c) { EXPECT_EQ(c.period_offset, 24); }},
    {"U is four times finer than H", {{play(kC4, 1, 'U', 0x48)}}, 3,
     [](const Module&, const Channel& c) { EXPECT_EQ(c.period_offset, 6); }},
    {"H00 takes U's depth and speed", {{play(kC4, 1, 'U', 0x48), fx('H', 0)}}, 9,
     [](const Module&, const Channel& c) { EXPECT_NE(c.period_offset, 0); }},
    // Retrigger, tremor, cuts and delays.
    {"Q03 starts the note again every third tick", {{play(kC4, 1, 'Q', 0x03)}}, 4,
     [](const Module&, const Channel& c) { EXPECT_EQ(c.retrig_counter, 0); }},
    {"Q82 with x 8 keeps the volume", {{{kC4, 1, 30, 'Q', 0x82}}}, 6, [](const Module&, const Channel& c) { EXPECT_EQ(c.volume, 30); }},
    {"QA2 adds 2 at each start", {{{kC4, 1, 30, 'Q', 0xA2}}}, 6, [](const Module&, const Channel& c) { EXPECT_EQ(c.volume, 34); }},
    {"Q72 halves at each start", {{play(kC4, 1, 'Q', 0x72)}}, 6, [](const Module&, const Channel& c) { EXPECT_EQ(c.volume, 16); }},
    {"a cut note is not started again", {{play(kC4, 1, 'S', 0xC1), fx('Q', 0x01)}}, 9,
     [](const Module&, const Channel& c) { EXPECT_EQ(c.st3_note_on, 0); }},
    {"SC2 cuts on the second tick", {{play(kC4, 1, 'S', 0xC2)}}, 3, [](const Module&, const Channel& c) { EXPECT_EQ(c.volume, 0); }},
    {"SD3 starts the note on the third tick", {{play(kC4, 1, 'S', 0xD3)}}, 3,
     [](const Module&, const Channel& c) { EXPECT_EQ(c.period, 0); }},
    {"SD3's note sounds from the third tick", {{play(kC4, 1, 'S', 0xD3)}}, 4,
     [](const Module&, const Channel& c) { EXPECT_EQ(c.period, 1712); }},
    {"I11 mutes every second pair of ticks", {{play(kC4, 1, 'I', 0x11)}}, 4,
     [](const Module&, const Channel& c) { EXPECT_EQ(c.volume_offset, -64); }},
    // Global volume and panning.
    {"V20 sets the global volume", {{fx('V', 0x20)}}, 1, [](const Module& m, const Channel&) { EXPECT_EQ(m.global_volume, 0x20); }},
    {"V above 64 changes nothing", {{fx('V', 0x41)}}, 1, [](const Module& m, const Channel&) { EXPECT_EQ(m.global_volume, 64); }},
    {"X80 pans right", {{fx('X', 0x80)}}, 1, [](const Module&, const Channel& c) { EXPECT_EQ(c.panning, 255); }},
    {"X40 pans to the middle", {{fx('X', 0x40)}}, 1, [](const Module&, const Channel& c) { EXPECT_EQ(c.panning, 128); }},
    {"S8F pans right", {{fx('S', 0x8F)}}, 1, [](const Module&, const Channel& c) { EXPECT_EQ(c.panning, 255); }},
    // Sample offsets.
    {"O04 starts 1024 frames in", {{play(kC4, 1, 'O', 0x04)}}, 1,
     [](const Module&, const Channel& c) { EXPECT_EQ(c.st3_start, 1024u); }},
    {"a note without an instrument starts where the last did", {{play(kC4, 1, 'O', 0x04), play(kC4, 0)}}, 7,
     [](const Module&, const Channel& c) { EXPECT_EQ(c.st3_start, 1024u); }},
    {"an instrument number starts from the top again", {{play(kC4, 1, 'O', 0x04), play(kC4, 1)}}, 7,
     [](const Module&, const Channel& c) { EXPECT_EQ(c.st3_start, 0u); }},
    {"an offset beyond an unlooped sample plays nothing", {{play(kC4, 2, 'O', 0x02)}}, 1,
     [](const Module&, const Channel& c) { EXPECT_EQ(c.st3_note_on, 0); }},
    {"an offset beyond a looped sample wraps into the loop", {{play(kC4, 1, 'O', 0x20)}}, 1,
     [](const Module&, const Channel& c) { EXPECT_EQ(c.voice->position >> 32, 1024u + (8192 - 1024) % 3072); }},
    // The song's flow.
    {"SE2 holds the row three times", {{fx('S', 0xE2)}}, 1, [](const Module& m, const Channel&) { EXPECT_EQ(m.pattern_delay, 12); }},
    {"only the first row delay counts", {{fx('S', 0xE1)}, {fx('S', 0xE3)}}, 1,
     [](const Module& m, const Channel&) { EXPECT_EQ(m.pattern_delay, 6); }},
    {"SE0 leaves a later delay its place", {{fx('S', 0xE0)}, {fx('S', 0xE2)}}, 1,
     [](const Module& m, const Channel&) { EXPECT_EQ(m.pattern_delay, 12); }},
    {"SBx without SB0 loops to the pattern's first row", {{kNone, kNone, fx('S', 0xB1)}}, 19,
     [](const Module& m, const Channel&) { EXPECT_EQ(m.row, 0); }},
    {"every S6x adds its ticks to the row", {{fx('S', 0x62)}, {fx('S', 0x63)}}, 1,
     [](const Module& m, const Channel&) { EXPECT_EQ(m.pattern_delay, 5); }},
    {"a row delay and tick delays add up", {{fx('S', 0x62)}, {fx('S', 0xE1)}}, 1,
     [](const Module& m, const Channel&) { EXPECT_EQ(m.pattern_delay, 8); }},
    {"Cxx breaks to a decimal row", {{fx('C', 0x12)}}, 7, [](const Module& m, const Channel&) { EXPECT_EQ(m.row, 12); }},
};

// All cases run inside one test, and SCOPED_TRACE names the failing case in the output. An ASSERT
// failure returns from the test, so a song that fails to load stops every case after it.
TEST(St3Rules, EachBehaviour) {
    for (const RuleCase& c : kCases) {
        SCOPED_TRACE(c.name);
        // Each case writes its song to an S3M image and reads it back with load_xm in the tracker
        // profile, so the checks see only what the loader kept.
        const std::vector<uint8_t> image = s3mw::write(song_of(c.rows, c.flags));
        ModulePtr m = load_xm(image, PlayProfile::tracker);
        ASSERT_TRUE(m);
        // The mixing rate is set and play is reset before the first tick, so play starts from the
        // song's opening state.
        music_set_rate(m.get(), 44100);
        music_reset_play_state(m.get());
        // Each replay_tick advances one tick. In the Cxx case, seven ticks finish row 0 and start
        // the next row, where the break has moved play to row 12, the parameter 0x12 read as
        // decimal.
        for (int t = 0; t < c.ticks; ++t) replay_tick(m.get());
        // Only channel 0 is checked. Module-wide fields such as speed, bpm, row and pattern_delay
        // are read through the module.
        c.check(*m, m->play->channels[0]);
    }
}
}  // namespace
