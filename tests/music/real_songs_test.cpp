// Real songs from Debian packages load with plausible counts and free
// completely (the sanitizer build checks the latter). The folder comes from
// QF_SONG_DIR; the test skips when it is not set or empty.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "music/mixer.h"
#include "music/offline_render.h"
#include "music/play_state.h"
#include "support/song_files.h"
#include "support/xm_load.h"

namespace {
// Checks real songs in two ways: each file from debian_song_files must load with header counts,
// summed sample frames and pattern row counts inside plausible bounds, and the first 30 seconds of
// each, rendered at 44100 and 22050 Hz, must come out identical on the portable mixer path and on
// every wider path the machine offers. Both tests skip when the song list is empty. render_start
// selects the mixer path globally before loading, so each render sets its own path, and a
// completed render selects mixer_best_isa again.
std::vector<std::filesystem::path> song_files() { return debian_song_files(); }

std::vector<uint8_t> read_bytes(const std::filesystem::path& path) { return file_bytes(path); }

TEST(RealSongs, EveryDebianSongLoadsWithPlausibleCounts) {
    const auto files = song_files();
    if (files.empty()) GTEST_SKIP() << "no songs in QF_SONG_DIR";
    // Once any songs are present, at least ten are expected.
    EXPECT_GE(files.size(), 10u);
    for (const auto& path : files) {
        SCOPED_TRACE(path.filename().string());
        const std::vector<uint8_t> image = read_bytes(path);
        ModulePtr m = load_xm(image);
        // ASSERT ends the test at the first song that fails to load, since every check below
        // dereferences m.
        ASSERT_TRUE(m);
        EXPECT_GE(m->channel_count, 2);
        EXPECT_LE(m->channel_count, 32);
        EXPECT_GE(m->song_length, 1);
        EXPECT_GE(m->pattern_count, 1);
        EXPECT_GE(m->instrument_count, 1);
        EXPECT_GE(m->default_speed, 1);
        EXPECT_GE(m->default_bpm, 32);
        int samples = 0;
        uint64_t frames = 0;
        for (int i = 0; i < m->instrument_count; ++i) {
            for (int j = 0; j < m->instruments[i].sample_count; ++j) {
                ++samples;
                // Frames are summed in 64 bits over every sample of every instrument.
                frames += m->instruments[i].samples[j]->length;
            }
        }
        EXPECT_GE(samples, 1);
        // The decoded frames cannot outnumber the bytes of the file.
        EXPECT_GT(frames, 0u);
        EXPECT_LE(frames, image.size());
        for (int p = 0; p < m->pattern_count; ++p) {
            EXPECT_GE(m->patterns[p].row_count, 1);
            EXPECT_LE(m->patterns[p].row_count, 256);
        }
    }
}
// The first 30 s of a song at rate, as 16-bit samples, on one mixer path.
std::vector<int16_t> render_start(const std::vector<uint8_t>& image, MixerIsa isa, uint32_t rate) {
    mixer_use_isa(isa);
    ModulePtr m = load_xm(image);
    std::vector<int16_t> out;
    if (!m || !music_render_start(m.get(), rate)) return out;
    // Two values per frame for 30 seconds: at 44100 Hz that is 44100 * 30 * 2 = 2,646,000 values.
    const size_t values = static_cast<size_t>(rate) * 30 * 2;
    while (out.size() < values) {
        const int16_t* block = music_render_block(m.get());
        // Whole blocks are appended, so the result can run past values by less than one block.
        out.insert(out.end(), block, block + 2 * m->play->geometry.block_frames);
    }
    music_render_stop(m.get());
    mixer_use_isa(mixer_best_isa());
    return out;
}

TEST(RealSongs, EveryMixerPathRendersTheSameBytes) {
    const auto files = song_files();
    if (files.empty()) GTEST_SKIP() << "no songs in QF_SONG_DIR";
    for (const auto& path : files) {
        SCOPED_TRACE(path.filename().string());
        const std::vector<uint8_t> image = read_bytes(path);
        for (uint32_t rate : {44100u, 22050u}) {
            const std::vector<int16_t> portable = render_start(image, MixerIsa::portable, rate);
            ASSERT_FALSE(portable.empty());
            for (MixerIsa isa : {MixerIsa::avx2, MixerIsa::avx512}) {
                // Enumerator values are compared, so any path ranked above mixer_best_isa is
                // skipped rather than forced.
                if (static_cast<int>(isa) > static_cast<int>(mixer_best_isa())) continue;
                // Vector equality needs the same length and every 16-bit value equal.
                EXPECT_TRUE(render_start(image, isa, rate) == portable) << mixer_isa_name(isa) << " at " << rate;
            }
        }
    }
}
}  // namespace
