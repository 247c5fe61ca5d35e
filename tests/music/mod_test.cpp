// MOD songs: the loader's reading of each kind and its refusals of damaged
// files, and the ProTracker rule set, one table row per behaviour, each a
// song from the test-side MOD writer played tick by tick.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "mod_writer.h"
#include "music/block_fill.h"
#include "music/channel.h"
#include "music/loader.h"
#include "music/mixer.h"
#include "music/module_text.h"
#include "music/play_state.h"
#include "music/replay.h"
#include "support/sample_invariant.h"
#include "support/xm_load.h"

namespace {
// Sample 0, from square_sample(2000, true), loops at volume 48; sample 1 is a 1000-frame unlooped
// one at volume 20. Every test song here starts from this pair.
modw::Song base_song() {
    modw::Song song;
    song.samples.push_back(modw::square_sample(2000, true));
    // Loop fields count 2-byte words, so a start of 200 and 800 words load as frames 400 and 1600
    // (see ConvertsSamplesPeriodsAndPanning).
    song.samples[0].loop_start = 200;
    song.samples[0].loop_words = 800;
    song.samples[0].volume = 48;
    song.samples.push_back(modw::square_sample(1000, false));
    song.samples[1].volume = 20;
    return song;
}

// MOD images go through the same load_xm entry as XM ones. The tracker profile is the default
// because the exact profile refuses MOD (see ExactProfileIsRefused).
ModulePtr load(const modw::Song& song, PlayProfile profile = PlayProfile::tracker) {
    return load_xm(modw::write(song), profile);
}

// For 6 this gives "6CHN".
std::string channels_signature(int channels) { return std::to_string(channels) + "CHN"; }

modw::Song with_signature(const std::string& signature, int channels) {
    modw::Song song = base_song();
    song.signature = signature;
    song.channels = channels;
    // One pattern of 64 rows times the channel count keeps the pattern data the size the signature
    // declares.
    song.patterns = {std::vector<modw::Cell>(static_cast<size_t>(64 * channels))};
    return song;
}

// Each row either loads with the given channel count and format text, or is refused with
// music_load_error() equal to outcome.
struct LoadCase {
    const char* kind;
    std::function<modw::Song()> song;
    std::function<void(std::vector<uint8_t>&)> damage;  // may be null
    int channels;         // 0: refused
    const char* outcome;  // the format name, or the reason of the refusal
};

const LoadCase kLoadCases[] = {
    {"M.K.", [] { return base_song(); }, nullptr, 4, "MOD (M.K.)"},
    {"M!K!", [] { return with_signature("M!K!", 4); }, nullptr, 4, "MOD (M!K!)"},
    {"FLT4", [] { return with_signature("FLT4", 4); }, nullptr, 4, "MOD (FLT4)"},
    {"4CHN", [] { return with_signature("4CHN", 4); }, nullptr, 4, "MOD (4CHN)"},
    {"6CHN", [] { return with_signature(channels_signature(6), 6); }, nullptr, 6, "MOD (6CHN)"},
    {"12CH", [] { return with_signature("12CH", 12); }, nullptr, 12, "MOD (12CH)"},
    {"32CH", [] { return with_signature("32CH", 32); }, nullptr, 32, "MOD (32CH)"},
    {"CD81", [] { return with_signature("CD81", 8); }, nullptr, 8, "MOD (CD81)"},
    {"OKTA", [] { return with_signature("OKTA", 8); }, nullptr, 8, "MOD (OKTA)"},
    {"OCTA", [] { return with_signature("OCTA", 8); }, nullptr, 8, "MOD (OCTA)"},
    {"TDZ3", [] { return with_signature("TDZ3", 3); }, nullptr, 3, "MOD (TDZ3)"},
    {"FLT8", [] { return with_signature("FLT8", 8); }, nullptr, 8, "MOD (FLT8)"},
    {"15 samples", [] { return with_signature("", 4); }, nullptr, 4, "MOD (15 samples)"},
    {"truncated sample data", [] { return base_song(); }, [](std::vector<uint8_t>& b) { b.resize(b.size() - 500); }, 4,
     "MOD (M.K.)"},
    {"random bytes", [] { return base_song(); },
     [](std::vector<uint8_t>& b) {
         // Overwrites every byte, the signature included, with a value computed from its index.
         for (size_t i = 0; i < b.size(); ++i) b[i] = static_cast<uint8_t>(i * 7919 + 13);
     },
     0, "not an XM module (bad signature)"},
    {"15 samples, a volume above 64", [] {
         // The empty signature gives the 15-sample kind. The next three rows each break one check
         // on it, and the loader then reports the signature error rather than a reason of its own.
         modw::Song song = with_signature("", 4);
         // This volume of 65 is above the 64 named in the row's title.
         song.samples[1].volume = 65;
         return song;
     }, nullptr, 0, "not an XM module (bad signature)"},
    {"15 samples, a pattern above 63", [] {
         modw::Song song = with_signature("", 4);
         // Order 1 names pattern 70, which is above 63.
         song.orders = {0, 70};
         return song;
     }, nullptr, 0, "not an XM module (bad signature)"},
    {"15 samples, no orders", [] {
         modw::Song song = with_signature("", 4);
         song.song_length = 0;
         return song;
     }, nullptr, 0, "not an XM module (bad signature)"},
    {"ends inside its patterns", [] { return base_song(); }, [](std::vector<uint8_t>& b) { b.resize(1084 + 600); }, 0,
     "the file ends inside its patterns"},
    {"no orders", [] {
         // A signed file with zero orders is refused with its own reason, unlike the 15-sample
         // case with no orders.
         modw::Song song = base_song();
         song.song_length = 0;
         return song;
     }, nullptr, 0, "the song has no orders"},
    {"40CH", [] { return with_signature("40CH", 4); }, nullptr, 0, "the signature names more than 32 channels"},
};

class ModLoad : public ::testing::TestWithParam<LoadCase> {};

// Damage is applied to the written bytes before loading. An accepted module must also report an
// empty module_sample_fault, so even the truncated file must give samples that pass that check.
TEST_P(ModLoad, ReadsOrRefuses) {
    const LoadCase& c = GetParam();
    std::vector<uint8_t> image = modw::write(c.song());
    if (c.damage) c.damage(image);
    ModulePtr m = load_xm(image, PlayProfile::tracker);
    if (c.channels == 0) {
        EXPECT_EQ(m, nullptr);
        EXPECT_STREQ(music_load_error(), c.outcome);
        return;
    }
    ASSERT_NE(m, nullptr) << music_load_error();
    EXPECT_EQ(m->format, SongFormat::mod);
    EXPECT_EQ(m->channel_count, c.channels);
    EXPECT_EQ(m->text->format, c.outcome);
    // rfind("15", 0) == 0 is a prefix test: only the "15 samples" kind has 15 instruments, and
    // every other accepted kind has 31.
    EXPECT_EQ(m->instrument_count, std::string(c.kind).rfind("15", 0) == 0 ? 15 : 31);
    EXPECT_EQ(m->pattern_count, 1);
    EXPECT_EQ(module_sample_fault(*m), "");
}

// Test names must be unique and made of letters, digits and underscores. The row index therefore
// comes first and other characters become '_', so "M!K!" at index 1 gives case1_M_K_.
INSTANTIATE_TEST_SUITE_P(Kinds, ModLoad, ::testing::ValuesIn(kLoadCases), [](const auto& info) {
    std::string name = "case" + std::to_string(info.index) + "_";
    for (char ch : std::string(info.param.kind)) name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
    return name;
});

TEST(ModLoader, ConvertsSamplesPeriodsAndPanning) {
    modw::Song song = base_song();
    // The 4-bit finetune nibble is signed, with 0xF meaning -1, and the loader scales it by 16 to
    // get -16.
    song.samples[0].finetune = 0xF;  // -1
    song.at(0, 0, 0) = {modw::period(12), 1, 0xC, 0x20};  // 428: ProTracker's C-2
    // Period 856 on row 1, channel 3 loads as note 37, twelve below the 49 of period 428. The cell
    // index is the row times 4 channels plus the channel.
    song.at(0, 1, 3) = {856, 31, 0, 0};
    song.restart = 0;
    ModulePtr m = load(song);
    ASSERT_NE(m, nullptr) << music_load_error();
    const Sample* s = m->instruments[0].samples[0];
    EXPECT_EQ(s->finetune, -16);
    EXPECT_EQ(s->volume, 48);
    EXPECT_EQ(s->loop_start, 400u);
    EXPECT_EQ(s->loop_length, 1600u);
    EXPECT_EQ(s->length, 2000u);
    EXPECT_EQ(s->loop_mode, kLoopForward);
    EXPECT_EQ(m->instruments[1].samples[0]->loop_mode, kLoopNone);
    const PatternCell& cell = m->patterns[0].cells[0];
    EXPECT_EQ(cell.note, 49);
    EXPECT_EQ(cell.instrument, 1);
    EXPECT_EQ(cell.effect, 0xC);
    EXPECT_EQ(cell.param, 0x20);
    EXPECT_EQ(m->patterns[0].cells[4 + 3].note, 37);
    EXPECT_EQ(m->patterns[0].cells[4 + 3].instrument, 31);
    // Four-channel MOD panning runs left, right, right, left: 0, 255, 255, 0.
    const uint8_t panning[4] = {0, 255, 255, 0};
    for (int c = 0; c < 4; ++c) EXPECT_EQ(m->channel_panning[c], panning[c]) << c;
}

TEST(ModLoader, Flt8KeepsEachPatternAsTwoHalves) {
    modw::Song song = with_signature("FLT8", 8);
    // Row 1, channel 5 must come back at index 1·8 + 5 of the single loaded 8-channel pattern.
    song.at(0, 1, 5) = {modw::period(0), 2, 0, 0};
    ModulePtr m = load(song);
    ASSERT_NE(m, nullptr) << music_load_error();
    EXPECT_EQ(m->patterns[0].cells[8 + 5].instrument, 2);
}

TEST(ModLoader, ExactProfileIsRefused) {
    EXPECT_EQ(load(base_song(), PlayProfile::exact), nullptr);
    EXPECT_STREQ(music_load_error(), "the exact profile plays XM songs only (use the tracker profile)");
}

// ProTracker's rules, tick by tick.
struct RuleCase {
    const char* rule;
    std::function<void(modw::Song&)> write;
    int ticks;  // observed after each of the first so many ticks
    // Returns the value checked after each tick; -1 marks ticks that a row does not check.
    std::function<int(Module*)> observe;
    std::vector<int> expected;
};

const Channel& ch(Module* m, int c = 0) { return m->play->channels[c]; }
int period(Module* m) { return ch(m).period; }
// The played period is the base period plus the channel's period offset, which vibrato and
// arpeggio set. played_volume does the same with the volume offset.
int played_period(Module* m) { return ch(m).period + ch(m).period_offset; }
int volume(Module* m) { return ch(m).volume; }
int played_volume(Module* m) { return ch(m).volume + ch(m).volume_offset; }
int voice_index(Module* m) { return ch(m).voice->index; }
// Integer frame of the voice's 32.32 position.
int start_frame(Module* m) { return static_cast<int>(ch(m).voice->position >> 32); }

// Moves the voices through the tick as mixing would, then tells at a
// row's end whether the channel's voice still sounds.
int sounding_at_row_end(Module* m) {
    // Moves the voices by frames_per_tick frames without producing output. After replay_tick, tick
    // 0 means the previous row's last tick has run.
    mixer_advance(m->play, m->frames_per_tick);
    return m->tick == 0 ? static_cast<int>(ch(m).voice->sample != nullptr) : -1;
}

// Writes into pattern 0, on channel 0 unless another channel is given.
void put(modw::Song& s, int row, modw::Cell cell, int channel = 0) { s.at(0, row, channel) = cell; }

const RuleCase kRuleCases[] = {
    {"a note plays its sample's finetune", [](modw::Song& s) {
         // Finetune 1 turns period 428 into 425.
         s.samples[0].finetune = 1;
         put(s, 0, {modw::period(12), 1});
     }, 1, period, {425}},
    {"E5x sets the note's finetune", [](modw::Song& s) { put(s, 0, {modw::period(12), 1, 0xE, 0x58}); }, 1, period,
     {453}},
    {"1xx stops at period 113", [](modw::Song& s) { put(s, 0, {modw::period(34), 1, 0x1, 4}); }, 4, period,
     {120, 116, 113, 113}},
    {"2xx stops at period 856", [](modw::Song& s) { put(s, 0, {modw::period(1), 1, 0x2, 40}); }, 3, period,
     {808, 848, 856}},
    {"E1x slides once, on the first tick", [](modw::Song& s) { put(s, 0, {modw::period(12), 1, 0xE, 0x13}); }, 3,
     period, {425, 425, 425}},
    {"vibrato plays nothing on the first tick", [](modw::Song& s) { put(s, 0, {modw::period(12), 1, 0x4, 0x48}); }, 3,
     played_period, {428, 428, 428 + (97 * 8 >> 7)}},
    {"vibrato's offset stays while a volume is set", [](modw::Song& s) {
         // With speed 4 and depth F, the offset climbs to 457 by tick 5. On row 1's first tick,
         // where C10 sets the volume, 457 is still played.
         put(s, 0, {modw::period(12), 1, 0x4, 0x4F});
         put(s, 1, {0, 0, 0xC, 0x10});
     }, 7, played_period, {428, 428, 439, 449, 455, 457, 457}},
    {"arpeggio past the table plays period 0", [](modw::Song& s) { put(s, 0, {modw::period(35), 1, 0x0, 0x10}); }, 3,
     played_period, {113, 0, 113}},
    {"arpeggio wraps into the next finetune's table", [](modw::Song& s) { put(s, 0, {modw::period(35), 1, 0x0, 0x02}); },
     3, played_period, {113, 113, 850}},
    {"tone portamento's target clears once reached", [](modw::Song& s) {
         // Row 1's 3-40 reaches period(11), which is 453, by the row's end. Row 2 slides down 8 on
         // each of its 5 later ticks to 493. Row 3's 3-00 finds no target left and keeps 493
         // instead of sliding back to 453.
         put(s, 0, {modw::period(12), 1});
         put(s, 1, {modw::period(11), 0, 0x3, 0x40});
         put(s, 2, {0, 0, 0x2, 0x08});
         put(s, 3, {0, 0, 0x3, 0x00});
     }, 24, [](Module* m) { return m->tick == 0 ? period(m) : -1; },  // at each row's end
     {-1, -1, -1, -1, -1, 428, -1, -1, -1, -1, -1, 453, -1, -1, -1, -1, -1, 493, -1, -1, -1, -1, -1, 493}},
    {"a sample number alone sets its volume", [](modw::Song& s) {
         // Row 1's sample number 2 alone sets volume 20 from row 1's first tick, the seventh tick
         // observed.
         put(s, 0, {modw::period(12), 1});
         put(s, 1, {0, 2});
     }, 7, volume, {48, 48, 48, 48, 48, 48, 20}},
    {"Cxx beside a sample number holds for a later note", [](modw::Song& s) {
         // C05 beside sample number 1 sets volume 5, and row 1's note without a sample number
         // keeps it.
         put(s, 0, {0, 1, 0xC, 0x05});
         put(s, 1, {modw::period(12), 0});
     }, 7, volume, {5, 5, 5, 5, 5, 5, 5}},
    {"9xx starts the note that far in", [](modw::Song& s) { put(s, 0, {modw::period(12), 1, 0x9, 0x02}); }, 1,
     start_frame, {512}},
    {"9xx moves the next note's start again", [](modw::Song& s) {
         // Offset 02 starts the note 512 frames in. Row 1's note, with no 9xx of its own, starts
         // at 1024, the offset added once more.
         put(s, 0, {modw::period(12), 1, 0x9, 0x02});
         put(s, 1, {modw::period(12), 0});
     }, 7, [](Module* m) { return m->tick == 1 ? start_frame(m) : -1; }, {512, -1, -1, -1, -1, -1, 1024}},
    {"E9x starts the note again every x ticks", [](modw::Song& s) { put(s, 0, {modw::period(12), 1, 0xE, 0x92}); }, 6,
     voice_index, {0, 0, 32, 32, 0, 0}},
    {"EDx starts the note on tick x", [](modw::Song& s) {
         // ED2 on row 1 delays its note by 2 ticks, so the channel changes voice on row 1's third
         // tick, the ninth observed.
         put(s, 0, {modw::period(12), 1});
         put(s, 1, {modw::period(24), 0, 0xE, 0xD2});
     }, 10, voice_index, {0, 0, 0, 0, 0, 0, 0, 0, 32, 32}},
    {"ECx cuts the note on tick x", [](modw::Song& s) { put(s, 0, {modw::period(12), 1, 0xE, 0xC2}); }, 3,
     played_volume, {48, 48, 0}},
    {"tremolo plays nothing on the first tick", [](modw::Song& s) { put(s, 0, {modw::period(12), 1, 0x7, 0x48}); }, 3,
     played_volume, {48, 48, 48 + (97 * 8 >> 6)}},
    {"a tempo takes over after the row's first tick", [](modw::Song& s) { put(s, 0, {0, 0, 0xF, 200}); }, 2,
     [](Module* m) { return m->bpm; }, {125, 200}},
    {"Fxx below 32 sets the speed", [](modw::Song& s) { put(s, 0, {0, 0, 0xF, 3}); }, 4,
     [](Module* m) { return m->row; }, {0, 0, 0, 1}},
    {"a pattern delay beside a break skips the break's row", [](modw::Song& s) {
         // D05 in channel 0 and EE1 in channel 1 on row 0 make the row play twice (12 ticks at
         // speed 6). Play then goes on at row 6, not the break's row 5.
         s.orders = {0, 0};
         put(s, 0, {0, 0, 0xD, 0x05});
         put(s, 0, {0, 0, 0xE, 0xE1}, 1);
     }, 13, [](Module* m) { return m->row; }, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 6}},
    {"Bxx undoes the break of a D to its left", [](modw::Song& s) {
         // B01 in channel 1, to the right of the D05, jumps to order 1 and drops the break, so
         // play goes on at row 0.
         s.orders = {0, 0};
         put(s, 0, {0, 0, 0xD, 0x05});
         put(s, 0, {0, 0, 0xB, 0x01}, 1);
     }, 7, [](Module* m) { return m->row; }, {0, 0, 0, 0, 0, 0, 0}},
    {"a sample number alone plays its loop once the sample ends", [](modw::Song& s) {
         // Sample 2 at period(24) has ended by row 0's end, so the check reads 0. Row 1's sample
         // number 1, the looping sample, alone makes the channel sound again by row 1's end.
         put(s, 0, {modw::period(24), 2});
         put(s, 1, {0, 1});
     }, 12, sounding_at_row_end, {-1, -1, -1, -1, -1, 0, -1, -1, -1, -1, -1, 1}},
    {"a sample ended without a sample number stays silent", [](modw::Song& s) { put(s, 0, {modw::period(24), 2}); }, 12,
     sounding_at_row_end, {-1, -1, -1, -1, -1, 0, -1, -1, -1, -1, -1, 0}},
    {"E6x loops the rows", [](modw::Song& s) {
         // E60 on row 1 marks the loop start and E61 on row 2 goes back once. Read on each row's
         // second tick, the rows run 0, 1, 2, 1.
         put(s, 1, {0, 0, 0xE, 0x60});
         put(s, 2, {0, 0, 0xE, 0x61});
     }, 19, [](Module* m) { return m->tick == 1 ? m->row : -1; },
     {0, -1, -1, -1, -1, -1, 1, -1, -1, -1, -1, -1, 2, -1, -1, -1, -1, -1, 1}},
};

class ProtrackerRule : public ::testing::TestWithParam<RuleCase> {};

// Each row builds base_song and applies its edits. After a 44100 rate is set and the play state
// reset, replay_tick drives the song; only observers that call mixer_advance move any voice.
TEST_P(ProtrackerRule, PlaysAsProtracker) {
    const RuleCase& c = GetParam();
    modw::Song song = base_song();
    c.write(song);
    ModulePtr m = load(song);
    ASSERT_NE(m, nullptr) << music_load_error();
    music_set_rate(m.get(), 44100);
    music_reset_play_state(m.get());
    std::vector<int> seen;
    for (int t = 0; t < c.ticks; ++t) {
        replay_tick(m.get());
        seen.push_back(c.observe(m.get()));
    }
    EXPECT_EQ(seen, c.expected) << c.rule;
}

// No two rule texts are the same, so the texts alone give unique names.
INSTANTIATE_TEST_SUITE_P(Rules, ProtrackerRule, ::testing::ValuesIn(kRuleCases), [](const auto& info) {
    std::string name;
    for (char ch : std::string(info.param.rule)) name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
    return name;
});
}  // namespace
