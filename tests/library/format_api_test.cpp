// The format a player's song came from, through the C API, and the S3M's
// refusal in the exact profile.
#include <gtest/gtest.h>

#include <string>

#include "library_songs.h"
#include "quillfen/xm.h"
#include "s3m_writer.h"

namespace {
// Builds a one-channel S3M whose only instrument is an eight-frame looping wave, with a single
// cell set in row 0, channel 0 of its one pattern.
std::vector<uint8_t> small_s3m() {
    s3mw::Song song;
    song.channels = 1;
    song.patterns.resize(1);
    s3mw::Instrument in;
    in.frames = {0, 50, 100, 50, 0, -50, -100, -50};
    in.loop = true;
    in.loop_end = 8;
    song.instruments.push_back(in);
    song.patterns[0].at(0, 0, 1) = {s3mw::note(4, 0), 1, -1, 0, 0};
    return s3mw::write(song);
}

TEST(LibraryFormat, NamesTheFormatOfTheSong) {
    const std::vector<uint8_t> s3m = small_s3m();
    char why[128] = "";
    // The S3M is loaded with the tracker profile, because the exact profile used by qfxm_load
    // refuses it, as the next test shows.
    qfxm_player* p = qfxm_load_profile(s3m.data(), s3m.size(), 44100, QFXM_PROFILE_TRACKER, why, sizeof why);
    ASSERT_TRUE(p) << why;
    EXPECT_STREQ(qfxm_format_name(p), "S3M");
    int16_t pcm[2 * 512];
    // The S3M player fills all 512 requested frames, so it plays and does not only load.
    EXPECT_EQ(qfxm_render_s16(p, pcm, 512), 512u);
    qfxm_free(p);
    const std::vector<uint8_t> xm = library_song(1).image();
    p = qfxm_load(xm.data(), xm.size(), 44100, why, sizeof why);
    ASSERT_TRUE(p) << why;
    EXPECT_STREQ(qfxm_format_name(p), "XM");
    qfxm_free(p);
    // A null player has no format name and gets nullptr, not an empty string.
    EXPECT_EQ(qfxm_format_name(nullptr), nullptr);
}

TEST(LibraryFormat, TheExactProfileRefusesAnS3m) {
    const std::vector<uint8_t> s3m = small_s3m();
    char why[128] = "";
    EXPECT_EQ(qfxm_load(s3m.data(), s3m.size(), 44100, why, sizeof why), nullptr);
    // The refusal is checked through its wording in why, so a change to that message breaks this
    // test.
    EXPECT_NE(std::string(why).find("exact profile plays XM songs only"), std::string::npos) << why;
}
}  // namespace
