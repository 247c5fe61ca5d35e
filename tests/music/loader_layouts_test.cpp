// What the tracker profile loads beyond the exact one: the older layouts of
// versions 1.02 and 1.03, and instruments of more than 16 samples. The same
// song written in each layout loads to the same song; what the exact
// loader refuses stays refused, for the same reasons.
#include <gtest/gtest.h>

#include <cstring>

#include "music/loader.h"
#include "support/replay_harness.h"
#include "support/xm_load.h"
#include "support/xm_params.h"
#include "xm_writer.h"

namespace {
xmw::Sample frames_sample(std::vector<int> frames, bool sixteen_bit = false) {
    xmw::Sample sample;
    sample.frames = std::move(frames);
    sample.sixteen_bit = sixteen_bit;
    return sample;
}

// Two patterns of other lengths (256 rows among them, the most a byte
// counts), an empty instrument between two with samples of both widths.
xmw::Song layout_song(uint16_t version) {
    xmw::Song song;
    song.version = version;
    song.channels = 3;
    song.orders = {1, 0, 1};
    song.patterns = {xmw::Pattern{256, {}, xmw::Coding::packed}, xmw::Pattern{1, {}, xmw::Coding::unpacked}};
    song.patterns[0].at(0, 0, 3) = {49, 1, volume_set(40), kEffectVibrato, 0x44};
    song.patterns[0].at(255, 2, 3) = {kFileNoteKeyOff, 3, 0, kEffectPatternBreak, 0x00};
    song.patterns[1].at(0, 1, 3) = {61, 3, 0, kEffectSetSpeedTempo, 0x05};
    xmw::Instrument lead = xmw::single_sample_instrument(xmw::sine_sample(300, 30, true, 12000));
    lead.samples[0].loop = xmw::forward_loop;
    lead.samples[0].loop_start = 20;
    lead.samples[0].loop_length = 200;
    lead.volume.points = {{0, 64}, {10, 20}};
    lead.volume.flags = kEnvelopeOn;
    lead.fadeout = 300;
    xmw::Instrument pair;
    pair.samples = {frames_sample({1, -2, 3, -4, 5}), frames_sample({1000, -1000, 30000}, true)};
    pair.samples[1].relative_note = -12;
    pair.sample_map.fill(1);
    song.instruments = {lead, xmw::Instrument{}, pair};
    return song;
}

// Instruments of more than 16 samples: the map names samples 17 and 20 and
// one the instrument lacks.
xmw::Song many_samples_song(uint16_t version = kXmVersion104) {
    xmw::Song song;
    song.version = version;
    song.channels = 2;
    song.patterns = {xmw::Pattern{4, {}, xmw::Coding::packed}};
    xmw::Instrument twenty;
    for (int j = 0; j < 20; ++j) twenty.samples.push_back(frames_sample({j + 1, j + 2, j + 3, j + 4}));
    twenty.sample_map.fill(19);
    twenty.sample_map[47] = 16;
    twenty.sample_map[48] = 25;
    song.instruments = {twenty, xmw::single_sample_instrument(frames_sample({7, 8, 9}))};
    return song;
}

// Everything loaded from a song, compared field by field.
void expect_same_song(const Module& a, const Module& b) {
    ASSERT_EQ(a.pattern_count, b.pattern_count);
    ASSERT_EQ(a.channel_count, b.channel_count);
    for (int p = 0; p < a.pattern_count; ++p) {
        ASSERT_EQ(a.patterns[p].row_count, b.patterns[p].row_count) << "pattern " << p;
        const size_t cells = static_cast<size_t>(a.patterns[p].row_count) * a.channel_count;
        EXPECT_EQ(std::memcmp(a.patterns[p].cells, b.patterns[p].cells, cells * sizeof(PatternCell)), 0) << p;
    }
    ASSERT_EQ(a.instrument_count, b.instrument_count);
    for (int i = 0; i < a.instrument_count; ++i) {
        const Instrument& x = a.instruments[i];
        const Instrument& y = b.instruments[i];
        ASSERT_EQ(x.sample_count, y.sample_count) << "instrument " << i;
        EXPECT_EQ(std::memcmp(x.sample_map, y.sample_map, sizeof x.sample_map), 0);
        EXPECT_EQ(x.fadeout, y.fadeout);
        EXPECT_EQ(x.volume_envelope_flags, y.volume_envelope_flags);
        for (int j = 0; j < x.sample_count; ++j) {
            const Sample& s = *x.samples[j];
            const Sample& t = *y.samples[j];
            ASSERT_EQ(s.length, t.length) << i << "/" << j;
            EXPECT_EQ(s.loop_start, t.loop_start);
            EXPECT_EQ(s.loop_length, t.loop_length);
            EXPECT_EQ(s.loop_mode, t.loop_mode);
            EXPECT_EQ(s.relative_note, t.relative_note);
            if (s.length > 0) {
                EXPECT_EQ(std::memcmp(s.data, t.data, (s.length + 1) * sizeof(int16_t)), 0);
            }
        }
    }
}

TEST(LoaderLayouts, OlderVersionsLoadAsTheSameSongInTheTrackerProfile) {
    const ModulePtr current = load_xm(xmw::write(layout_song(kXmVersion104)), PlayProfile::tracker);
    ASSERT_TRUE(current);
    EXPECT_EQ(current->patterns[0].row_count, 256);
    EXPECT_EQ(current->patterns[1].row_count, 1);
    for (uint16_t version : {kXmVersion102, kXmVersion103}) {
        SCOPED_TRACE(::testing::Message() << "version " << version);
        const std::vector<uint8_t> image = xmw::write(layout_song(version));
        const ModulePtr older = load_xm(image, PlayProfile::tracker);
        ASSERT_TRUE(older) << music_load_error();
        expect_same_song(*current, *older);
        // The exact profile reads every file as 1.04, as it always has: it
        // takes the instruments' headers for patterns and loads another song.
        const ModulePtr exact = load_xm(image, PlayProfile::exact);
        ASSERT_TRUE(exact) << music_load_error();
        EXPECT_EQ(exact->instrument_count, current->instrument_count);
        EXPECT_NE(exact->instruments[0].sample_count, 1);
    }
}

TEST(LoaderLayouts, MoreThanSixteenSamplesLoadInTheTrackerProfileOnly) {
    for (uint16_t version : {kXmVersion104, kXmVersion103}) {
        SCOPED_TRACE(::testing::Message() << "version " << version);
        const std::vector<uint8_t> image = xmw::write(many_samples_song(version));
        if (version == kXmVersion104) {
            EXPECT_FALSE(load_xm(image, PlayProfile::exact));
            EXPECT_STREQ(music_load_error(), "an instrument has more than 16 samples");
        }
        const ModulePtr m = load_xm(image, PlayProfile::tracker);
        ASSERT_TRUE(m) << music_load_error();
        const Instrument& twenty = m->instruments[0];
        ASSERT_EQ(twenty.sample_count, 20);
        ASSERT_EQ(twenty.slot_count, 20);
        for (int j = 0; j < 20; ++j) {
            ASSERT_EQ(twenty.samples[j]->length, 4u);
            EXPECT_EQ(twenty.samples[j]->data[3], (j + 4) * 256) << j;
        }
        // The next instrument starts after all twenty samples' data.
        ASSERT_EQ(m->instruments[1].sample_count, 1);
        EXPECT_EQ(m->instruments[1].samples[0]->data[2], 9 * 256);
    }
}

TEST(LoaderLayouts, KeymapEntriesPastTheSixteenthSamplePlayItOrNothing) {
    xmw::Song song = many_samples_song();
    song.patterns[0].at(0, 0, 2) = {48, 1, 0, 0, 0};  // map entry 47: sample 17
    song.patterns[0].at(0, 1, 2) = {49, 1, 0, 0, 0};  // map entry 48: sample 26 of 20
    ReplayHarness h(song, 44100, PlayProfile::tracker);
    ASSERT_TRUE(h.m());
    h.tick();
    EXPECT_EQ(h.voice(0).sample, h.m()->instruments[0].samples[16]);
    EXPECT_EQ(h.voice(1).sample, &empty_sample);  // stops before reading anything
}

struct Refusal {
    const char* name;
    size_t offset;  // a 16-bit field of the song header, or of the first pattern header
    uint16_t value;
    const char* reason;
};

TEST(LoaderLayouts, DamagedOlderImagesAreRefusedForTheExactLoadersReasons) {
    constexpr size_t kChannels = 68, kPatterns = 70;
    const Refusal refusals[] = {
        {"33 channels", kChannels, 33, "the channel count is not 1 to 32"},
        {"no channels", kChannels, 0, "the channel count is not 1 to 32"},
        {"257 patterns", kPatterns, 257, "the pattern count is above 256"},
    };
    for (uint16_t version : {kXmVersion102, kXmVersion103, kXmVersion104}) {
        const std::vector<uint8_t> image = xmw::write(layout_song(version));
        for (const Refusal& r : refusals) {
            SCOPED_TRACE(::testing::Message() << version << " " << r.name);
            std::vector<uint8_t> damaged = image;
            damaged[r.offset] = static_cast<uint8_t>(r.value);
            damaged[r.offset + 1] = static_cast<uint8_t>(r.value >> 8);
            EXPECT_FALSE(load_xm(damaged, PlayProfile::tracker));
            EXPECT_STREQ(music_load_error(), r.reason);
        }
    }
    // A 1.03 pattern of more than 256 rows: the patterns follow the instruments.
    xmw::Song song = layout_song(kXmVersion103);
    song.patterns[1].rows = 257;
    EXPECT_FALSE(load_xm(xmw::write(song), PlayProfile::tracker));
    EXPECT_STREQ(music_load_error(), "a pattern has more than 256 rows");
}
}  // namespace
