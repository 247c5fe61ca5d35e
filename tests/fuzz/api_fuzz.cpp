// Fuzz target: the library's C API as a program might drive it: a song from
// the fuzzer's description in either profile, then any sequence of renders of any size,
// seeks by order and by time, pass limits, mutes, queries (the tracker
// view's among them), reloads and frees. Two promises are checked as it
// goes: a seek by time renders what a fresh player with the same passes and
// mutes renders from that frame, and the frames left are what is rendered.
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "fuzz_song.h"
#include "quillfen/xm.h"

namespace {
// Number of frames compared after each accepted seek by time; both the fresh player and the sought
// player render exactly this many, so a mismatch anywhere in the first 300 frames traps.
constexpr size_t kCheckedFrames = 300;
// Seeks by time are mostly drawn from 0 to this many seconds (case 9), and check_frames_left only
// runs when the remaining length is within it, e.g. at most 32000 frames at 8000 Hz.
constexpr int64_t kLongestCheckedSeconds = 4;

// Mirrors the passes and mutes the player has been given, so check_seek can build a fresh player
// with the same settings; a reload resets it alongside the player.
struct Settings {
    int passes = 0;
    uint32_t muted = 0;
    int profile = QFXM_PROFILE_EXACT;
};

// Copies one set_passes or mute_channel call into settings; negative pass counts leave the
// recorded value unchanged, and channels outside 0 to 31 are dropped because the mute mask is 32
// bits wide and shifting by 32 or more is undefined.
void follow(Settings* settings, int passes, int channel, int muted, bool mute_call) {
    if (!mute_call) {
        if (passes >= 0) settings->passes = passes;
        return;
    }
    if (channel < 0 || channel >= 32) return;
    const uint32_t bit = uint32_t{1} << channel;
    settings->muted = muted ? (settings->muted | bit) : (settings->muted & ~bit);
}

// After a seek to seconds: what follows equals a fresh player's frames there.
void check_seek(const std::vector<uint8_t>& image, unsigned rate, const Settings& settings, qfxm_player* player,
                double seconds) {
    // The seek target in frames, rounded to nearest: 1.5 seconds at 8000 Hz gives frame 12000.
    const auto frame = static_cast<size_t>(std::llround(seconds * rate));
    qfxm_player* fresh = qfxm_load_profile(image.data(), image.size(), rate, settings.profile, nullptr, 0);
    qfxm_set_passes(fresh, settings.passes);
    for (int c = 0; c < 32; ++c) {
        if (settings.muted >> c & 1u) qfxm_mute_channel(fresh, c, 1);
    }
    // Stereo buffers: the skip buffer holds 4096 frames, so the fresh player reaches the target in
    // chunks of at most 4096 frames.
    std::vector<float> skipped(2 * 4096), expected(2 * kCheckedFrames), got(2 * kCheckedFrames);
    for (size_t done = 0; done < frame;) {
        const size_t n = qfxm_render_f32(fresh, skipped.data(), std::min<size_t>(4096, frame - done));
        if (n == 0) __builtin_trap();  // the seek was accepted, so the fresh player reaches the frame
        done += n;
    }
    const size_t want = qfxm_render_f32(fresh, expected.data(), kCheckedFrames);
    const size_t have = qfxm_render_f32(player, got.data(), kCheckedFrames);
    // Frame counts must match and the samples must match bit for bit, so any drift or rounding
    // difference from the seek traps.
    if (want != have || std::memcmp(expected.data(), got.data(), want * 2 * sizeof(float)) != 0) __builtin_trap();
    qfxm_free(fresh);
}

// Renders the player to its end and traps if the total differs from what frames_left reported;
// negative or long remainders are skipped, and the player is left finished for the steps that
// follow.
void check_frames_left(qfxm_player* player, unsigned rate) {
    const int64_t left = qfxm_frames_left(player);
    if (left < 0 || left > kLongestCheckedSeconds * rate) return;
    std::vector<int16_t> pcm(2 * 4096);
    int64_t rendered = 0;
    for (size_t n; (n = qfxm_render_s16(player, pcm.data(), 4096)) > 0;) rendered += static_cast<int64_t>(n);
    if (rendered != left) __builtin_trap();
}

// Feeds the tracker view's queries indices from -2 up to past any generated pattern, row or order,
// and row buffer sizes from -1 to 40.
void view_queries(FuzzInput& in, qfxm_player* player) {
    qfxm_cell cells[40];
    const int pattern = in.range(-2, 20);
    qfxm_pattern_rows(player, pattern);
    qfxm_get_row(player, pattern, in.range(-2, 70), cells, in.range(-1, 40));
    std::vector<unsigned char> channels(40 * sizeof(qfxm_channel) + 64);
    // Struct sizes from 0 to 8 bytes past the real size exercise callers built against smaller or
    // larger channel structs.
    const auto struct_size = static_cast<size_t>(in.range(0, static_cast<int>(sizeof(qfxm_channel)) + 8));
    const int count = in.range(-1, 40);
    // Only counts whose total bytes fit the 40-struct-plus-64-byte buffer are passed, so the
    // library never writes past it.
    if (count >= 0 && static_cast<size_t>(count) * struct_size <= channels.size()) {
        qfxm_get_channels(player, reinterpret_cast<qfxm_channel*>(channels.data()), count, struct_size);
    }
    qfxm_order_seconds(player, in.range(-2, 20));
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput in(data, size);
    // Half the inputs use 8000 Hz; otherwise the span of 49101 values needs a two-byte draw.
    const unsigned rate = in.chance(128) ? 8000 : static_cast<unsigned>(in.range(900, 50000));
    Settings settings;
    settings.profile = in.chance(128) ? QFXM_PROFILE_TRACKER : QFXM_PROFILE_EXACT;
    // The image is written once and reused by every reload in case 7.
    const std::vector<uint8_t> image = xmw::write(fuzz_song(in, settings.profile == QFXM_PROFILE_TRACKER));
    qfxm_player* player = qfxm_load_profile(image.data(), image.size(), rate, settings.profile, nullptr, 0);
    std::vector<int16_t> pcm(2 * 5000);
    std::vector<float> floats(2 * 5000);
    // At most 64 operations, stopping as soon as the input bytes run out.
    for (int step = 0; step < 64 && in.left() > 0; ++step) {
        // Values 12 and 13 fall to the default, a single-frame render, which lets the player
        // advance in small steps.
        switch (in.range(0, 13)) {
            case 0: qfxm_render_s16(player, pcm.data(), static_cast<size_t>(in.range(0, 5000))); break;
            case 1: qfxm_render_f32(player, floats.data(), static_cast<size_t>(in.range(0, 5000))); break;
            case 2: qfxm_seek_order(player, in.range(-2, 20)); break;
            case 3: {
                const int passes = in.range(-2, 3);
                qfxm_set_passes(player, passes);
                follow(&settings, passes, 0, 0, false);
                break;
            }
            case 4: {
                const int channel = in.range(-2, 40), muted = in.range(0, 1);
                qfxm_mute_channel(player, channel, muted);
                follow(&settings, 0, channel, muted, true);
                break;
            }
            case 5: {
                qfxm_position position;
                qfxm_get_position(player, &position);
                qfxm_info info;
                qfxm_get_info(player, &info);
                break;
            }
            case 6:
                qfxm_instrument_name(player, in.range(-1, 6));
                qfxm_sample_name(player, in.range(-1, 6), in.range(-1, 17));
                break;
            case 7:
                qfxm_free(player);
                player = qfxm_load_profile(image.data(), image.size(), rate, settings.profile, nullptr, 0);
                // A reloaded player has no pass limit or mutes, so the mirror is cleared too; only
                // the profile carries over.
                settings = {0, 0, settings.profile};
                break;
            // Up to 10000 samples, which is the whole float buffer of 5000 stereo frames.
            case 8: qfxm_float_to_s16(floats.data(), pcm.data(), static_cast<size_t>(in.range(0, 10000))); break;
            case 9: {
                // Mostly within the first seconds, where the check stays quick.
                const int choice = in.range(0, 255);
                // Choices 0 to 3 give a negative, NaN, huge and infinite time; the rest give 0 to
                // 4 seconds in millisecond steps.
                const double seconds = choice < 4     ? (choice == 0   ? -1.0
                                                         : choice == 1 ? std::numeric_limits<double>::quiet_NaN()
                                                         : choice == 2 ? 1e12
                                                                       : std::numeric_limits<double>::infinity())
                                       : in.range(0, kLongestCheckedSeconds * 1000) / 1000.0;
                // The comparison runs only when the seek returns 0 and a player exists.
                if (qfxm_seek_seconds(player, seconds) == 0 && player) check_seek(image, rate, settings, player, seconds);
                break;
            }
            case 10: check_frames_left(player, rate); break;
            case 11: view_queries(in, player); break;
            default: qfxm_render_s16(player, pcm.data(), 1); break;
        }
    }
    qfxm_free(player);
    return 0;
}
