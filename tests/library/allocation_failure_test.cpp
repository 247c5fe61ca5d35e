// The C API with an allocation failing, at each point in turn, across a
// file load, a load, info, a render, a seek, the view's calls, the frames
// left and a seek to an order: nothing crashes, and every call gives its
// failure value (with "out of memory" as the reason where it has one) or
// what it gives when nothing fails. A call that failed leaves the player
// sound: the call made again gives the right answer, and freeing the
// player frees everything (LeakSanitizer checks that in the ASan build).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "library_songs.h"
#include "quillfen/xm.h"
#include "support/counting_heap.h"

namespace {
struct PlayerFree {
    void operator()(qfxm_player* p) const { counting_heap::watched([p] { qfxm_free(p); }); }
};
using Player = std::unique_ptr<qfxm_player, PlayerFree>;

constexpr unsigned kRate = 8000;
constexpr double kSeekSeconds = 1.25;
constexpr size_t kRenderFrames = 3000;  // a little over eight rows

// What the calls give: with nothing failing, and with one allocation failing.
struct Record {
    std::string file_song_name;
    qfxm_info info{};
    std::string name, tracker;
    double order_one = 0;
    std::vector<int16_t> from_start, after_seek;
    std::vector<qfxm_channel> channels;
    std::vector<qfxm_cell> row;
    int64_t frames_left = 0;
    std::vector<float> from_order;
};

// Makes a call; when it gives its failure value, the allocation made to
// fail must have failed inside it, checked says what the failure left, and
// the call made again must succeed.
template <typename Call, typename Failure, typename Checked>
auto call_once_more_on_failure(const char* what, Call call, Failure is_failure, Checked checked) {
    const bool failed_before = counting_heap::tally().failed;
    auto result = counting_heap::watched(call);
    if (!is_failure(result)) return result;
    EXPECT_TRUE(counting_heap::tally().failed && !failed_before) << what << " failed with every allocation granted";
    checked();
    result = counting_heap::watched(call);
    EXPECT_FALSE(is_failure(result)) << what << " failed once more";
    return result;
}

template <typename Call, typename Failure>
auto call_once_more_on_failure(const char* what, Call call, Failure is_failure) {
    return call_once_more_on_failure(what, call, is_failure, [] {});
}

// A render that stops short has stopped for want of memory, as if its last
// pass had ended, with the frames before right; restart brings the player
// back to where the render began, from where it must render them all.
template <typename Sample, typename Render, typename Restart>
std::vector<Sample> render(qfxm_player* p, Render render_call, Restart restart) {
    std::vector<Sample> out(2 * kRenderFrames);
    qfxm_position before{};
    qfxm_get_position(p, &before);
    const bool failed_before = counting_heap::tally().failed;
    const size_t got = counting_heap::watched([&] { return render_call(p, out.data(), kRenderFrames); });
    if (got == kRenderFrames) return out;
    EXPECT_TRUE(counting_heap::tally().failed && !failed_before) << "a render stopped short with nothing failing";
    qfxm_position stopped{};
    qfxm_get_position(p, &stopped);
    EXPECT_EQ(stopped.frames, before.frames + got);
    EXPECT_EQ(stopped.ended, 1);
    std::vector<Sample> again(2 * kRenderFrames);
    EXPECT_EQ(counting_heap::watched(restart), 0);
    EXPECT_EQ(counting_heap::watched([&] { return render_call(p, again.data(), kRenderFrames); }), kRenderFrames);
    EXPECT_TRUE(std::equal(out.begin(), out.begin() + static_cast<long>(2 * got), again.begin()))
        << "the frames rendered before the failure";
    return again;
}

Record run(const std::vector<uint8_t>& image, const std::string& path, int profile, uint64_t fail_at) {
    Record r;
    counting_heap::watch(fail_at);
    counting_heap::pause();
    char why[256] = "";
    auto refused = [&why](qfxm_player* p) {
        if (p) return false;
        EXPECT_NE(std::strstr(why, "out of memory"), nullptr) << why;
        return true;
    };

    Player from_file(call_once_more_on_failure(
        "a file load", [&] { return qfxm_load_file_profile(path.c_str(), kRate, profile, why, sizeof why); }, refused));
    if (!from_file) return r;
    r.file_song_name = qfxm_instrument_name(from_file.get(), 1);
    from_file.reset();

    Player p(call_once_more_on_failure(
        "a load", [&] { return qfxm_load_profile(image.data(), image.size(), kRate, profile, why, sizeof why); },
        refused));
    if (!p) return r;

    r.info = call_once_more_on_failure(
        "info",
        [&] {
            qfxm_info info;
            qfxm_get_info(p.get(), &info);
            return info;
        },
        [](const qfxm_info& info) { return info.rate == 0; });
    r.name = r.info.name;
    r.tracker = r.info.tracker;
    r.order_one = call_once_more_on_failure(
        "the seconds of an order", [&] { return qfxm_order_seconds(p.get(), 1); }, [](double s) { return s < 0; });

    r.from_start = render<int16_t>(p.get(), qfxm_render_s16, [&] { return qfxm_seek_seconds(p.get(), 0); });
    call_once_more_on_failure(
        "a seek", [&] { return qfxm_seek_seconds(p.get(), kSeekSeconds); }, [](int result) { return result != 0; },
        [&] {
            qfxm_position at{};
            qfxm_get_position(p.get(), &at);
            EXPECT_EQ(at.frames, 0u);
            EXPECT_EQ(at.order, 0);
            EXPECT_EQ(at.ended, 1) << "stopped at the start";
            int16_t pcm[2];
            EXPECT_EQ(qfxm_render_s16(p.get(), pcm, 1), 0u);
        });
    r.after_seek = render<int16_t>(p.get(), qfxm_render_s16, [&] { return qfxm_seek_seconds(p.get(), kSeekSeconds); });

    r.channels.resize(static_cast<size_t>(r.info.channels));
    call_once_more_on_failure(
        "the channels",
        [&] { return qfxm_get_channels(p.get(), r.channels.data(), r.info.channels, sizeof(qfxm_channel)); },
        [](int got) { return got < 0; });
    r.row.resize(static_cast<size_t>(r.info.channels));
    call_once_more_on_failure(
        "a row", [&] { return qfxm_get_row(p.get(), 1, 3, r.row.data(), r.info.channels); },
        [](int got) { return got < 0; });

    qfxm_set_passes(p.get(), 2);
    r.frames_left = call_once_more_on_failure(
        "the frames left", [&] { return qfxm_frames_left(p.get()); }, [](int64_t left) { return left < 0; });
    qfxm_set_passes(p.get(), 0);

    auto seek_order = [&] { return qfxm_seek_order(p.get(), 1); };
    call_once_more_on_failure("a seek to an order", seek_order, [](int result) { return result != 0; });
    r.from_order = render<float>(p.get(), qfxm_render_f32, seek_order);
    return r;
}

void expect_same(const Record& got, const Record& expected) {
    EXPECT_EQ(got.file_song_name, expected.file_song_name);
    EXPECT_EQ(got.name, expected.name);
    EXPECT_EQ(got.tracker, expected.tracker);
    EXPECT_EQ(got.info.channels, expected.info.channels);
    EXPECT_EQ(got.info.orders, expected.info.orders);
    EXPECT_EQ(got.info.instruments, expected.info.instruments);
    EXPECT_EQ(got.info.samples, expected.info.samples);
    EXPECT_EQ(got.info.rate, expected.info.rate);
    EXPECT_EQ(got.info.seconds, expected.info.seconds);
    EXPECT_EQ(got.order_one, expected.order_one);
    EXPECT_EQ(got.from_start, expected.from_start);
    EXPECT_EQ(got.after_seek, expected.after_seek);
    ASSERT_EQ(got.channels.size(), expected.channels.size());
    for (size_t c = 0; c < got.channels.size(); ++c) {
        EXPECT_EQ(std::memcmp(&got.channels[c], &expected.channels[c], sizeof(qfxm_channel)), 0) << "channel " << c;
    }
    ASSERT_EQ(got.row.size(), expected.row.size());
    EXPECT_EQ(std::memcmp(got.row.data(), expected.row.data(), got.row.size() * sizeof(qfxm_cell)), 0);
    EXPECT_EQ(got.frames_left, expected.frames_left);
    EXPECT_EQ(got.from_order, expected.from_order);
}

class AllocationFailure : public ::testing::TestWithParam<int> {};

TEST_P(AllocationFailure, EveryCallFailsCleanlyOrGivesWhatItGivesWithoutFailure) {
    const std::vector<uint8_t> image = library_song(21, 3).image();
    const std::string path = ::testing::TempDir() + "allocation_failure_" + std::to_string(GetParam()) + ".xm";
    std::FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    ASSERT_EQ(std::fwrite(image.data(), 1, image.size(), file), image.size());
    ASSERT_EQ(std::fclose(file), 0);

    const Record expected = run(image, path, GetParam(), 0);
    ASSERT_FALSE(counting_heap::tally().failed);
    const uint64_t allocations = counting_heap::tally().allocations;
    ASSERT_GT(allocations, 100u) << "the calls above allocate: the heap is not watched";
    ASSERT_EQ(expected.after_seek.size(), 2 * kRenderFrames);
    for (uint64_t fail_at = 1; fail_at <= allocations; ++fail_at) {
        SCOPED_TRACE(::testing::Message() << "allocation " << fail_at << " of " << allocations << " failing");
        const Record got = run(image, path, GetParam(), fail_at);
        ASSERT_TRUE(counting_heap::tally().failed);
        expect_same(got, expected);
        if (::testing::Test::HasFailure()) break;  // one failing allocation tells enough
    }
    std::remove(path.c_str());
}

INSTANTIATE_TEST_SUITE_P(BothProfiles, AllocationFailure, ::testing::Values(QFXM_PROFILE_EXACT, QFXM_PROFILE_TRACKER),
                         [](const auto& info) { return std::string(qfxm_profile_name(info.param)); });
}  // namespace
