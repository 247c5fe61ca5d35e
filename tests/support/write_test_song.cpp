// write_test_song OUT.xm [--channels N] [--orders N] [--rows N] [--name TEXT] [--short]:
// a short generated song for the command-line and browser tests: by default
// four channels, a looping lead with an envelope, a bass and a noise hat.
// The options make songs of other shapes from the same parts: more channels
// (each beyond the fourth plays the lead, a step higher), fewer or more
// orders, shorter patterns, another title; --short is one pattern at speed
// 3, under 2 s, for tests that play songs to their end. Without options the
// song is the same, byte for byte, as it always was.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "music/xm_format.h"
#include "xm_writer.h"

namespace {
int usage() {
    std::fprintf(stderr, "usage: write_test_song OUT.xm [--channels 4..32] [--orders 1..256] [--rows 4..256] [--name TEXT] [--short]\n");
    return 2;
}

bool number(const char* text, int low, int high, int* value) {
    char* end = nullptr;
    const long parsed = std::strtol(text, &end, 10);
    if (end == text || *end != '\0' || parsed < low || parsed > high) return false;
    *value = static_cast<int>(parsed);
    return true;
}
}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return usage();
    int channels = 4;
    int orders = 4;
    int rows = 32;
    bool short_song = false;
    std::string name = "quillfen test song";
    for (int i = 2; i < argc; i += 2) {
        const char* option = argv[i];
        if (std::strcmp(option, "--short") == 0) {
            short_song = true;
            --i;
            continue;
        }
        if (i + 1 >= argc) return usage();
        const char* value = argv[i + 1];
        bool ok = true;
        if (std::strcmp(option, "--channels") == 0) ok = number(value, 4, 32, &channels);
        else if (std::strcmp(option, "--orders") == 0) ok = number(value, 1, 256, &orders);
        else if (std::strcmp(option, "--rows") == 0) ok = number(value, 4, 256, &rows);
        else if (std::strcmp(option, "--name") == 0) name = value;
        else ok = false;
        if (!ok) return usage();
    }
    xmw::Song song;
    song.name = name;
    song.channels = static_cast<uint16_t>(channels);
    song.orders.clear();
    for (int order = 0; order < orders; ++order) song.orders.push_back(static_cast<uint8_t>(order % 2));
    song.speed = 6;
    song.bpm = 125;
    if (short_song) {
        song.name = "quillfen short song";
        song.orders = {0};
        song.speed = 3;
    }
    for (int p = 0; p < 2; ++p) {
        xmw::Pattern pattern{static_cast<uint16_t>(rows), {}, xmw::Coding::packed};
        for (int row = 0; row + 2 < rows; row += 4) {
            pattern.at(row, 0, channels) = {static_cast<uint8_t>(49 + (row / 4 + p * 3) % 8), 1, 0x40, 0, 0};
            pattern.at(row + 2, 1, channels) = {25, 2, 0x30, 0, 0};
            pattern.at(row, 2, channels) = {61, 3, 0x20, 0, 0};
            for (int c = 4; c < channels; ++c) {
                pattern.at(row, c, channels) = {static_cast<uint8_t>(37 + c), 1, 0x20, 0, 0};
            }
        }
        if (rows > 16) pattern.at(16, 3, channels) = {0, 0, 0, kEffectVolumeSlide, 0x0F};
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
