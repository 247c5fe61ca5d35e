// The S3M loader against images from the test-side writer: what it reads,
// and damaged files refused with a reason instead of a crash.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "music/block_fill.h"
#include "music/loader.h"
#include "music/replay.h"
#include "music/s3m_format.h"
#include "s3m_writer.h"
#include "support/sample_invariant.h"
#include "support/xm_load.h"

namespace {
// Builds S3M images with the test-side writer and loads them through load_xm, checking the fields
// the loader fills in, that specific damage is refused with a matching message from
// music_load_error, that cut or byte-changed images either fail or load with samples passing
// module_sample_fault and survive 200 replay ticks, and that the exact profile refuses S3M.
// basic_song is the shared starting point: two channels, one pattern and one looped eight-frame
// instrument. The table-driven cases each change a fresh copy of it or of its written image.
s3mw::Song basic_song() {
    s3mw::Song song;
    song.name = "basic";
    song.channels = 2;
    song.patterns.resize(1);
    s3mw::Instrument beep;
    beep.name = "beep";
    // Eight frames looped from 2 to 8, a loop length of 6.
    beep.frames = {0, 64, 127, 64, 0, -64, -128, -64};
    beep.loop = true;
    beep.loop_start = 2;
    beep.loop_end = 8;
    beep.volume = 48;
    beep.c4speed = 16000;
    song.instruments.push_back(beep);
    // Loads as note 4 * 12 + 1 = 49, instrument 1, and volume 32 as volume-column byte 0x10 + 32.
    song.patterns[0].at(0, 0, 2) = {s3mw::note(4, 0), 1, 32, 'A', 3};
    // Note 254 loads as kNoteKeyOff in cells[3], row 1's second channel.
    song.patterns[0].at(1, 1, 2) = {254, 0, -1, 0, 0};
    return song;
}

ModulePtr load(const s3mw::Song& song, PlayProfile profile = PlayProfile::tracker) {
    // Writes the song to an image and loads it, with the tracker profile unless told otherwise.
    return load_xm(s3mw::write(song), profile);
}

TEST(S3mLoader, ReadsTheHeaderChannelsAndSamples) {
    s3mw::Song song = basic_song();
    song.orders = {0, 254, 0, 255, 0};
    song.speed = 4;
    song.tempo = 150;
    song.global_volume = 40;
    song.flags = 0x50;
    ModulePtr m = load(song);
    ASSERT_TRUE(m) << music_load_error();
    EXPECT_EQ(m->format, SongFormat::s3m);
    EXPECT_EQ(m->song_length, 2);  // the marker skipped, the end mark ending the list
    EXPECT_EQ(m->channel_count, 2);
    EXPECT_EQ(m->default_speed, 4);
    EXPECT_EQ(m->default_bpm, 150);
    EXPECT_EQ(m->initial_global_volume, 40);
    EXPECT_TRUE(m->flags & kS3mAmigaLimits);
    EXPECT_TRUE(m->flags & kS3mFastSlides);
    EXPECT_EQ(m->channel_panning[0], 3 * 17);  // stereo: left channels at 3
    // Pannings are scaled by 17 onto 0 to 255: 12 * 17 = 204.
    EXPECT_EQ(m->channel_panning[1], 12 * 17);
    const Sample& s = *m->instruments[0].samples[0];
    EXPECT_EQ(s.length, 8u);
    EXPECT_EQ(s.loop_start, 2u);
    EXPECT_EQ(s.loop_length, 6u);
    EXPECT_EQ(s.loop_mode, kLoopForward);
    EXPECT_EQ(s.volume, 48);
    EXPECT_EQ(s.c4speed, 16000u);
    // 8-bit frames come back shifted into 16 bits: 127 becomes 127 << 8.
    EXPECT_EQ(s.data[2], 127 << 8);
    EXPECT_EQ(s.data[6], -128 << 8);
    const PatternCell& cell = m->patterns[0].cells[0];
    EXPECT_EQ(cell.note, 4 * 12 + 1);
    EXPECT_EQ(cell.instrument, 1);
    EXPECT_EQ(cell.volume, 0x10 + 32);
    EXPECT_EQ(cell.effect, s3m_effect('A'));
    EXPECT_EQ(cell.param, 3);
    EXPECT_EQ(m->patterns[0].cells[3].note, kNoteKeyOff);
}

// Each case: a change to the basic song, and what must hold after the load.
struct LoadCase {
    const char* name;
    std::function<void(s3mw::Song&)> change;
    std::function<void(const Module&)> check;
};

// Several checks compare against basic_song's eight-frame sample, e.g. a stated length of 100000
// is cut to the 8 frames the file holds.
const LoadCase kLoadCases[] = {
    {"signed 8-bit samples", [](s3mw::Song& s) { s.unsigned_samples = false; },
     [](const Module& m) { EXPECT_EQ(m.instruments[0].samples[0]->data[2], 127 << 8); }},
    {"16-bit samples",
     [](s3mw::Song& s) {
         s.instruments[0].sixteen_bit = true;
         s.instruments[0].frames = {1000, -1000, 32767, -32768};
         s.instruments[0].loop = false;
     },
     [](const Module& m) {
         const Sample& s = *m.instruments[0].samples[0];
         // Four 16-bit frames load unchanged, and with no loop the mode is none.
         EXPECT_EQ(s.length, 4u);
         EXPECT_EQ(s.data[1], -1000);
         EXPECT_EQ(s.data[3], -32768);
         EXPECT_EQ(s.loop_mode, kLoopNone);
     }},
    {"mono puts every channel in the middle", [](s3mw::Song& s) { s.master_volume = 0x30; },
     [](const Module& m) { EXPECT_EQ(m.channel_panning[1], 128); }},
    {"default pannings", [](s3mw::Song& s) { s.pannings = {0, 15}; },
     [](const Module& m) {
         EXPECT_EQ(m.channel_panning[0], 0);
         // Pan 15 scales to 15 * 17 = 255.
         EXPECT_EQ(m.channel_panning[1], 255);
     }},
    {"jumps name the kept orders", [](s3mw::Song& s) {
         // The 254 entries are dropped, so B 3 names raw order 3, loaded as kept order 1; the cell
         // is row 2, channel 0, index 2 * 2 + 0 = 4.
         s.orders = {254, 0, 254, 0};
         s.patterns[0].at(2, 0, 2) = {255, 0, -1, 'B', 3};
     },
     [](const Module& m) { EXPECT_EQ(m.patterns[0].cells[4].param, 1); }},
    {"an Adlib instrument plays silent", [](s3mw::Song& s) { s.instruments[0].type = 2; },
     [](const Module& m) {
         EXPECT_TRUE(m.flags & kS3mHasAdlib);
         // The Adlib instrument keeps a zero-length sample.
         EXPECT_EQ(m.instruments[0].samples[0]->length, 0u);
     }},
    {"a sample longer than the file is cut", [](s3mw::Song& s) { s.instruments[0].length = 100000; },
     [](const Module& m) { EXPECT_EQ(m.instruments[0].samples[0]->length, 8u); }},
    {"a loop past the end is cut", [](s3mw::Song& s) { s.instruments[0].loop_end = 500; },
     [](const Module& m) { EXPECT_EQ(m.instruments[0].samples[0]->loop_length, 6u); }},
    {"volumes above 64 are 64", [](s3mw::Song& s) { s.patterns[0].at(0, 0, 2).volume = 99; },
     [](const Module& m) { EXPECT_EQ(m.patterns[0].cells[0].volume, 0x10 + 64); }},
    {"notes out of the scale are none", [](s3mw::Song& s) { s.patterns[0].at(0, 0, 2).note = 0x4D; },
     [](const Module& m) { EXPECT_EQ(m.patterns[0].cells[0].note, 0); }},
};

TEST(S3mLoader, VariantsLoadAsTheFileSays) {
    for (const LoadCase& c : kLoadCases) {
        SCOPED_TRACE(c.name);
        s3mw::Song song = basic_song();
        c.change(song);
        ModulePtr m = load(song);
        ASSERT_TRUE(m) << music_load_error();
        c.check(*m);
    }
}

// Each case: a damage to the image, and the reason the load gives.
struct DamageCase {
    const char* name;
    std::function<void(std::vector<uint8_t>&)> damage;
    const char* reason;
};

// Each case cuts the image or alters bytes at fixed positions; reasons are matched as substrings
// of music_load_error.
const DamageCase kDamageCases[] = {
    {"shorter than the header", [](std::vector<uint8_t>& f) { f.resize(0x50); }, "shorter than its header"},
    {"cut after the fixed header", [](std::vector<uint8_t>& f) { f.resize(0x61); }, "header is cut short"},
    {"too many orders", [](std::vector<uint8_t>& f) { f[0x21] = 2; }, "more than 256 orders"},
    {"too many instruments", [](std::vector<uint8_t>& f) { f[0x22] = 200; }, "more than 99 instruments"},
    {"too many patterns", [](std::vector<uint8_t>& f) { f[0x25] = 2; }, "more than 256 patterns"},
    {"an instrument beyond the end", [](std::vector<uint8_t>& f) { f[0x61] = 0xFF; f[0x62] = 0x0F; },
     "instrument lies beyond"},
    {"a pattern beyond the end", [](std::vector<uint8_t>& f) { f[0x63] = 0xFF; f[0x64] = 0x0F; },
     "pattern lies beyond"},
};

TEST(S3mLoader, DamagedFilesAreRefusedWithAReason) {
    for (const DamageCase& c : kDamageCases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> image = s3mw::write(basic_song());
        c.damage(image);
        EXPECT_FALSE(load_xm(image, PlayProfile::tracker));
        EXPECT_NE(std::string(music_load_error()).find(c.reason), std::string::npos) << music_load_error();
    }
}

// Cut anywhere, or with bytes changed anywhere, an S3M loads or is
// refused; what loads keeps the samples as the mixer needs them, and plays.
TEST(S3mLoader, DamagedImagesLoadSafelyOrNotAtAll) {
    const std::vector<uint8_t> good = s3mw::write(basic_song());
    std::vector<std::vector<uint8_t>> images;
    // Cuts start at 0x61 and step 3 bytes up to just short of the full image.
    for (size_t cut = 0x61; cut < good.size(); cut += 3) images.emplace_back(good.begin(), good.begin() + static_cast<long>(cut));
    // A fixed seed makes the 300 changed images the same on every run.
    uint32_t state = 12345;
    for (int i = 0; i < 300; ++i) {
        std::vector<uint8_t> image = good;
        for (int k = 0; k < 4; ++k) {
            state = state * 1103515245u + 12345u;
            // Each image gets four bytes changed, position and value taken from different bits of
            // the state.
            image[(state >> 8) % image.size()] = static_cast<uint8_t>(state >> 24);
        }
        images.push_back(image);
    }
    for (const std::vector<uint8_t>& image : images) {
        ModulePtr m = load_xm(image, PlayProfile::tracker);
        if (!m) continue;
        // Whatever loads must pass module_sample_fault before it is played.
        EXPECT_EQ(module_sample_fault(*m), "");
        music_set_rate(m.get(), 44100);
        music_reset_play_state(m.get());
        // Two hundred ticks run the replay over the loaded patterns and samples.
        for (int t = 0; t < 200; ++t) replay_tick(m.get());
    }
}

TEST(S3mLoader, TheExactProfileRefusesS3m) {
    // The same song loads under the tracker profile in the tests above but not under the exact
    // profile.
    EXPECT_FALSE(load(basic_song(), PlayProfile::exact));
    EXPECT_STREQ(music_load_error(), "the exact profile plays XM songs only (use the tracker profile)");
}
}  // namespace
