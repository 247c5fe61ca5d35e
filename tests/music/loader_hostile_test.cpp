// Damaged images load or are refused without reading outside the image or
// the blocks the loader allocated (run under ASan in the sanitizer build),
// and damaged counts do not make the loader ask for more memory than the
// image can fill.
#include <gtest/gtest.h>

#include <functional>
#include <random>

#include "music/loader.h"
#include "support/counting_heap.h"
#include "support/xm_load.h"
#include "support/xm_params.h"
#include "xm_writer.h"

namespace {
// The image's layout and the profile that reads it: the tracker profile
// also reads the older layouts and instruments of more than 16 samples.
struct Layout {
    const char* name;
    uint16_t version;
    PlayProfile profile;
    int extra_samples;  // added to the last instrument beyond its two
};

std::vector<uint8_t> small_song(const Layout& layout) {
    xmw::Song song;
    song.version = layout.version;
    song.channels = 3;
    song.orders = {0, 1, 0};
    song.patterns = {xmw::Pattern{4, {}, xmw::Coding::packed}, xmw::Pattern{2, {}, xmw::Coding::unpacked}};
    song.patterns[0].at(0, 0, 3) = {49, 1, 0x30, kEffectVolumeSlide, 0x0F};
    song.patterns[0].at(3, 2, 3) = {kFileNoteKeyOff, 2, 0, kEffectExtended, extended(kExtendedPatternLoop, 1)};
    xmw::Instrument lead = xmw::single_sample_instrument(xmw::sine_sample(40, 10, false, 100));
    lead.samples[0].loop = xmw::pingpong_loop;
    lead.samples[0].loop_start = 5;
    lead.samples[0].loop_length = 30;
    lead.volume.points = {{0, 0}, {4, 64}, {10, 32}};
    lead.volume.flags = kEnvelopeOn | kEnvelopeSustain | kEnvelopeLoop;
    lead.volume.loop_end = 2;
    xmw::Instrument bass = xmw::single_sample_instrument(xmw::sine_sample(30, 15, true, 9000));
    bass.samples.push_back(xmw::sine_sample(12, 4, false, 50));
    for (int j = 0; j < layout.extra_samples; ++j) bass.samples.push_back(xmw::sine_sample(3 + j, 2, j % 2, 70));
    bass.sample_map.fill(static_cast<uint8_t>(1 + layout.extra_samples));
    song.instruments = {lead, xmw::Instrument{}, bass};
    return xmw::write(song);
}

void expect_sane(const ModulePtr& m) {
    ASSERT_GE(m->channel_count, 1);
    ASSERT_LE(m->channel_count, 32);
    for (int i = 0; i < m->instrument_count; ++i) {
        for (int j = 0; j < m->instruments[i].sample_count; ++j) {
            const Sample& s = *m->instruments[i].samples[j];
            if (s.length == 0) continue;
            ASSERT_NE(s.data, nullptr);
            ASSERT_GT(s.loop_length, 0u);
            ASSERT_LE(uint64_t{s.loop_start} + s.loop_length, uint64_t{s.length} + 7);
            volatile int16_t touch = s.data[s.loop_start + s.loop_length];  // the guard frame is inside
            (void)touch;
        }
    }
}

class LoaderHostile : public ::testing::TestWithParam<Layout> {};

TEST_P(LoaderHostile, TruncatedAtEveryOffset) {
    const std::vector<uint8_t> image = small_song(GetParam());
    for (size_t size = 0; size <= image.size(); ++size) {
        std::vector<uint8_t> truncated(image.begin(), image.begin() + static_cast<long>(size));
        truncated.shrink_to_fit();
        ModulePtr m = load_xm(truncated, GetParam().profile);
        if (size < 17) {
            EXPECT_FALSE(m);
        }
        if (m) expect_sane(m);
    }
}

TEST_P(LoaderHostile, RandomByteChanges) {
    const std::vector<uint8_t> image = small_song(GetParam());
    std::mt19937 random(1234);
    for (int round = 0; round < 3000; ++round) {
        std::vector<uint8_t> damaged = image;
        const int changes = 1 + static_cast<int>(random() % 8);
        for (int c = 0; c < changes; ++c) {
            // Leave the signature alone most of the time, so the damage reaches the loader.
            const size_t at = 17 + random() % (damaged.size() - 17);
            damaged[at] = static_cast<uint8_t>(random());
        }
        ModulePtr m = load_xm(damaged, GetParam().profile);
        if (m) expect_sane(m);
    }
}

INSTANTIATE_TEST_SUITE_P(
    EveryLayout, LoaderHostile,
    ::testing::Values(Layout{"exact", kXmVersion104, PlayProfile::exact, 0},
                      Layout{"tracker", kXmVersion104, PlayProfile::tracker, 0},
                      Layout{"tracker_1_03", kXmVersion103, PlayProfile::tracker, 0},
                      Layout{"tracker_1_02", kXmVersion102, PlayProfile::tracker, 0},
                      Layout{"tracker_twenty_samples", kXmVersion104, PlayProfile::tracker, 18},
                      Layout{"tracker_1_02_twenty_samples", kXmVersion102, PlayProfile::tracker, 18}),
    [](const auto& info) { return std::string(info.param.name); });

// The counts of a song header and an instrument header, damaged. A count
// beyond what the format holds is refused; one the format allows is cut to
// what the player uses; either way the memory a load takes is bounded by
// the image, never by a count.
struct CountCase {
    const char* name;
    PlayProfile profile;
    std::function<void(xmw::Song&)> damage;
    const char* refusal;                         // null: the song loads
    std::function<void(const Module&)> loaded;  // what a song that loads holds
};

// A song of 347 bytes: one pattern of one row and nothing else.
xmw::Song tiny_song() {
    xmw::Song song;
    song.channels = 2;
    song.patterns = {xmw::Pattern{1, {}, xmw::Coding::packed}};
    return song;
}

// The tracker profile's instrument of twenty samples of four frames.
void twenty_samples(xmw::Song& song) {
    xmw::Instrument twenty;
    for (int j = 0; j < 20; ++j) {
        xmw::Sample sample;
        sample.frames = {j, j + 1, j + 2, j + 3};
        twenty.samples.push_back(sample);
    }
    song.instruments = {twenty};
}

// Far above what the images here hold (a few kilobytes: the play state's
// tables and the patterns), far below what the damaged counts once made
// the loader take (34 MB for 32767 instruments, 6 MB for 65535 samples).
constexpr uint64_t kLoadBytes = 1 << 20;

void PrintTo(const CountCase& c, std::ostream* out) { *out << c.name; }

class DamagedCount : public ::testing::TestWithParam<CountCase> {};

TEST_P(DamagedCount, IsRefusedOrCutWithoutAllocatingForIt) {
    const CountCase& c = GetParam();
    xmw::Song song = tiny_song();
    c.damage(song);
    const std::vector<uint8_t> image = xmw::write(song);
    install_image_callbacks(image);
    counting_heap::watch();
    ModulePtr m(music_load(nullptr, nullptr, c.profile));
    counting_heap::pause();
    EXPECT_LE(counting_heap::tally().bytes, kLoadBytes) << "a load of " << image.size() << " bytes";
    if (c.refusal) {
        EXPECT_FALSE(m);
        EXPECT_STREQ(music_load_error(), c.refusal);
        return;
    }
    ASSERT_TRUE(m) << music_load_error();
    c.loaded(*m);
}

INSTANTIATE_TEST_SUITE_P(
    HeaderCounts, DamagedCount,
    ::testing::Values(
        CountCase{"instruments_32767", PlayProfile::exact, [](xmw::Song& s) { s.instrument_count = 32767; },
                  "the instrument count is above 128", nullptr},
        CountCase{"instruments_65535_tracker", PlayProfile::tracker, [](xmw::Song& s) { s.instrument_count = 65535; },
                  "the instrument count is above 128", nullptr},
        CountCase{"instruments_129", PlayProfile::exact, [](xmw::Song& s) { s.instrument_count = 129; },
                  "the instrument count is above 128", nullptr},
        // The format's most, none of them stored: empty instruments.
        CountCase{"instruments_128_absent", PlayProfile::exact, [](xmw::Song& s) { s.instrument_count = 128; },
                  nullptr, [](const Module& m) { EXPECT_EQ(m.instrument_count, 128); }},
        CountCase{"samples_65535", PlayProfile::exact,
                  [](xmw::Song& s) {
                      twenty_samples(s);
                      s.instruments[0].sample_count = 65535;
                  },
                  "an instrument has more than 16 samples", nullptr},
        CountCase{"samples_65535_tracker", PlayProfile::tracker,
                  [](xmw::Song& s) {
                      twenty_samples(s);
                      s.instruments[0].sample_count = 65535;
                  },
                  "an instrument declares more samples than the file holds", nullptr},
        CountCase{"samples_65535_tracker_1_03", PlayProfile::tracker,
                  [](xmw::Song& s) {
                      twenty_samples(s);
                      s.instruments[0].sample_count = 65535;
                      s.version = kXmVersion103;
                  },
                  "an instrument declares more samples than the file holds", nullptr},
        // Forty headers would run past the twenty stored and their data.
        CountCase{"samples_40_of_20_tracker", PlayProfile::tracker,
                  [](xmw::Song& s) {
                      twenty_samples(s);
                      s.instruments[0].sample_count = 40;
                  },
                  "an instrument declares more samples than the file holds", nullptr},
        CountCase{"samples_20_tracker", PlayProfile::tracker, twenty_samples, nullptr,
                  [](const Module& m) { EXPECT_EQ(m.instruments[0].sample_count, 20); }},
        // The order table holds 256 orders; 65535 once read as -1.
        CountCase{"song_length_65535", PlayProfile::exact, [](xmw::Song& s) { s.song_length = 65535; }, nullptr,
                  [](const Module& m) { EXPECT_EQ(m.song_length, 256); }},
        CountCase{"song_length_32768", PlayProfile::exact, [](xmw::Song& s) { s.song_length = 32768; }, nullptr,
                  [](const Module& m) { EXPECT_EQ(m.song_length, 256); }},
        CountCase{"song_length_300", PlayProfile::exact, [](xmw::Song& s) { s.song_length = 300; }, nullptr,
                  [](const Module& m) { EXPECT_EQ(m.song_length, 256); }},
        // Play goes on from order 0 after a restart the song does not have.
        CountCase{"restart_300", PlayProfile::exact,
                  [](xmw::Song& s) {
                      s.orders = {0, 0, 0};
                      s.restart = 300;
                  },
                  nullptr, [](const Module& m) { EXPECT_EQ(m.restart_order, 0); }},
        CountCase{"restart_65535", PlayProfile::tracker,
                  [](xmw::Song& s) {
                      s.orders = {0, 0, 0};
                      s.restart = 65535;
                  },
                  nullptr, [](const Module& m) { EXPECT_EQ(m.restart_order, 0); }},
        CountCase{"restart_at_the_song_length", PlayProfile::exact,
                  [](xmw::Song& s) {
                      s.orders = {0, 0, 0};
                      s.restart = 3;
                  },
                  nullptr, [](const Module& m) { EXPECT_EQ(m.restart_order, 0); }},
        CountCase{"restart_at_the_last_order", PlayProfile::exact,
                  [](xmw::Song& s) {
                      s.orders = {0, 0, 0};
                      s.restart = 2;
                  },
                  nullptr, [](const Module& m) { EXPECT_EQ(m.restart_order, 2); }}),
    [](const auto& info) { return std::string(info.param.name); });
}  // namespace
