// Damaged images load or are refused without reading outside the image or
// the blocks the loader allocated (run under ASan in the sanitizer build).
#include <gtest/gtest.h>

#include <random>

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
}  // namespace
