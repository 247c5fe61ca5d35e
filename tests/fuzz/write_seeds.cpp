// write_seeds DIR: XM, S3M and MOD images from the test-side writers, as a fuzzing corpus.
#include <cstdio>
#include <fstream>
#include <string>

#include "music/xm_format.h"
#include "s3m_writer.h"
#include "mod_writer.h"
#include "xm_writer.h"

namespace {
// Writes the raw image bytes to path, replacing any existing file.
void save_image(const std::string& path, const std::vector<uint8_t>& image) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
}

void save(const std::string& path, const xmw::Song& song) { save_image(path, xmw::write(song)); }

// Every ST3 command once, on notes of two samples (one looped, one 16-bit).
s3mw::Song s3m_effects_song() {
    s3mw::Song song;
    song.channels = 4;
    song.orders = {0, 254, 0, 255};
    song.patterns.resize(1);
    for (int i = 0; i < 2; ++i) {
        s3mw::Instrument in;
        // A square wave with a 40-frame period: amplitude 80 for the 8-bit instrument, 20000 for
        // the 16-bit one.
        for (int k = 0; k < 400; ++k) in.frames.push_back((k % 40 < 20 ? 1 : -1) * (i ? 20000 : 80));
        in.sixteen_bit = i == 1;
        in.loop = i == 0;
        // Loop bounds are set on both instruments but only instrument 0 has looping enabled.
        in.loop_start = 100;
        in.loop_end = 400;
        song.instruments.push_back(in);
    }
    // 26 rows, one per command letter A to Z, spread over the four channels; octaves 3 to 5 cycle
    // with notes 0 to 11, instruments alternate 1 and 2, and the third field is 32 on every third
    // row and -1 otherwise.
    for (int row = 0; row < 26; ++row) {
        song.patterns[0].at(row, row % 4, 4) = {s3mw::note(3 + row % 3, row % 12), static_cast<uint8_t>(1 + row % 2),
                                               row % 3 ? -1 : 32, static_cast<char>('A' + row), 0x21};
    }
    return song;
}

void save_mod(const std::string& path, const modw::Song& song) { save_image(path, modw::write(song)); }

// Every effect 0-F and E0-EF once, in a 4-channel song and its other kinds.
void save_mods(const std::string& dir) {
    modw::Song mod;
    mod.samples = {modw::square_sample(600, true), modw::square_sample(300, false)};
    for (int row = 0; row < 32; ++row) {
        // Rows 0 to 15 carry effects 0 to F with parameter 0x21; rows 16 to 31 use effect E with
        // the sub-effect in the high nibble, e.g. row 18 gives 0x22.
        const uint8_t effect = static_cast<uint8_t>(row < 16 ? row : 0xE);
        const uint8_t param = static_cast<uint8_t>(row < 16 ? 0x21 : (row - 16) << 4 | 2);
        // Pattern 0, one cell per row on channel row % 4, with sample 1 and 2 alternating.
        mod.at(0, row, row % 4) = {modw::period(row % 36), static_cast<uint8_t>(1 + row % 2), effect, param};
    }
    save_mod(dir + "/effects.mod", mod);
    modw::Song old = mod;
    // The same song with the signature cleared.
    old.signature = "";
    save_mod(dir + "/old.mod", old);
    modw::Song flt8 = mod;
    flt8.signature = "FLT8";
    flt8.channels = 8;
    // The 8-channel variant replaces the patterns with a single empty one of 64 rows by 8 channels
    // and sets one cell, at row 3 on channel 6.
    flt8.patterns = {std::vector<modw::Cell>(64 * 8)};
    flt8.at(0, 3, 6) = {modw::period(3), 1, 0xE, 0xE1};
    save_mod(dir + "/flt8.mod", flt8);
}
}  // namespace

int main(int argc, char** argv) {
    // Exactly one argument is required; anything else prints usage and exits with status 2.
    if (argc != 2) {
        std::fprintf(stderr, "usage: write_seeds DIR\n");
        return 2;
    }
    const std::string dir = argv[1];
    xmw::Song song;
    song.channels = 4;
    song.orders = {0, 1, 0};
    for (int p = 0; p < 2; ++p) {
        // Pattern 0 is written packed and pattern 1 unpacked with identical cells, so both codings
        // reach the loader.
        xmw::Pattern pattern{16, {}, p ? xmw::Coding::unpacked : xmw::Coding::packed};
        const uint8_t effects[] = {
            kEffectArpeggio,       kEffectPortamentoUp,      kEffectTonePortamento,      kEffectVibrato,
            kEffectTremolo,        kEffectSampleOffset,      kEffectVolumeSlide,         kEffectPositionJump,
            kEffectPatternBreak,   kEffectExtended,          kEffectSetSpeedTempo,       kEffectGlobalVolumeSlide,
            kEffectSetEnvelopePosition, kEffectPanningSlide, kEffectMultiRetrigger,      kEffectTremor};
        for (int row = 0; row < 16; ++row) {
            // Row r gets note 30 + r, instruments alternating 1 and 2, volume byte 0x10 + 8r (0x10
            // to 0x88) and the r-th of the sixteen effects, always with parameter 0x42.
            pattern.at(row, row % 4, 4) = {static_cast<uint8_t>(30 + row), static_cast<uint8_t>(1 + row % 2),
                                           static_cast<uint8_t>(0x10 + row * 8), effects[row], 0x42};
        }
        song.patterns.push_back(pattern);
    }
    xmw::Instrument a = xmw::single_sample_instrument(xmw::sine_sample(300, 30, true, 9000));
    // The ping-pong loop spans frames 50 to 250.
    a.samples[0].loop = xmw::pingpong_loop;
    a.samples[0].loop_start = 50;
    a.samples[0].loop_length = 200;
    // Three volume points with sustain at point 1 and the loop ending at point 2; the panning
    // envelope rises over 10 ticks.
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
    // amiga.xm is effects.xm with the flags cleared.
    song.flags = 0;
    save(dir + "/amiga.xm", song);
    song.channels = 32;
    // wide.xm keeps the instruments and orders but has 32 channels and a single 4-row pattern
    // written with no data.
    song.patterns = {xmw::Pattern{4, {}, xmw::Coding::no_data}};
    save(dir + "/wide.xm", song);
    s3mw::Song s3m = s3m_effects_song();
    save_image(dir + "/effects.s3m", s3mw::write(s3m));
    s3m.flags = 0x50;
    s3m.instruments.push_back(s3mw::Instrument{});
    s3m.instruments.back().type = 2;  // an Adlib instrument
    save_image(dir + "/amiga-adlib.s3m", s3mw::write(s3m));
    save_mods(dir);
    return 0;
}
