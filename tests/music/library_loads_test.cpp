// The library's loads read only the bytes they are given: players loading
// at once on several threads render what a player loaded alone renders,
// whether the presentation's process-wide file operations are absent or
// installed over another song that the presentation's music_load is
// reading meanwhile.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "library/library_songs.h"
#include "music/module.h"
#include "quillfen/xm.h"
#include "support/xm_load.h"

namespace {
constexpr int kThreads = 4;
constexpr int kLoadsPerThread = 3;

// One pass of the song, loaded and rendered on the calling thread.
std::vector<int16_t> one_pass(const std::vector<uint8_t>& image) {
    qfxm_player* player = qfxm_load(image.data(), image.size(), 44100, nullptr, 0);
    if (!player) return {};
    qfxm_set_passes(player, 1);
    std::vector<int16_t> out, chunk(2 * 1024);
    size_t got = 0;
    while ((got = qfxm_render_s16(player, chunk.data(), 1024)) > 0) {
        out.insert(out.end(), chunk.begin(), chunk.begin() + static_cast<std::ptrdiff_t>(2 * got));
    }
    qfxm_free(player);
    return out;
}

enum class Installed { nothing, another_song };

class LibraryLoads : public ::testing::TestWithParam<Installed> {
protected:
    void TearDown() override { music_set_file_callbacks(nullptr, nullptr, nullptr, nullptr, nullptr); }
};

TEST_P(LibraryLoads, OnSeveralThreadsEachPlayerRendersItsSongAsAlone) {
    std::vector<std::vector<uint8_t>> images;
    std::vector<std::vector<int16_t>> alone;
    for (unsigned seed = 21; seed < 21 + kThreads; ++seed) {
        images.push_back(library_song(seed).image());
        alone.push_back(one_pass(images.back()));
        ASSERT_FALSE(alone.back().empty());
    }
    ASSERT_NE(alone[0], alone[1]);

    const std::vector<uint8_t> other = library_song(99, 2).image();
    if (GetParam() == Installed::another_song) {
        install_image_callbacks(other);
    } else {
        music_set_file_callbacks(nullptr, nullptr, nullptr, nullptr, nullptr);
    }
    std::vector<std::vector<std::vector<int16_t>>> rendered(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < kLoadsPerThread; ++i) rendered[t].push_back(one_pass(images[t]));
        });
    }
    // Meanwhile the presentation's way in reads what is installed, and only that.
    ModulePtr presentation_song(music_load(nullptr, nullptr));
    for (std::thread& thread : threads) thread.join();

    if (GetParam() == Installed::another_song) {
        ASSERT_TRUE(presentation_song);
        EXPECT_EQ(presentation_song->channel_count, 2);
    } else {
        EXPECT_FALSE(presentation_song);
    }
    EXPECT_EQ(music_file_callbacks_installed(), GetParam() == Installed::another_song);
    for (int t = 0; t < kThreads; ++t) {
        ASSERT_EQ(rendered[t].size(), static_cast<size_t>(kLoadsPerThread));
        for (const std::vector<int16_t>& pcm : rendered[t]) EXPECT_EQ(pcm, alone[t]) << "thread " << t;
    }
}

INSTANTIATE_TEST_SUITE_P(FileOperations, LibraryLoads, ::testing::Values(Installed::nothing, Installed::another_song),
                         [](const auto& info) {
                             return std::string(info.param == Installed::nothing ? "absent" : "over_another_song");
                         });
}  // namespace
