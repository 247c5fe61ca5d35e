// Seeking is bit for bit: after qfxm_seek_seconds(t) a player renders what
// a player rendering from the start renders from frame round(t * rate) on,
// for songs from the writer that keep envelopes, vibratos, ramps, loops,
// note delays and pattern loops busy, and for the Debian songs, on every
// mixer path and in both profiles.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <random>
#include <tuple>

#include "music/mixer.h"
#include "quillfen/xm.h"
#include "support/mod_songs.h"
#include "support/song_files.h"
#include "support/xm_params.h"
#include "s3m_writer.h"
#include "xm_writer.h"

namespace {
constexpr unsigned kRate = 44100;
constexpr size_t kCompared = 3000;  // frames compared after each seek

struct PlayerFree {
    void operator()(qfxm_player* p) const { qfxm_free(p); }
};
using Player = std::unique_ptr<qfxm_player, PlayerFree>;

struct PlayerSetup {
    int passes = 0;
    uint32_t muted = 0;
};

// The profile the players of a test load in.
int profile = QFXM_PROFILE_EXACT;

Player make_player(const std::vector<uint8_t>& image, const PlayerSetup& setup) {
    Player p(qfxm_load_profile(image.data(), image.size(), kRate, profile, nullptr, 0));
    EXPECT_TRUE(p);
    qfxm_set_passes(p.get(), setup.passes);
    for (int c = 0; c < 32; ++c) {
        if (setup.muted >> c & 1u) qfxm_mute_channel(p.get(), c, 1);
    }
    return p;
}

// Up to frames frames from the start, as float (the signal before rounding).
std::vector<float> render_from_start(const std::vector<uint8_t>& image, const PlayerSetup& setup, size_t frames) {
    Player p = make_player(image, setup);
    std::vector<float> out(2 * frames);
    out.resize(2 * qfxm_render_f32(p.get(), out.data(), frames));
    return out;
}

// The passes a fresh player with this setup has completed after frame frames.
int passes_at(const std::vector<uint8_t>& image, const PlayerSetup& setup, size_t frame) {
    Player p = make_player(image, setup);
    std::vector<float> sink(2 * 4096);
    for (size_t done = 0; done < frame;) {
        const size_t n = qfxm_render_f32(p.get(), sink.data(), std::min<size_t>(4096, frame - done));
        if (n == 0) break;
        done += n;
    }
    qfxm_position position;
    qfxm_get_position(p.get(), &position);
    return position.passes;
}

// One seek of a table row: the time, and the pass limit set just before it
// (-1 leaves it as it is).
struct SeekStep {
    double seconds;
    int passes = -1;
};

std::vector<SeekStep> steps_at(const std::vector<double>& times) {
    std::vector<SeekStep> steps;
    for (double t : times) steps.push_back({t});
    return steps;
}

// Seeks to each time in turn on one player (the earlier seeks and renders
// left behind, and played_first seconds played before the first) and
// compares what follows with the render from the start of a fresh player
// with the pass limit then in force; with count_passes, the passes the
// player reports too.
void expect_seeks_exact(const std::vector<uint8_t>& image, PlayerSetup setup, const std::vector<SeekStep>& steps,
                        double played_first = 0, bool count_passes = false) {
    double latest = 0;
    for (const SeekStep& step : steps) latest = std::max(latest, step.seconds);
    const size_t wanted = static_cast<size_t>(latest * kRate) + kCompared + 1;
    std::map<int, std::vector<float>> whole;  // by pass limit
    Player p = make_player(image, setup);
    std::vector<float> got(2 * kCompared);
    for (size_t done = 0; done < static_cast<size_t>(played_first * kRate);) {
        const size_t n = qfxm_render_f32(p.get(), got.data(), kCompared);
        if (n == 0) break;
        done += n;
    }
    for (const SeekStep& step : steps) {
        SCOPED_TRACE(::testing::Message() << "at " << step.seconds << " s, pass limit " << setup.passes);
        if (step.passes >= 0) {
            setup.passes = step.passes;
            qfxm_set_passes(p.get(), step.passes);
        }
        if (!whole.count(setup.passes)) whole[setup.passes] = render_from_start(image, setup, wanted);
        const std::vector<float>& reference = whole[setup.passes];
        const size_t total = reference.size() / 2;
        const auto frame = static_cast<size_t>(std::llround(step.seconds * kRate));
        if (frame > total) {
            EXPECT_EQ(qfxm_seek_seconds(p.get(), step.seconds), -1) << "beyond the last pass";
            continue;
        }
        ASSERT_EQ(qfxm_seek_seconds(p.get(), step.seconds), 0);
        qfxm_position position;
        qfxm_get_position(p.get(), &position);
        EXPECT_EQ(position.frames, frame);
        if (count_passes) {
            EXPECT_EQ(position.passes, passes_at(image, setup, frame));
        }
        const size_t n = qfxm_render_f32(p.get(), got.data(), kCompared);
        ASSERT_EQ(n, std::min(kCompared, total - frame));
        ASSERT_EQ(std::memcmp(got.data(), reference.data() + 2 * frame, n * 2 * sizeof(float)), 0);
    }
}

// Four channels that keep every kind of state moving: an instrument with
// looping volume and panning envelopes, fadeout and auto-vibrato; a
// ping-pong sample; vibrato, tone portamento, tremolo, retriggers, note
// delays, sample offsets and a finetune written into a sample; a pattern
// loop, a pattern delay, tempo changes, and a jump that makes the second
// pass start elsewhere. And what the tracker profile keeps besides: a
// tremor's lasting mute, key-offs on later ticks, a note stopped by its
// sample offset, a delayed note repeated by a pattern delay, and global
// volume set and slid. A global volume slide with no parameter of its own
// opens each pattern: a start that kept the memory of the slide later in
// the pattern would slide there.
std::vector<uint8_t> busy_song() {
    xmw::Song song;
    song.channels = 4;
    song.speed = 5;
    song.orders = {0, 1, 0, 1};
    song.restart = 1;
    xmw::Instrument lead = xmw::single_sample_instrument(xmw::sine_sample(600, 37, true, 12000));
    lead.samples[0].loop = xmw::forward_loop;
    lead.samples[0].loop_start = 100;
    lead.samples[0].loop_length = 500;
    lead.volume = {{{0, 64}, {8, 20}, {20, 50}, {40, 10}}, 2, 1, 3, kEnvelopeOn | kEnvelopeSustain | kEnvelopeLoop, {}};
    lead.panning = {{{0, 10}, {15, 54}, {30, 32}}, 0, 0, 2, kEnvelopeOn | kEnvelopeLoop, {}};
    lead.fadeout = 900;
    lead.vibrato_type = 1;
    lead.vibrato_sweep = 20;
    lead.vibrato_depth = 6;
    lead.vibrato_rate = 9;
    xmw::Instrument pad = xmw::single_sample_instrument(xmw::sine_sample(300, 71, false, 100));
    pad.samples[0].loop = xmw::pingpong_loop;
    pad.samples[0].loop_start = 40;
    pad.samples[0].loop_length = 200;
    xmw::Instrument hit = xmw::single_sample_instrument(xmw::sine_sample(2500, 13, true, 20000));
    song.instruments = {lead, pad, hit};
    for (int p = 0; p < 2; ++p) {
        xmw::Pattern pattern{32, {}, xmw::Coding::packed};
        auto at = [&](int row, int channel) -> xmw::Cell& { return pattern.at(row, channel, song.channels); };
        for (int row = 0; row < 32; row += 4) {
            at(row, 0) = {static_cast<uint8_t>(40 + row / 2 + p), 1, 0, kEffectVibrato, 0x46};
            at(row + 2, 0) = {kFileNoteKeyOff, 0, 0, 0, 0};  // fadeout and the envelopes' release
            at(row + 1, 1) = {static_cast<uint8_t>(50 - row / 4), 2, volume_set(32), kEffectTonePortamento, 0x20};
            at(row + 3, 1) = {0, 0, volume_command(kVolumeSlideDown, 8), kEffectTremolo, 0x58};
            at(row, 2) = {static_cast<uint8_t>(30 + row), 3, 0, kEffectExtended, extended(kExtendedNoteDelay, 3)};
            at(row + 2, 2) = {static_cast<uint8_t>(36 + row), 3, volume_set(48), kEffectSampleOffset, 0x03};
            at(row + 1, 3) = {static_cast<uint8_t>(60 - row), 2, 0, kEffectMultiRetrigger, 0x32};
        }
        for (int row = 1; row < 32; row += 8) {
            at(row, 0) = {0, 0, 0, kEffectTremor, 0x21};
            at(row + 2, 0) = {0, 0, 0, kEffectExtended, extended(kExtendedFineVolumeUp, 2)};  // ends the mute
            at(row + 6, 0) = {0, 0, 0, kEffectKeyOff, 0x02};
        }
        at(9, 2) = {44, 3, 0, kEffectSampleOffset, 0xFF};  // beyond the sample's end
        at(22, 1) = {47, 2, 0, kEffectExtended, extended(kExtendedNoteDelay, 2)};
        at(22, 3) = {0, 0, 0, kEffectExtended, extended(kExtendedPatternDelay, 1)};
        at(2, 3) = {0, 0, 0, kEffectGlobalVolumeSlide, 0x00};
        at(6, 3) = {0, 0, 0, kEffectSetGlobalVolume, 0x30};
        at(18, 3) = {0, 0, 0, kEffectGlobalVolumeSlide, 0x04};
        at(26, 3) = {0, 0, 0, kEffectSetGlobalVolume, 0x40};
        at(5, 2).effect = kEffectExtended;
        at(5, 2).param = extended(kExtendedSetFinetune, 0xA);  // written into the sample
        at(8, 3) = {0, 0, 0, kEffectExtended, extended(kExtendedPatternLoop, 0)};
        at(11, 3) = {0, 0, 0, kEffectExtended, extended(kExtendedPatternLoop, 2)};  // rows 8-11 three times
        at(14, 3) = {0, 0, 0, kEffectExtended, extended(kExtendedPatternDelay, 1)};  // held a row longer
        at(20, 3) = {0, 0, 0, kEffectSetSpeedTempo, static_cast<uint8_t>(p ? 0x60 : 0x98)};
        if (p == 1) at(31, 3) = {0, 0, 0, kEffectPositionJump, 0x00};
        song.patterns.push_back(pattern);
    }
    return xmw::write(song);
}

// An S3M that keeps the ST3 rules' memories, slides, retriggers, row
// delays, pattern loops and tempo changes busy.
std::vector<uint8_t> busy_s3m_song() {
    s3mw::Song song;
    song.channels = 4;
    song.orders = {0, 254, 1, 0, 255};
    song.tempo = 140;
    for (int i = 0; i < 2; ++i) {
        s3mw::Instrument in;
        for (int k = 0; k < 2000; ++k) in.frames.push_back(static_cast<int>(std::lround(100 * std::sin(k * (0.05 + 0.03 * i)))));
        in.loop = i == 0;
        in.loop_start = 500;
        in.loop_end = 2000;
        in.volume = static_cast<uint8_t>(48 + 8 * i);
        in.c4speed = i ? 11025 : 8363;
        song.instruments.push_back(in);
    }
    for (int p = 0; p < 2; ++p) {
        s3mw::Pattern pattern;
        auto at = [&](int row, int channel) -> s3mw::Cell& { return pattern.at(row, channel, song.channels); };
        for (int row = 0; row < 64; row += 4) at(row, 0) = {s3mw::note(4 + p, row % 12), 1, -1, 'H', 0x46};
        at(2, 0) = {255, 0, -1, 'D', 0x03};
        at(3, 0) = {255, 0, -1, 'E', 0x00};
        at(6, 0) = {255, 0, 40, 'K', 0x20};
        at(1, 1) = {s3mw::note(3, 4), 2, -1, 'Q', 0x93};
        at(9, 1) = {s3mw::note(5, 0), 0, -1, 'G', 0x08};
        at(13, 1) = {255, 0, -1, 'L', 0x04};
        at(17, 1) = {s3mw::note(4, 7), 2, -1, 'S', 0xD2};
        at(21, 1) = {s3mw::note(4, 7), 1, -1, 'O', 0x03};
        at(25, 1) = {254, 0, -1, 0, 0};
        at(5, 2) = {s3mw::note(2, 9), 1, 20, 'J', 0x37};
        at(6, 2) = {255, 0, -1, 'F', 0x08};
        at(10, 2) = {255, 0, -1, 'I', 0x21};
        at(14, 2) = {255, 0, -1, 'R', 0x64};
        at(18, 2) = {255, 0, -1, 'X', 0x20};
        at(8, 3) = {255, 0, -1, 'S', 0xB0};
        at(11, 3) = {255, 0, -1, 'S', 0xB2};
        at(14, 3) = {255, 0, -1, 'S', 0xE1};
        at(16, 3) = {255, 0, -1, 'V', 0x30};
        at(20, 3) = {255, 0, -1, 'T', static_cast<uint8_t>(p ? 0x60 : 0x98)};
        at(24, 3) = {255, 0, -1, 'A', 0x04};
        if (p == 1) at(31, 3) = {255, 0, -1, 'B', 0x03};
        song.patterns.push_back(pattern);
    }
    return s3mw::write(song);
}

std::vector<double> spread_times(double until, int count, unsigned seed) {
    std::mt19937 rng(seed);
    std::vector<double> times;
    for (int i = 0; i < count; ++i) times.push_back(std::uniform_real_distribution<double>(0, until)(rng));
    return times;
}

class SeekPaths : public ::testing::TestWithParam<std::tuple<MixerIsa, int>> {
protected:
    void SetUp() override {
        profile = std::get<1>(GetParam());
        if (!mixer_use_isa(std::get<0>(GetParam()))) GTEST_SKIP() << "not on this processor";
    }
    void TearDown() override {
        mixer_use_isa(mixer_best_isa());
        profile = QFXM_PROFILE_EXACT;
    }
};

TEST_P(SeekPaths, AWriterSongAtAnyTimeIsTheRenderFromTheStart) {
    const std::vector<uint8_t> image = busy_song();
    qfxm_player* probe = qfxm_load_profile(image.data(), image.size(), kRate, profile, nullptr, 0);
    qfxm_info info;
    qfxm_get_info(probe, &info);
    qfxm_free(probe);
    const double pass = info.seconds;
    ASSERT_GT(pass, 5);
    struct Case {
        const char* name;
        PlayerSetup setup;
        std::vector<SeekStep> steps;
        double played_first = 0;
    };
    std::vector<double> spread = spread_times(2.5 * pass, 14, 5);
    // Backwards, to the very start, onto the same time twice, into the
    // second and third passes.
    spread.insert(spread.end(), {0.0, 1e-9, 0.0113, 0.0113, 2.3, 0.02, pass, pass + 0.5, 2 * pass + 1});
    // The opening global volume slide plays from about 0.2 s.
    const std::vector<double> opening = {0.0, 0.15, 0.19, 0.23, pass * 0.5};
    const Case cases[] = {
        {"forever", {0, 0}, steps_at(spread)},
        {"two passes, seeks past their end refused", {2, 0}, steps_at({1.0, 2 * pass - 0.01, 2 * pass + 3, pass * 1.5, 0.5})},
        {"channels 2 and 4 muted", {0, 0b1010}, steps_at(spread_times(2 * pass, 8, 9))},
        // The jump lives in channel 4: muted, the song still goes its way.
        {"the channel with the jump muted", {1, 0b1000}, steps_at(spread_times(3 * pass, 8, 11))},
        // Every memory of the song used before the first seek, whose first
        // snapshot is then taken from a player that has played.
        {"a pass and a half played before the seeks", {0, 0}, steps_at(opening), 1.5 * pass},
        {"the pass limit raised and lifted between seeks",
         {1, 0},
         {{pass}, {1.5 * pass, 2}, {0.5 * pass}, {2 * pass + 0.1}, {1.5 * pass, 0}, {2.5 * pass}, {0.5 * pass, 1},
          {pass + 0.1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        expect_seeks_exact(image, c.setup, c.steps, c.played_first, true);
    }
}

TEST_P(SeekPaths, AnS3mAtAnyTimeIsTheRenderFromTheStart) {
    if (profile != QFXM_PROFILE_TRACKER) GTEST_SKIP() << "S3M plays in the tracker profile only";
    const std::vector<uint8_t> image = busy_s3m_song();
    qfxm_player* probe = qfxm_load_profile(image.data(), image.size(), kRate, profile, nullptr, 0);
    ASSERT_TRUE(probe);
    qfxm_info info;
    qfxm_get_info(probe, &info);
    qfxm_free(probe);
    const double pass = info.seconds;
    ASSERT_GT(pass, 3);
    std::vector<double> spread = spread_times(2.5 * pass, 12, 7);
    spread.insert(spread.end(), {0.0, 0.0113, 0.0113, pass, pass + 0.5});
    expect_seeks_exact(image, {0, 0}, steps_at(spread), 0, true);
    expect_seeks_exact(image, {0, 0b0100}, steps_at(spread_times(2 * pass, 6, 3)), 0, true);
}

// A mute changes what is heard, never what plays: unmuted again, the
// channel sounds as if it had never been muted.
TEST_P(SeekPaths, UnmutingPicksTheSongUpAsIfNeverMuted) {
    const std::vector<uint8_t> image = busy_song();
    Player p = make_player(image, {0, 0b1001});  // the jump and the lead's channels
    const size_t played = 3 * kRate, heard = kRate;
    std::vector<float> got(2 * (played + heard));
    ASSERT_EQ(qfxm_render_f32(p.get(), got.data(), played), played);
    qfxm_mute_channel(p.get(), 0, 0);
    qfxm_mute_channel(p.get(), 3, 0);
    ASSERT_EQ(qfxm_render_f32(p.get(), got.data() + 2 * played, heard), heard);
    const std::vector<float> never_muted = render_from_start(image, {}, played + heard);
    // The block under way when the mute ended was mixed while muted.
    const size_t from = played + kRate / 10;
    EXPECT_EQ(std::memcmp(got.data() + 2 * from, never_muted.data() + 2 * from, 2 * (played + heard - from) * sizeof(float)), 0);
    EXPECT_NE(std::memcmp(got.data(), never_muted.data(), 2 * played * sizeof(float)), 0);
}

TEST_P(SeekPaths, MutingBetweenSeeksSeeksIntoTheSongMutedFromItsStart) {
    const std::vector<uint8_t> image = busy_song();
    Player p = make_player(image, {});
    std::vector<float> buffer(2 * kCompared);
    qfxm_render_f32(p.get(), buffer.data(), kCompared);
    ASSERT_EQ(qfxm_seek_seconds(p.get(), 7.25), 0);
    qfxm_mute_channel(p.get(), 1, 1);
    ASSERT_EQ(qfxm_seek_seconds(p.get(), 3.5), 0);
    ASSERT_EQ(qfxm_render_f32(p.get(), buffer.data(), kCompared), kCompared);
    const std::vector<float> muted = render_from_start(image, {0, 0b10}, 4 * kRate);
    const size_t frame = static_cast<size_t>(std::llround(3.5 * kRate));
    EXPECT_EQ(std::memcmp(buffer.data(), muted.data() + 2 * frame, buffer.size() * sizeof(float)), 0);
}

// The busy song's E5 has written a finetune into its sample by the end of a
// pass, and its global volume slide a memory; a start from an order is a
// fresh start, with the samples as loaded and the memory forgotten.
// A MOD song plays by ProTracker's rules, in the tracker profile alone.
TEST(SeekMod, AModSongAtAnyTimeIsTheRenderFromTheStart) {
    profile = QFXM_PROFILE_TRACKER;
    const std::vector<uint8_t> image = busy_mod_song();
    qfxm_player* probe = qfxm_load_profile(image.data(), image.size(), kRate, profile, nullptr, 0);
    ASSERT_NE(probe, nullptr);
    qfxm_info info;
    qfxm_get_info(probe, &info);
    qfxm_free(probe);
    const double pass = info.seconds;
    ASSERT_GT(pass, 2);
    expect_seeks_exact(image, {0, 0}, steps_at(spread_times(2.5 * pass, 10, 3)));
    expect_seeks_exact(image, {0, 0b0100}, steps_at({pass * 0.7, 0.1, pass + 0.2}));
    profile = QFXM_PROFILE_EXACT;
}

TEST(SeekOrder, StartsAgainWithTheSamplesAsLoaded) {
    const std::vector<uint8_t> image = busy_song();
    Player p = make_player(image, {});
    std::vector<float> buffer(2 * kCompared);
    for (int i = 0; i < 200; ++i) qfxm_render_f32(p.get(), buffer.data(), kCompared);
    ASSERT_EQ(qfxm_seek_order(p.get(), 0), 0);
    // Past the opening global volume slide, which must not remember the
    // one played later in the pass.
    buffer.resize(2 * kRate);
    ASSERT_EQ(qfxm_render_f32(p.get(), buffer.data(), kRate), kRate);
    const std::vector<float> fresh = render_from_start(image, {}, kRate);
    EXPECT_EQ(std::memcmp(buffer.data(), fresh.data(), buffer.size() * sizeof(float)), 0);
}

TEST_P(SeekPaths, TheDebianSongsAtAnyTimeAreTheRenderFromTheStart) {
    const auto files = debian_song_files();
    if (files.empty()) GTEST_SKIP() << "no songs in QF_SONG_DIR";
    unsigned seed = 1;
    for (const auto& path : files) {
        SCOPED_TRACE(path.filename().string());
        // The shortest songs are past their first pass by 20 s.
        expect_seeks_exact(file_bytes(path), {}, steps_at(spread_times(30, 4, seed++)));
        if (HasFatalFailure()) return;
    }
}

INSTANTIATE_TEST_SUITE_P(EveryPathAndProfile, SeekPaths,
                         ::testing::Combine(::testing::Values(MixerIsa::portable, MixerIsa::avx2, MixerIsa::avx512),
                                            ::testing::Values(QFXM_PROFILE_EXACT, QFXM_PROFILE_TRACKER)),
                         [](const auto& info) {
                             return std::string(mixer_isa_name(std::get<0>(info.param))) + "_" +
                                    qfxm_profile_name(std::get<1>(info.param));
                         });
}  // namespace
