#include "bench_songs.h"

xmw::Song bench_song_32_channels() {
    xmw::Song song;
    song.name = "bench 32 channels";
    song.channels = 32;
    song.speed = 6;
    song.bpm = 125;
    for (int p = 0; p < 8; ++p) {
        xmw::Pattern pattern{64, {}, xmw::Coding::packed};
        for (int c = 0; c < 32; ++c) {
            for (int row = (c % 4); row < 64; row += 4 + (c % 3)) {
                xmw::Cell& cell = pattern.at(row, c, 32);
                cell.note = static_cast<uint8_t>(25 + (c * 7 + row * 3 + p * 5) % 60);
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
