// write_test_song OUT.xm [--short]: a short generated song for the
// command-line tests: four channels, a looping lead with an envelope, a bass
// and a noise hat; 15 s, or with --short one pattern at speed 3, under 2 s,
// for tests that play songs to their end.
#include <cstdio>
#include <fstream>
#include <string>

#include "music/xm_format.h"
#include "xm_writer.h"

int main(int argc, char** argv) {
    const bool short_song = argc == 3 && std::string(argv[2]) == "--short";
    if (argc != 2 && !short_song) {
        std::fprintf(stderr, "usage: write_test_song OUT.xm [--short]\n");
        return 2;
    }
    xmw::Song song;
    song.name = "quillfen test song";
    song.channels = 4;
    song.orders = {0, 1, 0, 1};
    song.speed = 6;
    song.bpm = 125;
    if (short_song) {
        song.name = "quillfen short song";
        song.orders = {0};
        song.speed = 3;
    }
    for (int p = 0; p < 2; ++p) {
        xmw::Pattern pattern{32, {}, xmw::Coding::packed};
        for (int row = 0; row < 32; row += 4) {
            pattern.at(row, 0, 4) = {static_cast<uint8_t>(49 + (row / 4 + p * 3) % 8), 1, 0x40, 0, 0};
            pattern.at(row + 2, 1, 4) = {25, 2, 0x30, 0, 0};
            pattern.at(row, 2, 4) = {61, 3, 0x20, 0, 0};
        }
        pattern.at(16, 3, 4) = {0, 0, 0, kEffectVolumeSlide, 0x0F};
        song.patterns.push_back(pattern);
    }
    xmw::Instrument lead = xmw::single_sample_instrument(xmw::sine_sample(256, 32, true, 12000));
    lead.samples[0].loop = xmw::forward_loop;
    lead.samples[0].loop_length = 256;
    lead.volume.points = {{0, 64}, {8, 40}, {40, 0}};
    lead.volume.flags = kEnvelopeOn;
    xmw::Instrument bass = xmw::single_sample_instrument(xmw::sine_sample(128, 64, false, 100));
    bass.samples[0].loop = xmw::pingpong_loop;
    bass.samples[0].loop_start = 32;
    bass.samples[0].loop_length = 64;
    xmw::Sample hat;
    unsigned noise = 1;
    for (int i = 0; i < 2000; ++i) {
        noise = noise * 1103515245u + 12345u;
        hat.frames.push_back(static_cast<int>((noise >> 16) % 120) - 60);
    }
    song.instruments = {lead, bass, xmw::single_sample_instrument(hat)};
    for (auto& instrument : song.instruments) instrument.sample_map.fill(0);
    const std::vector<uint8_t> image = xmw::write(song);
    std::ofstream out(argv[1], std::ios::binary);
    out.write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
    return out ? 0 : 1;
}
