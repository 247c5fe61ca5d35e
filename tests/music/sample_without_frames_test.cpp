// A sample that declares no frames but a loop (or whose frames the image
// does not hold) once reached the mixer with a loop and no data. Every
// mixer path must now play such songs without reading a thing; the
// sanitizer build checks the reads.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "music/mixer.h"
#include "music/offline_render.h"
#include "support/replay_harness.h"
#include "support/sample_invariant.h"

namespace {
std::vector<uint8_t> read_file(const char* path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// Instrument 2 has a sample whose header promises a forward loop over
// frames 1-2 but stores no frames; instrument 1 is an ordinary sample, so
// the loop really crosses into the tail region of the empty one.
std::vector<uint8_t> song_with_frameless_loops() {
    TestSong t(4, 16);
    for (uint8_t loop : {xmw::forward_loop, xmw::pingpong_loop}) {
        xmw::Sample empty;
        empty.loop = loop;
        empty.loop_start = 1;
        empty.loop_length = 1;
        t.song.instruments.push_back(xmw::single_sample_instrument(empty));
    }
    xmw::Sample cut = xmw::sine_sample(64, 16, true, 8000);  // declares more than the image holds
    cut.loop = xmw::forward_loop;
    cut.loop_start = 2;
    cut.loop_length = 4;
    cut.length_bytes = 1u << 20;
    t.song.instruments.push_back(xmw::single_sample_instrument(cut));
    for (int row = 0; row < 16; ++row) {
        t.cell(row, 0) = {static_cast<uint8_t>(40 + row), static_cast<uint8_t>(2 + row % 2), 0, 0, 0};
        t.cell(row, 1) = {static_cast<uint8_t>(50 + row), 1, 0, kEffectSampleOffset, 0x01};  // sample offset too
        t.cell(row, 2) = {static_cast<uint8_t>(30 + row), static_cast<uint8_t>(1 + row % 4), 0, 0, 0};
    }
    return xmw::write(t.song);
}

void render_on_every_path(const std::vector<uint8_t>& image) {
    ModulePtr m = load_xm(image);
    ASSERT_TRUE(m);
    EXPECT_EQ(module_sample_fault(*m), "");
    for (MixerIsa isa : {MixerIsa::portable, MixerIsa::avx2, MixerIsa::avx512}) {
        if (!mixer_use_isa(isa)) continue;
        SCOPED_TRACE(static_cast<int>(isa));
        ASSERT_TRUE(music_render_start(m.get(), 44100));
        for (int block = 0; block < 150; ++block) ASSERT_NE(music_render_block(m.get()), nullptr);
        music_render_stop(m.get());
    }
    mixer_use_isa(mixer_best_isa());
}

TEST(SampleWithoutFrames, LoadsWithNoLoopAndNoData) {
    ModulePtr m = load_xm(song_with_frameless_loops());
    ASSERT_TRUE(m);
    for (int i : {1, 2}) {
        const Sample& s = *m->instruments[i].samples[0];
        EXPECT_EQ(s.length, 0u);
        EXPECT_EQ(s.data, nullptr);
        EXPECT_EQ(s.loop_start, 0u);
        EXPECT_EQ(s.loop_length, 0u);
        EXPECT_EQ(s.loop_mode, kLoopNone);
    }
}

TEST(SampleWithoutFrames, WriterSongPlaysOnEveryMixerPath) { render_on_every_path(song_with_frameless_loops()); }

TEST(SampleWithoutFrames, FuzzFoundSongPlaysOnEveryMixerPath) {
    const std::vector<uint8_t> image = read_file(QF_REGRESSION_DIR "/null-sample-data.xm");
    ASSERT_EQ(image.size(), 44703u);
    render_on_every_path(image);
}
}  // namespace
