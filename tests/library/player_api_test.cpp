// The C API as programs use it: any number of players at once, passes,
// seeking, muting, float output, and wrong arguments.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <optional>
#include <random>
#include <thread>

#include "library_songs.h"
#include "quillfen/xm.h"

namespace {
struct PlayerFree {
    // Lets Player free its handle through qfxm_free when it goes out of scope.
    void operator()(qfxm_player* p) const { qfxm_free(p); }
};
using Player = std::unique_ptr<qfxm_player, PlayerFree>;

// A failed load records a test failure that carries the reason, but still returns the null Player.
// why starts as "unset", so a failure that writes no message shows up.
Player load(const std::vector<uint8_t>& image, unsigned rate = 44100) {
    char why[128] = "unset";
    Player p(qfxm_load(image.data(), image.size(), rate, why, sizeof why));
    EXPECT_TRUE(p) << why;
    return p;
}

// Everything the player renders until its passes end, in chunks of chunk frames.
std::vector<int16_t> render_all(qfxm_player* p, size_t chunk = 1000) {
    std::vector<int16_t> out, buffer(2 * chunk);
    // Each call returns a count of frames, two samples each, and 0 once the passes end. The player
    // must have a finite pass count set first: the default plays forever, and this loop would
    // never end.
    size_t got = 0;
    while ((got = qfxm_render_s16(p, buffer.data(), chunk)) > 0) out.insert(out.end(), buffer.begin(), buffer.begin() + 2 * got);
    return out;
}

// Reference output: a fresh player rendered to its end, with nothing else going on.
std::vector<int16_t> one_pass_alone(const std::vector<uint8_t>& image, int passes = 1) {
    Player p = load(image);
    qfxm_set_passes(p.get(), passes);
    return render_all(p.get());
}

// Counts as sound when more than 2% of the samples exceed 500 in magnitude. For example, 100000
// samples need over 2000 loud ones.
bool has_sound(const std::vector<int16_t>& pcm) {
    int loud = 0;
    for (int16_t v : pcm) loud += std::abs(v) > 500;
    return loud > static_cast<int>(pcm.size() / 50);
}

// Three players are rendered in turn with random chunk sizes. Each must match its song rendered
// alone, which shows that players share no state and that chunking does not change the output.
TEST(LibraryPlayers, InterleavedPlayersOnOneThreadEachEqualTheirSongAlone) {
    std::vector<std::vector<uint8_t>> images;
    for (unsigned seed : {1u, 2u, 3u}) images.push_back(library_song(seed).image());
    std::vector<Player> players;
    std::vector<std::vector<int16_t>> outputs(images.size());
    for (const auto& image : images) {
        players.push_back(load(image));
        qfxm_set_passes(players.back().get(), 1);
    }
    // A fixed seed gives the same chunk sizes on every run.
    std::mt19937 rng(7);
    std::vector<int16_t> buffer(2 * 3000);
    // The loop keeps going until a full round in which every player returned 0.
    for (bool any = true; any;) {
        any = false;
        for (size_t i = 0; i < players.size(); ++i) {
            // 1 + rng() % 3000 is never 0, so a return of 0 comes from an ended song and not from
            // asking for no frames.
            const size_t got = qfxm_render_s16(players[i].get(), buffer.data(), 1 + rng() % 3000);
            outputs[i].insert(outputs[i].end(), buffer.begin(), buffer.begin() + 2 * got);
            any = any || got > 0;
        }
    }
    for (size_t i = 0; i < images.size(); ++i) {
        const std::vector<int16_t> alone = one_pass_alone(images[i]);
        EXPECT_TRUE(has_sound(alone));
        EXPECT_EQ(outputs[i], alone) << "song " << i;
    }
}

// The channel counts are 3 + seed % 3: seeds 11, 12, 13 and 14 give 5, 3, 4 and 5 channels.
TEST(LibraryPlayers, FourThreadsEachRenderingADifferentSongEqualTheSongAlone) {
    std::vector<std::vector<uint8_t>> images;
    for (unsigned seed : {11u, 12u, 13u, 14u}) images.push_back(library_song(seed, 3 + seed % 3).image());
    // Sized before the threads start, so each thread writes only its own slot and the vector never
    // reallocates under them.
    std::vector<std::vector<int16_t>> outputs(images.size());
    std::vector<std::thread> threads;
    for (size_t i = 0; i < images.size(); ++i) {
        // i is captured by value because the loop variable changes while the thread runs.
        threads.emplace_back([&, i] { outputs[i] = one_pass_alone(images[i], 2); });
    }
    for (std::thread& t : threads) t.join();
    // The references are rendered after the join, on the main thread, with the same two passes.
    for (size_t i = 0; i < images.size(); ++i) EXPECT_EQ(outputs[i], one_pass_alone(images[i], 2)) << "song " << i;
}

TEST(LibraryPlayers, TwoPassesAreOnePassFollowedByTheRestart) {
    // Orders 0 1 0 1 with restart at order 2: the second pass plays orders 2 and 3 again.
    const std::vector<uint8_t> image = library_song(5, 4, {0, 1, 0, 1}, 2).image();
    const std::vector<int16_t> one = one_pass_alone(image, 1);
    const std::vector<int16_t> two = one_pass_alone(image, 2);
    ASSERT_GT(two.size(), one.size());
    // The first pass must be an exact prefix of the two-pass output.
    EXPECT_TRUE(std::equal(one.begin(), one.end(), two.begin()));
    // Two of the four orders again: the second pass is half as long as the first.
    EXPECT_EQ((two.size() - one.size()) * 2, one.size());
    qfxm_info info;
    Player p = load(image);
    qfxm_get_info(p.get(), &info);
    // info.seconds is the length of a single pass, one.size() / 2 frames at 44100 Hz, not counting
    // any restart.
    EXPECT_NEAR(info.seconds, static_cast<double>(one.size() / 2) / 44100, 1e-9);
    EXPECT_EQ(info.restart, 2);
}

TEST(LibraryPlayers, InfoReportsTheOrdersAndTheRestartPlayed) {
    struct Case {
        const char* name;
        std::optional<uint16_t> song_length;
        uint16_t restart;
        int orders, restart_played;
    };
    // A restart at or past the order count is played as 0. A song length of 65535 is capped to the
    // 256-entry order table, and its restart of 1 is kept.
    const Case cases[] = {
        {"restart inside the song", std::nullopt, 2, 4, 2},
        {"restart past the song", std::nullopt, 300, 4, 0},
        {"restart at the song's length", std::nullopt, 4, 4, 0},
        {"restart 65535", std::nullopt, 65535, 4, 0},
        // Once read as -1 orders: the order table's 256, its last naming pattern 0.
        {"song length 65535", 65535, 1, 256, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LibrarySong song = library_song(9, 2, {0, 1, 0, 1}, c.restart);
        song.song.song_length = c.song_length;
        // At 8000 Hz a row at speed 3 and tempo 125 lasts 0.06 s, which is 480 frames, so each
        // render below advances exactly one row.
        Player p = load(song.image(), 8000);
        qfxm_info info;
        qfxm_get_info(p.get(), &info);
        EXPECT_EQ(info.orders, c.orders);
        EXPECT_EQ(info.restart, c.restart_played);
        // From the last order, play goes on at the restart reported.
        ASSERT_EQ(qfxm_seek_order(p.get(), info.orders - 1), 0);
        // Seeking to the order count, one past the last order, is refused with -1.
        EXPECT_EQ(qfxm_seek_order(p.get(), info.orders), -1);
        std::vector<int16_t> row(2 * 480);
        qfxm_position at{};
        // At most 17 rows: the 16 of the last order's pattern plus one. The loop stops as soon as
        // the order changes.
        for (int rows = 0; rows <= 16; ++rows) {
            ASSERT_EQ(qfxm_render_s16(p.get(), row.data(), 480), 480u);
            qfxm_get_position(p.get(), &at);
            if (at.order != info.orders - 1) break;
        }
        // After the last order, play must have wrapped to the restart that info reported.
        EXPECT_EQ(at.order, c.restart_played);
    }
}

TEST(LibraryPlayers, SeekingToAnOrderPlaysAsTheSongStartingThere) {
    // from_two's orders {1, 0, 1} are exactly whole's orders from index 2 onward.
    LibrarySong from_two = library_song(6, 4, {1, 0, 1});
    LibrarySong whole = library_song(6, 4, {0, 1, 1, 0, 1});
    Player p = load(whole.image());
    // 5 equals the number of orders, so both this seek and the negative one fall outside the
    // range.
    EXPECT_EQ(qfxm_seek_order(p.get(), 5), -1);
    EXPECT_EQ(qfxm_seek_order(p.get(), -1), -1);
    std::vector<int16_t> skipped(2 * 5000);
    qfxm_render_s16(p.get(), skipped.data(), 5000);  // playing elsewhere first changes nothing
    ASSERT_EQ(qfxm_seek_order(p.get(), 2), 0);
    // Up to where the shorter song ends; the whole song then goes on at order 0.
    const std::vector<int16_t> expected = one_pass_alone(from_two.image());
    std::vector<int16_t> after_seek(expected.size());
    // Only as many frames as the shorter song has are compared, because whole goes on to a restart
    // after them.
    ASSERT_EQ(qfxm_render_s16(p.get(), after_seek.data(), expected.size() / 2), expected.size() / 2);
    EXPECT_TRUE(has_sound(expected));
    EXPECT_EQ(after_seek, expected);
}

TEST(LibraryPlayers, AMutedChannelSoundsAsTheSongWithoutItsNotes) {
    const LibrarySong song = library_song(8);
    for (int channel : {0, 2}) {
        Player p = load(song.image());
        qfxm_set_passes(p.get(), 1);
        qfxm_mute_channel(p.get(), channel, 1);
        qfxm_mute_channel(p.get(), 40, 1);  // out of range: ignored
        const std::vector<int16_t> muted = render_all(p.get());
        EXPECT_EQ(muted, one_pass_alone(without_channel(song, channel).image())) << "channel " << channel;
        // The muted output must also differ from the unmuted song, so the mute has a real effect.
        EXPECT_NE(muted, one_pass_alone(song.image()));
    }
    // Solo: every other channel muted.
    Player p = load(song.image());
    qfxm_set_passes(p.get(), 1);
    for (int c : {0, 1, 3}) qfxm_mute_channel(p.get(), c, 1);
    LibrarySong only_two = song;
    for (int c : {0, 1, 3}) only_two = without_channel(only_two, c);
    // Muting three of four channels must equal the song with only channel 2's notes left.
    EXPECT_EQ(render_all(p.get()), one_pass_alone(only_two.image()));
}

TEST(LibraryPlayers, FloatOutputIsTheSameSignalBeforeRounding) {
    const std::vector<uint8_t> image = library_song(9).image();
    Player f = load(image);
    qfxm_set_passes(f.get(), 1);
    std::vector<float> floats;
    std::vector<float> buffer(2 * 777);
    size_t got = 0;
    while ((got = qfxm_render_f32(f.get(), buffer.data(), 777)) > 0) floats.insert(floats.end(), buffer.begin(), buffer.begin() + 2 * got);
    const std::vector<int16_t> pcm = one_pass_alone(image);
    ASSERT_EQ(floats.size(), pcm.size());
    std::vector<int16_t> converted(floats.size());
    qfxm_float_to_s16(floats.data(), converted.data(), floats.size());
    // qfxm_float_to_s16 turns the float stream into exactly the samples of the 16-bit call.
    EXPECT_EQ(converted, pcm);
    float peak = 0;
    for (float v : floats) peak = std::max(peak, std::fabs(v));
    EXPECT_GT(peak, 0.05f);
    // The peak stays below full scale, so this song's mix is not clipped.
    EXPECT_LT(peak, 1.0f);
    // The two calls take from one stream.
    Player mixed = load(image);
    qfxm_set_passes(mixed.get(), 1);
    std::vector<int16_t> head(2 * 500);
    std::vector<float> tail(2 * 500);
    ASSERT_EQ(qfxm_render_s16(mixed.get(), head.data(), 500), 500u);
    ASSERT_EQ(qfxm_render_f32(mixed.get(), tail.data(), 500), 500u);
    // Mixed calls share one position: the first 500 frames match the reference start.
    EXPECT_TRUE(std::equal(head.begin(), head.end(), pcm.begin()));
    std::vector<int16_t> tail_pcm(tail.size());
    qfxm_float_to_s16(tail.data(), tail_pcm.data(), tail.size());
    // The float call continues at frame 500, which is sample offset 1000, two samples per frame.
    EXPECT_TRUE(std::equal(tail_pcm.begin(), tail_pcm.end(), pcm.begin() + 1000));
}

TEST(LibraryPlayers, PositionFollowsTheSong) {
    Player p = load(library_song(10).image());
    qfxm_set_passes(p.get(), 1);
    std::vector<int16_t> buffer(2 * 44100);
    qfxm_render_s16(p.get(), buffer.data(), 44100);
    qfxm_position at{};
    qfxm_get_position(p.get(), &at);
    // The frame counter is exactly what was rendered, 44100 frames.
    EXPECT_EQ(at.frames, 44100u);
    EXPECT_GT(at.order, 0);  // 3 ticks a row at 125 BPM: a 16-row pattern lasts under a second
    EXPECT_EQ(at.speed, 3);
    EXPECT_EQ(at.tempo, 125);
    EXPECT_EQ(at.ended, 0);
    // render_all ends here because passes is set to 1.
    render_all(p.get());
    qfxm_get_position(p.get(), &at);
    EXPECT_EQ(at.ended, 1);
    EXPECT_EQ(at.passes, 1);
    // An ended player renders nothing more.
    EXPECT_EQ(qfxm_render_s16(p.get(), buffer.data(), 100), 0u);
}

TEST(LibraryPlayers, WrongArgumentsAreRefusedOrIgnored) {
    char why[64];
    const std::vector<uint8_t> image = library_song(1).image();
    EXPECT_EQ(qfxm_load(nullptr, 10, 44100, why, sizeof why), nullptr);
    EXPECT_STRNE(why, "");
    // A sample rate of 999 is refused.
    EXPECT_EQ(qfxm_load(image.data(), image.size(), 999, why, sizeof why), nullptr);
    // Ten bytes is too short for a song image.
    EXPECT_EQ(qfxm_load(image.data(), 10, 44100, why, sizeof why), nullptr);
    // why may be null with size 0; the load still just fails.
    EXPECT_EQ(qfxm_load(image.data(), 10, 44100, nullptr, 0), nullptr);
    EXPECT_EQ(qfxm_load(image.data(), 10, 44100, why, 1), nullptr);
    // A one-byte buffer holds only the terminator, so the message comes out empty.
    EXPECT_STREQ(why, "");  // cut to the buffer, still terminated
    EXPECT_EQ(qfxm_load_file("/nonexistent/song.xm", 44100, why, sizeof why), nullptr);
    // The file error names the path it failed on.
    EXPECT_NE(std::strstr(why, "/nonexistent/song.xm"), nullptr);
    // A directory path is refused.
    EXPECT_EQ(qfxm_load_file("/", 44100, why, sizeof why), nullptr);
    qfxm_free(nullptr);
    int16_t pcm[4];
    EXPECT_EQ(qfxm_render_s16(nullptr, pcm, 2), 0u);
    EXPECT_EQ(qfxm_seek_order(nullptr, 0), -1);
    qfxm_set_passes(nullptr, 1);
    qfxm_mute_channel(nullptr, 0, 1);
    qfxm_position position;
    qfxm_get_position(nullptr, &position);
    // position was left uninitialized, so this only holds if the null-player call clears it.
    EXPECT_EQ(position.frames, 0u);
    qfxm_info info;
    qfxm_get_info(nullptr, &info);
    EXPECT_STREQ(info.name, "");
    Player p = load(image);
    EXPECT_EQ(qfxm_render_s16(p.get(), nullptr, 10), 0u);
    qfxm_set_passes(p.get(), -5);  // ignored: still forever
    qfxm_mute_channel(p.get(), -1, 1);
    // Instrument numbers start at 1, so "lead", the first of the writer's instruments, is number 1
    // and 0 gives an empty name.
    EXPECT_STREQ(qfxm_instrument_name(p.get(), 0), "");
    EXPECT_STREQ(qfxm_instrument_name(p.get(), 1), "lead");
    // Sample indices start at 0, unlike instrument numbers.
    EXPECT_STREQ(qfxm_sample_name(p.get(), 1, 0), "sine");
    EXPECT_STREQ(qfxm_sample_name(p.get(), 1, 1), "");
    // Number 3 is past the song's two instruments and gives an empty name.
    EXPECT_STREQ(qfxm_instrument_name(p.get(), 3), "");
    EXPECT_STREQ(qfxm_version(), QFXM_VERSION_STRING);
}
}  // namespace
