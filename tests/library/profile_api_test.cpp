// Loading with a profile through the C API: qfxm_load is the exact profile,
// every call works in the tracker one, players of both run side by side,
// and wrong profiles are refused.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "library_songs.h"
#include "quillfen/xm.h"

namespace {
struct PlayerFree {
    // Lets Player free its handle through qfxm_free when it goes out of scope.
    void operator()(qfxm_player* p) const { qfxm_free(p); }
};
using Player = std::unique_ptr<qfxm_player, PlayerFree>;

// Loads at 44100 Hz with the given profile. A failure records the reason but still returns the
// null Player.
Player load(const std::vector<uint8_t>& image, int profile) {
    char why[128] = "unset";
    Player p(qfxm_load_profile(image.data(), image.size(), 44100, profile, why, sizeof why));
    EXPECT_TRUE(p) << why;
    return p;
}

std::vector<int16_t> render(qfxm_player* p, size_t frames) {
    std::vector<int16_t> out(2 * frames);
    // The vector is cut to the frames actually returned, so an ended player gives a shorter or
    // empty vector.
    out.resize(2 * qfxm_render_s16(p, out.data(), frames));
    return out;
}

TEST(LibraryProfiles, LoadingWithoutAProfileIsTheExactProfile) {
    const std::vector<uint8_t> image = library_song(4).image();
    // why may be null with size 0 on a load that is expected to succeed.
    Player plain(qfxm_load(image.data(), image.size(), 44100, nullptr, 0));
    Player exact = load(image, QFXM_PROFILE_EXACT);
    Player tracker = load(image, QFXM_PROFILE_TRACKER);
    EXPECT_EQ(qfxm_get_profile(plain.get()), QFXM_PROFILE_EXACT);
    EXPECT_EQ(qfxm_get_profile(tracker.get()), QFXM_PROFILE_TRACKER);
    const std::vector<int16_t> from_plain = render(plain.get(), 44100);
    // The first second of the plain load matches the exact profile sample for sample.
    EXPECT_EQ(from_plain, render(exact.get(), 44100));
    // The tracker profile pans by the square root: the same song sounds otherwise.
    EXPECT_NE(from_plain, render(tracker.get(), 44100));

    // The image is written to a temporary file so the two file loaders can be checked for their
    // profiles too.
    const std::string path = ::testing::TempDir() + "profile_song.xm";
    std::FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_TRUE(file);
    std::fwrite(image.data(), 1, image.size(), file);
    std::fclose(file);
    Player from_file(qfxm_load_file(path.c_str(), 44100, nullptr, 0));
    Player tracker_file(qfxm_load_file_profile(path.c_str(), 44100, QFXM_PROFILE_TRACKER, nullptr, 0));
    EXPECT_EQ(qfxm_get_profile(from_file.get()), QFXM_PROFILE_EXACT);
    EXPECT_EQ(qfxm_get_profile(tracker_file.get()), QFXM_PROFILE_TRACKER);
    std::remove(path.c_str());
}

// Passes, seeks by order and time, mutes and the view on a tracker player,
// interleaved with an exact player of the same song that each stays what
// it is alone.
TEST(LibraryProfiles, EveryCallWorksInBothProfilesSideBySide) {
    const std::vector<uint8_t> image = library_song(5).image();
    for (int profile : {QFXM_PROFILE_EXACT, QFXM_PROFILE_TRACKER}) {
        SCOPED_TRACE(qfxm_profile_name(profile));
        Player alone = load(image, profile);
        qfxm_set_passes(alone.get(), 2);
        qfxm_mute_channel(alone.get(), 1, 1);
        // Reference: 10 seconds of a lone player with 2 passes and channel 1 muted, the same
        // settings given to p below.
        const std::vector<int16_t> expected = render(alone.get(), 10 * 44100);

        Player p = load(image, profile);
        // 1 - profile picks the other profile, which assumes the two constants are 0 and 1.
        Player other = load(image, 1 - profile);
        qfxm_set_passes(p.get(), 2);
        qfxm_mute_channel(p.get(), 1, 1);
        qfxm_info info;
        qfxm_get_info(p.get(), &info);
        ASSERT_GT(info.seconds, 1.0);
        // The order seek, and the other player's render in between, must not change what the later
        // time seek yields.
        ASSERT_EQ(qfxm_seek_order(p.get(), 1), 0);
        render(other.get(), 3000);
        ASSERT_EQ(qfxm_seek_seconds(p.get(), 0.75), 0);
        const std::vector<int16_t> after_seek = render(p.get(), 20000);
        ASSERT_EQ(after_seek.size(), 40000u);
        // 0.75 s at 44100 Hz is frame 33075, sample offset 2 * 33075, in the reference.
        EXPECT_TRUE(std::equal(after_seek.begin(), after_seek.end(), expected.begin() + 2 * 33075));
        qfxm_channel channels[4];
        // The struct size is passed so the library knows the caller's record layout; the
        // four-channel song fills all 4 records.
        EXPECT_EQ(qfxm_get_channels(p.get(), channels, 4, sizeof channels[0]), 4);
        qfxm_cell cells[4];
        // All four cells of a row are filled for the four-channel song.
        EXPECT_EQ(qfxm_get_row(p.get(), 0, 0, cells, 4), 4);
        const int64_t left = qfxm_frames_left(p.get());
        std::vector<int16_t> rest;
        for (std::vector<int16_t> chunk; !(chunk = render(p.get(), 4096)).empty();) {
            rest.insert(rest.end(), chunk.begin(), chunk.end());
        }
        // frames_left predicts exactly how many frames remain until the two passes end.
        EXPECT_EQ(static_cast<int64_t>(rest.size() / 2), left);
    }
}

TEST(LibraryProfiles, WrongProfilesAreRefused) {
    const std::vector<uint8_t> image = library_song(1).image();
    char why[128];
    // -1, 2 and 99 are refused by both loaders and have no name.
    for (int profile : {-1, 2, 99}) {
        std::strcpy(why, "unset");
        EXPECT_EQ(qfxm_load_profile(image.data(), image.size(), 44100, profile, why, sizeof why), nullptr);
        EXPECT_NE(std::strstr(why, "profile"), nullptr) << why;
        // The profile is refused whatever the path, here one that does not exist.
        EXPECT_EQ(qfxm_load_file_profile("/nonexistent.xm", 44100, profile, why, sizeof why), nullptr);
        EXPECT_EQ(qfxm_profile_name(profile), nullptr);
    }
    EXPECT_EQ(qfxm_load_profile(nullptr, 10, 44100, QFXM_PROFILE_TRACKER, why, sizeof why), nullptr);
    EXPECT_EQ(qfxm_load_file_profile(nullptr, 44100, QFXM_PROFILE_TRACKER, nullptr, 0), nullptr);
    // A null player reports profile -1.
    EXPECT_EQ(qfxm_get_profile(nullptr), -1);
    EXPECT_STREQ(qfxm_profile_name(QFXM_PROFILE_EXACT), "exact");
    EXPECT_STREQ(qfxm_profile_name(QFXM_PROFILE_TRACKER), "tracker");
}
}  // namespace
