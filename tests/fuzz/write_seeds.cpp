// write_seeds DIR: XM images from the test-side writer, as a fuzzing corpus.
#include <cstdio>
#include <fstream>
#include <string>

#include "music/xm_format.h"
#include "xm_writer.h"

namespace {
void save(const std::string& path, const xmw::Song& song) {
    const std::vector<uint8_t> image = xmw::write(song);
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
}
}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: write_seeds DIR\n");
        return 2;
    }
    const std::string dir = argv[1];
    xmw::Song song;
    song.channels = 4;
    song.orders = {0, 1, 0};
    for (int p = 0; p < 2; ++p) {
        xmw::Pattern pattern{16, {}, p ? xmw::Coding::unpacked : xmw::Coding::packed};
        const uint8_t effects[] = {
            kEffectArpeggio,       kEffectPortamentoUp,      kEffectTonePortamento,      kEffectVibrato,
            kEffectTremolo,        kEffectSampleOffset,      kEffectVolumeSlide,         kEffectPositionJump,
            kEffectPatternBreak,   kEffectExtended,          kEffectSetSpeedTempo,       kEffectGlobalVolumeSlide,
            kEffectSetEnvelopePosition, kEffectPanningSlide, kEffectMultiRetrigger,      kEffectTremor};
        for (int row = 0; row < 16; ++row) {
            pattern.at(row, row % 4, 4) = {static_cast<uint8_t>(30 + row), static_cast<uint8_t>(1 + row % 2),
                                           static_cast<uint8_t>(0x10 + row * 8), effects[row], 0x42};
        }
        song.patterns.push_back(pattern);
    }
    xmw::Instrument a = xmw::single_sample_instrument(xmw::sine_sample(300, 30, true, 9000));
    a.samples[0].loop = xmw::pingpong_loop;
    a.samples[0].loop_start = 50;
    a.samples[0].loop_length = 200;
    a.volume.points = {{0, 0}, {5, 64}, {20, 30}};
    a.volume.flags = kEnvelopeOn | kEnvelopeSustain | kEnvelopeLoop;
    a.volume.sustain = 1;
    a.volume.loop_end = 2;
    a.panning.points = {{0, 0}, {10, 64}};
    a.panning.flags = kEnvelopeOn;
    a.vibrato_depth = 10;
    a.vibrato_rate = 20;
    a.fadeout = 500;
    xmw::Instrument b = xmw::single_sample_instrument(xmw::sine_sample(100, 10, false, 100));
    b.samples[0].loop = xmw::forward_loop;
    b.samples[0].loop_length = 100;
    song.instruments = {a, b};
    save(dir + "/effects.xm", song);
    song.flags = 0;
    save(dir + "/amiga.xm", song);
    song.channels = 32;
    song.patterns = {xmw::Pattern{4, {}, xmw::Coding::no_data}};
    save(dir + "/wide.xm", song);
    return 0;
}
