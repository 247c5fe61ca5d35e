/*
 * Builds two benchmark songs in memory as xmw::Song values, computing every note, effect and
 * instrument from loop indices so that each call returns the same song. Both songs have 32
 * channels of 64-row packed patterns at speed 6 and 125 BPM, and callers turn them into module
 * images with xmw::write. bench_song_32_channels plays eight patterns in order with four
 * instruments. bench_song_large scales this up to 24 patterns, 36 orders and sixteen long
 * instruments with envelopes, panning and auto-vibrato.
 */
#include "bench_songs.h"

#include <iterator>

xmw::Song bench_song_32_channels() {
    xmw::Song song;
    song.name = "bench 32 channels";
    song.channels = 32;
    song.speed = 6;
    song.bpm = 125;
    for (int p = 0; p < 8; ++p) {
        xmw::Pattern pattern{64, {}, xmw::Coding::packed};
        for (int c = 0; c < 32; ++c) {
            // Channel c starts at row c % 4 and steps 4, 5 or 6 rows, which staggers the channels.
            // For example, channel 5 starts at row 1 and steps 4 + 5 % 3 = 6, filling rows 1, 7,
            // 13 and so on.
            for (int row = (c % 4); row < 64; row += 4 + (c % 3)) {
                xmw::Cell& cell = pattern.at(row, c, 32);
                // The modulo keeps the offset under 60, so notes stay in 25..84 whatever the
                // indices are.
                cell.note = static_cast<uint8_t>(25 + (c * 7 + row * 3 + p * 5) % 60);
                // Instrument numbers run 1..4 and match the four instruments pushed below.
                cell.instrument = static_cast<uint8_t>(1 + (c + p) % 4);
                if (row % 8 == 4) {
                    cell.effect = 0x4;
                    cell.param = 0x46;
                }
                if (row % 16 == 8) cell.volume = 0x62;
            }
        }
        song.patterns.push_back(pattern);
    }
    song.orders = {0, 1, 2, 3, 4, 5, 6, 7};
    for (int i = 0; i < 4; ++i) {
        xmw::Sample sample = xmw::sine_sample(2048 + 512 * i, 64 + 32 * i, i % 2 == 0, i % 2 == 0 ? 6000 : 40);
        // Only the fourth instrument (i == 3) uses a ping-pong loop.
        sample.loop = i == 3 ? xmw::pingpong_loop : xmw::forward_loop;
        sample.loop_start = 512;
        sample.loop_length = 1024 + 512 * i;
        sample.volume = 40;
        xmw::Instrument instrument = xmw::single_sample_instrument(sample);
        instrument.volume.points = {{0, 64}, {20, 48}, {80, 32}};
        instrument.volume.flags = 1;
        song.instruments.push_back(instrument);
    }
    return song;
}

xmw::Song bench_song_large() {
    xmw::Song song;
    song.name = "bench large";
    song.channels = 32;
    song.speed = 6;
    song.bpm = 125;
    constexpr int kPatterns = 24;
    constexpr uint8_t kEffects[][2] = {{0x4, 0x46}, {0x0, 0x37}, {0x3, 0x10}, {0xA, 0x02}, {0x1, 0x03}, {0x7, 0x34}};
    for (int p = 0; p < kPatterns; ++p) {
        xmw::Pattern pattern{64, {}, xmw::Coding::packed};
        for (int c = 0; c < 32; ++c) {
            // The step is 2 to 6 rows and changes with the pattern as well as the channel, so
            // cells are denser here than in the small song.
            for (int row = (c % 4); row < 64; row += 2 + (c + p) % 5) {
                xmw::Cell& cell = pattern.at(row, c, 32);
                cell.note = static_cast<uint8_t>(25 + (c * 7 + row * 3 + p * 5) % 60);
                // Instrument numbers run 1..16 and match the sixteen instruments built below.
                cell.instrument = static_cast<uint8_t>(1 + (c + p) % 16);
                // Cycles through the six effect pairs by (row + c + p) % 6, so neighbouring cells
                // get different effects.
                const auto* effect = kEffects[(row + c + p) % std::size(kEffects)];
                cell.effect = effect[0];
                cell.param = effect[1];
                if (row % 16 == 8) cell.volume = 0x62;
                // Replaces the computed note with 97 on rows 6, 18, 30, 42 and 54.
                if (row % 12 == 6) cell.note = 97;
            }
        }
        song.patterns.push_back(pattern);
    }
    // The order list is 0, 7, 14, 21, 4, 11 and so on. Since 7 is prime to 24, the first 24 orders
    // reach every pattern once, and orders 24..35 repeat the first twelve.
    for (int o = 0; o < 36; ++o) song.orders.push_back(static_cast<uint8_t>((o * 7) % kPatterns));
    for (int i = 0; i < 16; ++i) {
        xmw::Sample sample = xmw::sine_sample(44000, 40 + 9 * i, true, 9000);
        // Instruments with i = 2, 5, 8, 11 and 14 use ping-pong loops, and the rest loop forward.
        sample.loop = i % 3 == 2 ? xmw::pingpong_loop : xmw::forward_loop;
        sample.loop_start = 4000;
        sample.loop_length = 30000 + 500 * i;
        sample.volume = 40;
        xmw::Instrument instrument = xmw::single_sample_instrument(sample);
        instrument.volume.points = {{0, 64}, {10, 40}, {30, 52}, {90, 20}};
        instrument.volume.sustain = 2;
        instrument.volume.flags = 1 | 2;
        instrument.panning.points = {{0, 20}, {25, 44}, {50, 32}};
        instrument.panning.loop_start = 0;
        instrument.panning.loop_end = 2;
        // Only odd-numbered instruments get panning flags, so half have an active panning envelope
        // setting and half do not.
        instrument.panning.flags = i % 2 ? (1 | 4) : 0;
        instrument.fadeout = 400;
        instrument.vibrato_type = static_cast<uint8_t>(i % 4);
        instrument.vibrato_sweep = 30;
        // Depth 4 goes to i = 0, 3, 6, 9, 12 and 15, and the other ten instruments get depth 0.
        instrument.vibrato_depth = static_cast<uint8_t>(i % 3 == 0 ? 4 : 0);
        instrument.vibrato_rate = 12;
        song.instruments.push_back(instrument);
    }
    return song;
}
