/*
 * Builds repeatable test XM songs from a seed. A small linear congruential generator fills two
 * 16-row packed patterns with notes on about a third of the cells, and two looping sine
 * instruments, a forward-looped lead and a ping-pong pad, are attached. without_channel takes a
 * song by value and blanks one channel in every pattern, so a test can compare a muted channel
 * against the same song without that channel's notes.
 */
#include "library_songs.h"

LibrarySong library_song(unsigned seed, int channels, std::vector<uint8_t> orders, uint16_t restart) {
    LibrarySong s;
    s.song.channels = static_cast<uint16_t>(channels);
    s.song.orders = std::move(orders);
    s.song.restart = restart;
    s.song.speed = 3;
    // The seed is mixed with a multiplicative hash so nearby seeds start from unrelated states;
    // the +1 makes seed 0 start from 1.
    unsigned r = seed * 2654435761u + 1;
    auto next = [&r](unsigned range) {
        r = r * 1103515245u + 12345u;
        // Only the high bits are used, since the low bits of this generator repeat with short
        // periods.
        return (r >> 16) % range;
    };
    for (int p = 0; p < 2; ++p) {
        xmw::Pattern pattern{16, {}, xmw::Coding::packed};
        for (int row = 0; row < 16; ++row) {
            for (int c = 0; c < channels; ++c) {
                // Two of every three draws skip the cell, leaving it empty.
                if (next(3) != 0) continue;
                // Braced initializers are evaluated left to right, so the three draws always
                // happen in the same order and one seed always gives the same cells.
                pattern.at(row, c, channels) = {static_cast<uint8_t>(30 + next(40)), static_cast<uint8_t>(1 + next(2)),
                                                static_cast<uint8_t>(0x20 + next(0x20)), 0, 0};
            }
        }
        s.song.patterns.push_back(pattern);
    }
    // The last argument steps by 50 over 20 seeds, so seed 5 gives 9250 and so does seed 25.
    xmw::Instrument lead = xmw::single_sample_instrument(xmw::sine_sample(200, 25, true, 9000 + 50 * (seed % 20)));
    lead.samples[0].loop = xmw::forward_loop;
    lead.samples[0].loop_length = 200;
    lead.name = "lead";
    lead.samples[0].name = "sine";
    xmw::Instrument pad = xmw::single_sample_instrument(xmw::sine_sample(96, 48, false, 90));
    pad.samples[0].loop = xmw::pingpong_loop;
    pad.samples[0].loop_start = 16;
    pad.samples[0].loop_length = 64;
    pad.name = "pad";
    s.song.instruments = {lead, pad};
    return s;
}

LibrarySong without_channel(LibrarySong s, int channel) {
    for (xmw::Pattern& pattern : s.song.patterns) {
        // channel must be below song.channels, since it indexes into each row.
        for (int row = 0; row < pattern.rows; ++row) pattern.at(row, channel, s.song.channels) = {};
    }
    return s;
}
