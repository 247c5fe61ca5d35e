// The calls a tracker view makes, against songs from the writer whose cells
// and timing are known, and the frames left and seeks refused.
#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstring>
#include <memory>

#include "quillfen/xm.h"
#include "xm_writer.h"

namespace {
struct PlayerFree {
    void operator()(qfxm_player* p) const { qfxm_free(p); }
};
using Player = std::unique_ptr<qfxm_player, PlayerFree>;

// Three channels, two patterns of 8 and 4 rows; orders 0, 1, 0 with speed 2
// at 125: a row is 2 * 882 frames. Channel 1 plays a looping note from row
// 0, channel 2 a short one at row 2, channel 3 stays silent.
xmw::Song known_song() {
    xmw::Song song;
    song.channels = 3;
    song.speed = 2;
    song.orders = {0, 1, 0, 1};
    song.restart = 1;
    xmw::Pattern first{8, {}, xmw::Coding::packed};
    first.at(0, 0, 3) = {49, 1, 0x40, 0xA, 0x0F};  // C-4, instrument 1, volume 30 (0x40 - 0x10)
    first.at(2, 1, 3) = {61, 2, 0x92, 0x0, 0x00};  // C-5, a fine volume slide up in the volume column
    first.at(5, 0, 3) = {97, 0, 0, 0, 0};          // key off
    first.at(7, 2, 3) = {0, 0, 0, 0xF, 0x7D};      // tempo 125 again: an effect alone
    xmw::Pattern second{4, {}, xmw::Coding::packed};
    second.at(3, 2, 3) = {0, 0, 0, 0xB, 0x00};  // back to the start: the pass ends there
    song.patterns = {first, second};
    xmw::Instrument looping = xmw::single_sample_instrument(xmw::sine_sample(400, 40, true, 16000));
    looping.samples[0].loop = xmw::forward_loop;
    looping.samples[0].loop_length = 400;
    xmw::Instrument short_one = xmw::single_sample_instrument(xmw::sine_sample(50, 10, true, 16000));
    song.instruments = {looping, short_one};
    return song;
}

Player load(const xmw::Song& song) {
    const std::vector<uint8_t> image = xmw::write(song);
    return Player(qfxm_load(image.data(), image.size(), 44100, nullptr, 0));
}

constexpr size_t kRowFrames = 2 * 882;

void render(qfxm_player* p, size_t frames) {
    std::vector<int16_t> scratch(2 * frames);
    ASSERT_EQ(qfxm_render_s16(p, scratch.data(), frames), frames);
}

TEST(TrackerView, RowsGiveTheCellsAsWritten) {
    Player p = load(known_song());
    ASSERT_TRUE(p);
    EXPECT_EQ(qfxm_pattern_rows(p.get(), 0), 8);
    EXPECT_EQ(qfxm_pattern_rows(p.get(), 1), 4);
    qfxm_cell cells[3];
    ASSERT_EQ(qfxm_get_row(p.get(), 0, 0, cells, 3), 3);
    EXPECT_EQ(cells[0].note, 49);
    EXPECT_EQ(cells[0].instrument, 1);
    EXPECT_EQ(cells[0].volume, 0x40);
    EXPECT_EQ(cells[0].effect, 0xA);
    EXPECT_EQ(cells[0].param, 0x0F);
    EXPECT_EQ(cells[1].note, 0);
    EXPECT_EQ(cells[2].effect, 0);
    ASSERT_EQ(qfxm_get_row(p.get(), 0, 5, cells, 3), 3);
    EXPECT_EQ(cells[0].note, 97) << "key off";
    ASSERT_EQ(qfxm_get_row(p.get(), 0, 2, cells, 3), 3);
    EXPECT_EQ(cells[1].note, 61);
    EXPECT_EQ(cells[1].volume, 0x92);
    // Fewer cells than channels: only those are written.
    qfxm_cell two[3] = {};
    two[1].note = 77;
    ASSERT_EQ(qfxm_get_row(p.get(), 1, 3, two, 1), 1);
    EXPECT_EQ(two[1].note, 77);
    ASSERT_EQ(qfxm_get_row(p.get(), 1, 3, cells, 3), 3);
    EXPECT_EQ(cells[2].effect, 0xB);
}

TEST(TrackerView, EffectBytesBeyondZShowAsNoEffect) {
    struct Case {
        uint8_t stored_effect, stored_param, effect, param;
    };
    const Case cases[] = {{0x0, 0x37, 0x0, 0x37},   // an arpeggio
                          {35, 0x12, 35, 0x12},     // Z, the last a tracker shows
                          {36, 0x12, 0, 0},         // beyond: plays nothing, shown as nothing
                          {200, 0x42, 0, 0},
                          {255, 0xFF, 0, 0}};
    xmw::Song song = known_song();
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "effect byte " << int{c.stored_effect});
        song.patterns[0].at(1, 1, 3) = {0, 0, 0, c.stored_effect, c.stored_param};
        Player p = load(song);
        ASSERT_TRUE(p);
        qfxm_cell cells[3];
        ASSERT_EQ(qfxm_get_row(p.get(), 0, 1, cells, 3), 3);
        EXPECT_EQ(cells[1].effect, c.effect);
        EXPECT_EQ(cells[1].param, c.param);
    }
}

TEST(TrackerView, PanningSlidesPastTheEndsShowAsTheVoicePlaysThem) {
    // Volume-column bytes: Cx sets the panning to 16x, Ex slides it right
    // by x, Dx left. Channel 1 from 240 slides right, channel 2 from 0 left.
    xmw::Song song = known_song();
    xmw::Pattern& first = song.patterns[0];
    first.at(0, 0, 3) = {49, 1, 0xCF, 0, 0};
    first.at(0, 1, 3) = {49, 1, 0xC0, 0, 0};
    for (int row = 1; row < 8; ++row) {
        first.at(row, 0, 3) = {0, 0, 0xEF, 0, 0};
        first.at(row, 1, 3) = {0, 0, 0xDF, 0, 0};
    }
    for (int profile : {QFXM_PROFILE_EXACT, QFXM_PROFILE_TRACKER}) {
        SCOPED_TRACE(qfxm_profile_name(profile));
        const std::vector<uint8_t> image = xmw::write(song);
        Player p(qfxm_load_profile(image.data(), image.size(), 44100, profile, nullptr, 0));
        ASSERT_TRUE(p);
        render(p.get(), 7 * kRowFrames);
        qfxm_channel channels[3];
        ASSERT_EQ(qfxm_get_channels(p.get(), channels, 3, sizeof channels[0]), 3);
        EXPECT_EQ(channels[0].panning, 255);
        EXPECT_EQ(channels[1].panning, 0);
    }
}

TEST(TrackerView, WrongArgumentsAreRefused) {
    Player p = load(known_song());
    qfxm_cell cells[3];
    qfxm_channel channels[3];
    EXPECT_EQ(qfxm_pattern_rows(nullptr, 0), -1);
    EXPECT_EQ(qfxm_pattern_rows(p.get(), -1), -1);
    EXPECT_EQ(qfxm_pattern_rows(p.get(), 2), -1);
    EXPECT_EQ(qfxm_get_row(nullptr, 0, 0, cells, 3), -1);
    EXPECT_EQ(qfxm_get_row(p.get(), 0, 8, cells, 3), -1);
    EXPECT_EQ(qfxm_get_row(p.get(), 0, -1, cells, 3), -1);
    EXPECT_EQ(qfxm_get_row(p.get(), 2, 0, cells, 3), -1);
    EXPECT_EQ(qfxm_get_row(p.get(), 0, 0, nullptr, 3), -1);
    EXPECT_EQ(qfxm_get_row(p.get(), 0, 0, cells, -1), -1);
    EXPECT_EQ(qfxm_get_channels(nullptr, channels, 3, sizeof channels[0]), -1);
    EXPECT_EQ(qfxm_get_channels(p.get(), nullptr, 3, sizeof channels[0]), -1);
    EXPECT_EQ(qfxm_get_channels(p.get(), channels, -1, sizeof channels[0]), -1);
    EXPECT_EQ(qfxm_get_channels(p.get(), channels, 3, 0), -1);
    EXPECT_EQ(qfxm_order_seconds(nullptr, 0), -1);
    EXPECT_EQ(qfxm_order_seconds(p.get(), 4), -1);
    EXPECT_EQ(qfxm_order_seconds(p.get(), -1), -1);
    EXPECT_EQ(qfxm_frames_left(nullptr), -1);
    for (double t : {-1.0, std::nan(""), double{INFINITY}, -double{INFINITY}, 86401.0}) {
        EXPECT_EQ(qfxm_seek_seconds(p.get(), t), -1) << t;
    }
    EXPECT_EQ(qfxm_seek_seconds(nullptr, 1.0), -1);
    qfxm_position position;
    qfxm_get_position(p.get(), &position);
    EXPECT_EQ(position.frames, 0u) << "a refused seek changes nothing";
}

TEST(TrackerView, ChannelsShowWhatSoundsNow) {
    Player p = load(known_song());
    qfxm_channel channels[3];
    ASSERT_EQ(qfxm_get_channels(p.get(), channels, 3, sizeof channels[0]), 3);
    for (const qfxm_channel& c : channels) EXPECT_FALSE(c.active) << "nothing has played yet";
    render(p.get(), 3 * kRowFrames);  // row 2 has begun: both notes sound
    ASSERT_EQ(qfxm_get_channels(p.get(), channels, 3, sizeof channels[0]), 3);
    EXPECT_TRUE(channels[0].active);
    EXPECT_EQ(channels[0].note, 49);
    EXPECT_EQ(channels[0].instrument, 1);
    EXPECT_EQ(channels[0].volume, 0x40 - 0x10 - 15 * 1) << "the slide has run one tick";
    EXPECT_GT(channels[0].level, 0.05f);
    EXPECT_LE(channels[0].level, 1.0f);
    EXPECT_FALSE(channels[2].active);
    EXPECT_EQ(channels[2].level, 0.0f);
    // The short sample has ended a row later: the channel is quiet again.
    render(p.get(), kRowFrames);
    ASSERT_EQ(qfxm_get_channels(p.get(), channels, 3, sizeof channels[0]), 3);
    EXPECT_FALSE(channels[1].active);
    EXPECT_EQ(channels[1].level, 0.0f);
}

TEST(TrackerView, ChannelsOfAnOlderSmallerStructureGetOnlyItsFields) {
    Player p = load(known_song());
    render(p.get(), 3 * kRowFrames);
    // A program built when the structure ended before level: each written
    // as that much, at that stride, nothing past it touched.
    constexpr size_t kOld = offsetof(qfxm_channel, level);
    unsigned char bytes[3 * kOld + 8];
    std::memset(bytes, 0xEE, sizeof bytes);
    ASSERT_EQ(qfxm_get_channels(p.get(), reinterpret_cast<qfxm_channel*>(bytes), 3, kOld), 3);
    int note = 0;
    std::memcpy(&note, bytes + offsetof(qfxm_channel, note), sizeof note);
    EXPECT_EQ(note, 49);
    int volume = 0;
    std::memcpy(&volume, bytes + kOld + offsetof(qfxm_channel, volume), sizeof volume);
    EXPECT_EQ(volume, 64) << "the second channel, one old structure on";
    for (size_t i = 3 * kOld; i < sizeof bytes; ++i) EXPECT_EQ(bytes[i], 0xEE) << i;
    qfxm_channel two[3];
    std::memset(two, 0, sizeof two);
    ASSERT_EQ(qfxm_get_channels(p.get(), two, 2, sizeof two[0]), 2);
    EXPECT_EQ(two[2].note, 0);
}

TEST(TrackerView, OrdersBeginWhereTheSongFirstPlaysThem) {
    Player p = load(known_song());
    EXPECT_EQ(qfxm_order_seconds(p.get(), 0), 0.0);
    EXPECT_DOUBLE_EQ(qfxm_order_seconds(p.get(), 1), 8.0 * kRowFrames / 44100);
    // The jump at the end of order 1 goes back to the start: orders 2 and 3
    // are never reached that way.
    EXPECT_EQ(qfxm_order_seconds(p.get(), 2), -1);
    EXPECT_EQ(qfxm_order_seconds(p.get(), 3), -1);
    ASSERT_EQ(qfxm_seek_seconds(p.get(), qfxm_order_seconds(p.get(), 1)), 0);
    std::vector<int16_t> scratch(2);
    qfxm_render_s16(p.get(), scratch.data(), 1);
    qfxm_position position;
    qfxm_get_position(p.get(), &position);
    EXPECT_EQ(position.order, 1);
    EXPECT_EQ(position.row, 0);
}

TEST(TrackerView, FramesLeftAreWhatTheSetPassesStillRender) {
    struct Case {
        const char* name;
        int passes;
        int muted;  // -1: none
        size_t rendered_first;
    };
    const Case cases[] = {{"one pass", 1, -1, 0},
                          {"three passes, part rendered", 3, -1, 12345},
                          {"the jump's channel muted", 2, 2, 5000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Player p = load(known_song());
        qfxm_set_passes(p.get(), c.passes);
        if (c.muted >= 0) qfxm_mute_channel(p.get(), c.muted, 1);
        render(p.get(), c.rendered_first);
        const int64_t left = qfxm_frames_left(p.get());
        std::vector<int16_t> scratch(2 * 4096);
        int64_t rendered = 0;
        size_t got = 0;
        while ((got = qfxm_render_s16(p.get(), scratch.data(), 4096)) > 0) rendered += static_cast<int64_t>(got);
        EXPECT_EQ(left, rendered);
        EXPECT_EQ(qfxm_frames_left(p.get()), 0);
    }
    Player forever = load(known_song());
    EXPECT_EQ(qfxm_frames_left(forever.get()), -1) << "no pass limit";
}
}  // namespace
