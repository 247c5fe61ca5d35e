// Stereo separation through the C API: 100 changes no bit of either render
// call, every other value is the mid/side formula on the mixed signal, 0 is
// mono, seeks agree with a fresh player, and wrong values are refused.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <memory>

#include "library_songs.h"
#include "quillfen/xm.h"

namespace {
struct PlayerFree {
    // Lets Player free its handle through qfxm_free when it goes out of scope.
    void operator()(qfxm_player* p) const { qfxm_free(p); }
};
using Player = std::unique_ptr<qfxm_player, PlayerFree>;

// Three seconds, 132300 frames.
constexpr size_t kFrames = 3 * 44100;
// A block of the mixer at 44100 Hz: 20 ms rounded up to a multiple of 4.
constexpr size_t kBlockFrames = 884;

// The writer's song with its two instruments panned apart, so the channels differ.
std::vector<uint8_t> stereo_song() {
    LibrarySong s = library_song(21);
    // Panning 40 and 220 sit either side of centre on XM's 0–255 scale, so notes from the two
    // instruments land unevenly in the channels.
    s.song.instruments[0].samples[0].panning = 40;
    s.song.instruments[1].samples[0].panning = 220;
    return s.image();
}

// A separation of -1 leaves the player's default and makes no call. Any value of 0 or more is set
// and must be accepted.
Player load(const std::vector<uint8_t>& image, int profile = QFXM_PROFILE_EXACT, int separation = -1) {
    char why[128] = "unset";
    Player p(qfxm_load_profile(image.data(), image.size(), 44100, profile, why, sizeof why));
    EXPECT_TRUE(p) << why;
    if (p && separation >= 0) {
        EXPECT_EQ(qfxm_set_stereo_separation(p.get(), separation), 0);
    }
    return p;
}

// Up to frames frames through one render call, chunk frames at a time.
template <typename Sample, typename Render>
std::vector<Sample> render_with(Render render, qfxm_player* p, size_t frames, size_t chunk) {
    std::vector<Sample> out(2 * frames);
    size_t done = 0;
    // Each call asks for at most chunk frames. The loop stops early on a return of 0, so the
    // result can be shorter than frames.
    while (done < frames) {
        const size_t got = render(p, out.data() + 2 * done, std::min(chunk, frames - done));
        if (got == 0) break;
        done += got;
    }
    out.resize(2 * done);
    return out;
}

std::vector<int16_t> render_s16(qfxm_player* p, size_t frames, size_t chunk = 1000) {
    // The C function is passed directly as the Render callable.
    return render_with<int16_t>(qfxm_render_s16, p, frames, chunk);
}

std::vector<float> render_f32(qfxm_player* p, size_t frames, size_t chunk = 1000) {
    return render_with<float>(qfxm_render_f32, p, frames, chunk);
}

// Bit for bit, so that a NaN or a signed zero would count as a difference.
bool same_bits(const std::vector<float>& a, const std::vector<float>& b) {
    // memcmp compares bytes, so NaN counts as equal to itself and +0 differs from -0, unlike ==.
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0;
}

// Counts frames whose left and right samples differ; 0 means the output is mono.
size_t frames_with_unequal_channels(const std::vector<int16_t>& pcm) {
    size_t count = 0;
    // i + 1 < size keeps an odd-length vector from being read past its end.
    for (size_t i = 0; i + 1 < pcm.size(); i += 2) count += pcm[i] != pcm[i + 1];
    return count;
}

// The header's formula, in float as it says.
void widen(float left, float right, int percent, float* out_left, float* out_right) {
    // For example, at 200 the side is (l - r) * 0.5 * 2 = l - r; at 0 the side is 0, so both
    // channels become mid.
    const float mid = (left + right) * 0.5f;
    const float side = (left - right) * 0.5f * (static_cast<float>(percent) / 100.0f);
    *out_left = mid + side;
    *out_right = mid - side;
}

TEST(StereoSeparation, AtOneHundredEveryRenderIsAsWithoutTheCall) {
    const std::vector<uint8_t> image = stereo_song();
    struct Case {
        const char* what;
        int profile;
        size_t chunk;
    };
    // The cases vary the profile and the chunk size, including exactly one mixer block per call.
    for (const Case& c : {Case{"exact, chunks of 1000", QFXM_PROFILE_EXACT, 1000},
                          Case{"tracker, chunks of 37", QFXM_PROFILE_TRACKER, 37},
                          Case{"exact, a block at a time", QFXM_PROFILE_EXACT, kBlockFrames}}) {
        SCOPED_TRACE(c.what);
        Player plain = load(image, c.profile);
        Player set = load(image, c.profile, 100);
        const std::vector<int16_t> expected = render_s16(plain.get(), kFrames, c.chunk);
        // Guards the premise: more than a quarter of the frames must differ between channels, or
        // separation would have nothing to act on.
        ASSERT_GT(frames_with_unequal_channels(expected), kFrames / 4) << "the test song is not stereo";
        EXPECT_EQ(render_s16(set.get(), kFrames, c.chunk), expected);

        Player plain_float = load(image, c.profile);
        Player set_float = load(image, c.profile);
        // Back to 100 before anything is mixed: nothing of 0 remains.
        ASSERT_EQ(qfxm_set_stereo_separation(set_float.get(), 0), 0);
        ASSERT_EQ(qfxm_set_stereo_separation(set_float.get(), 100), 0);
        // Compared bit for bit: a trace of the earlier 0 would show up even in the lowest bit.
        EXPECT_TRUE(same_bits(render_f32(set_float.get(), kFrames, c.chunk), render_f32(plain_float.get(), kFrames, c.chunk)));
    }
}

TEST(StereoSeparation, OtherValuesAreTheMidSideFormulaOnTheMix) {
    const std::vector<uint8_t> image = stereo_song();
    Player reference = load(image);
    const std::vector<float> as_written = render_f32(reference.get(), kFrames);
    // A known frame where the channels differ, worked out by hand at 200:
    // left' = mid + (left - right), right' = mid - (left - right).
    size_t known = 0;
    while (known < kFrames && std::fabs(as_written[2 * known] - as_written[2 * known + 1]) < 0.01f) ++known;
    ASSERT_LT(known, kFrames) << "the test song is not stereo";
    // Values on both sides of 100 and at the extremes; each must change the output.
    for (int percent : {0, 1, 50, 99, 101, 150, 200}) {
        SCOPED_TRACE(percent);
        // Two players are needed because each render uses up its own player's stream.
        Player floats = load(image, QFXM_PROFILE_EXACT, percent);
        Player pcm = load(image, QFXM_PROFILE_EXACT, percent);
        const std::vector<float> got = render_f32(floats.get(), kFrames);
        ASSERT_EQ(got.size(), as_written.size());
        std::vector<float> expected(as_written.size());
        for (size_t i = 0; i < kFrames; ++i) {
            widen(as_written[2 * i], as_written[2 * i + 1], percent, &expected[2 * i], &expected[2 * i + 1]);
        }
        // An exact match requires the player to do the same float operations in the same order as
        // widen.
        EXPECT_TRUE(same_bits(got, expected));
        EXPECT_FALSE(same_bits(got, as_written));
        // The 16-bit call is the same signal, converted as qfxm_float_to_s16 does.
        std::vector<int16_t> converted(got.size());
        qfxm_float_to_s16(got.data(), converted.data(), got.size());
        // With separation set, the 16-bit call still equals the float signal put through
        // qfxm_float_to_s16.
        EXPECT_EQ(render_s16(pcm.get(), kFrames), converted);
        if (percent == 0) {
            EXPECT_EQ(frames_with_unequal_channels(converted), 0u);
        }
        if (percent == 200) {
            const float l = as_written[2 * known], r = as_written[2 * known + 1];
            // Exact float equality with the hand-worked form at 200.
            EXPECT_EQ(got[2 * known], (l + r) * 0.5f + (l - r));
            EXPECT_EQ(got[2 * known + 1], (l + r) * 0.5f - (l - r));
        }
    }
}

TEST(StereoSeparation, MonoGivesEqualChannelsInBothProfiles) {
    const std::vector<uint8_t> image = stereo_song();
    for (int profile : {QFXM_PROFILE_EXACT, QFXM_PROFILE_TRACKER}) {
        SCOPED_TRACE(profile);
        Player p = load(image, profile, 0);
        qfxm_set_passes(p.get(), 1);
        // Up to 60 seconds with one pass; the render stops early if the song ends first.
        const std::vector<int16_t> pcm = render_s16(p.get(), 60 * 44100);
        EXPECT_EQ(frames_with_unequal_channels(pcm), 0u);
        int loud = 0;
        for (int16_t v : pcm) loud += std::abs(v) > 500;
        // Mono must keep the loudness, not cancel it: the same 2% over 500 test as has_sound.
        EXPECT_GT(loud, static_cast<int>(pcm.size() / 50)) << "mono lost the sound";
    }
}

TEST(StereoSeparation, AChangeAppliesFromTheNextBlockMixed) {
    const std::vector<uint8_t> image = stereo_song();
    Player reference = load(image);
    const std::vector<int16_t> as_written = render_s16(reference.get(), 40 * kBlockFrames);
    // The first block whose channels differ, so that keeping it shows.
    size_t block = 0;
    // Copies block b of the reference: kBlockFrames frames starting at sample offset 2 * b *
    // kBlockFrames.
    auto block_of = [&](size_t b) {
        const auto from = as_written.begin() + static_cast<std::ptrdiff_t>(2 * b * kBlockFrames);
        return std::vector<int16_t>(from, from + static_cast<std::ptrdiff_t>(2 * kBlockFrames));
    };
    while (block < 39 && frames_with_unequal_channels(block_of(block)) == 0) ++block;
    ASSERT_LT(block, 39u) << "the test song is not stereo";
    Player p = load(image);
    // Stops 100 frames into that block, so part of the block is already mixed when the setting
    // changes.
    render_s16(p.get(), block * kBlockFrames + 100);
    ASSERT_EQ(qfxm_set_stereo_separation(p.get(), 0), 0);
    // The rest of the block already mixed is handed out as it was.
    const std::vector<int16_t> rest = render_s16(p.get(), kBlockFrames - 100);
    const std::vector<int16_t> kept = block_of(block);
    // The 784 frames left in the block match the reference from sample offset 200, that is frame
    // 100, unchanged by the new setting.
    EXPECT_TRUE(std::equal(rest.begin(), rest.end(), kept.begin() + 200));
    // The next five whole blocks are fully mono.
    EXPECT_EQ(frames_with_unequal_channels(render_s16(p.get(), 5 * kBlockFrames)), 0u);
}

TEST(StereoSeparation, ASeekRendersWhatAFreshPlayerWithTheSameSeparationRenders) {
    const std::vector<uint8_t> image = stereo_song();
    struct Case {
        const char* what;
        int separation;
        double seconds;
    };
    // 1.3 s is frame 57330, inside a block; 884 * 5 / 44100 s is frame 4420, exactly at the start
    // of block 5; 2.05 s is frame 90405.
    for (const Case& c : {Case{"wider, mid-block", 170, 1.3}, Case{"narrower, on a block", 30, 884.0 * 5 / 44100},
                          Case{"as written after another value", 100, 2.05}}) {
        SCOPED_TRACE(c.what);
        // llround keeps a product that lands just under an integer, such as 4419.9999, from
        // truncating to the frame before.
        const auto frame = static_cast<size_t>(std::llround(c.seconds * 44100));
        Player fresh = load(image, QFXM_PROFILE_EXACT, c.separation);
        const std::vector<int16_t> whole = render_s16(fresh.get(), frame + 20000);
        // A player that played and was set otherwise before the seek.
        Player seeking = load(image, QFXM_PROFILE_EXACT, 0);
        render_s16(seeking.get(), 30000);
        ASSERT_EQ(qfxm_set_stereo_separation(seeking.get(), c.separation), 0);
        ASSERT_EQ(qfxm_seek_seconds(seeking.get(), c.seconds), 0);
        const std::vector<int16_t> after = render_s16(seeking.get(), 20000);
        EXPECT_TRUE(std::equal(after.begin(), after.end(), whole.begin() + static_cast<std::ptrdiff_t>(2 * frame)));
    }
}

TEST(StereoSeparation, WrongValuesAreRefusedAndChangeNothing) {
    EXPECT_EQ(qfxm_set_stereo_separation(nullptr, 100), -1);
    EXPECT_EQ(qfxm_set_stereo_separation(nullptr, 0), -1);
    const std::vector<uint8_t> image = stereo_song();
    Player plain = load(image);
    const std::vector<int16_t> expected = render_s16(plain.get(), 44100);
    Player p = load(image);
    // Everything outside 0 to 200 is refused, including the extremes of int.
    for (int percent : {-1, 201, 1000, INT_MIN, INT_MAX}) EXPECT_EQ(qfxm_set_stereo_separation(p.get(), percent), -1) << percent;
    // A refused value leaves the output exactly as the default player's.
    EXPECT_EQ(render_s16(p.get(), 44100), expected);
    Player narrowed = load(image, QFXM_PROFILE_EXACT, 0);
    EXPECT_EQ(qfxm_set_stereo_separation(narrowed.get(), 201), -1);
    // A refused value after an accepted one keeps the accepted 0, so the output stays mono.
    EXPECT_EQ(frames_with_unequal_channels(render_s16(narrowed.get(), 44100)), 0u) << "a refused value undid the set one";
    Player widest = load(image);
    // 200 is the top of the accepted range.
    EXPECT_EQ(qfxm_set_stereo_separation(widest.get(), 200), 0);
}
}  // namespace
