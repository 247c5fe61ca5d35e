/*
 * Synthesises the song's eight instruments in code: drums as decaying tones and filtered noise at
 * the rate C-5 plays them, and melodic voices as looped cycles built from harmonics. Every wave is
 * scaled, clamped and rounded into 8- or 16-bit frames and wrapped in a one-sample instrument,
 * which then gets its loop, envelopes, fadeout and vibrato. Each noise drum builds a fresh Noise
 * from the same seed, so snare, hat and crash draw the same sequence, and the output is identical
 * on every run.
 */
#include "song_instruments.h"

#include <algorithm>
#include <cmath>

namespace {
constexpr double kPi = 3.14159265358979323846;
// Drums are made at the rate note C-5 plays them (2 x 8363 Hz).
constexpr double kDrumRate = 16726.0;

// A small deterministic noise source, so the song is the same on every build.
class Noise {
public:
    double next() {
        // A linear congruential step that wraps mod 2^32; reading the state as int32 and dividing
        // by 2^31 maps it into [-1, 1).
        state_ = state_ * 1664525u + 1013904223u;
        return static_cast<double>(static_cast<int32_t>(state_)) / 2147483648.0;
    }

private:
    uint32_t state_ = 0x12345678u;
};

// Clamps to [-1, 1] before scaling, so overdriven input saturates: 1.3 at limit 127 gives 127, and
// -0.5 at limit 32767 rounds away from zero to -16384.
int clip(double value, int limit) { return static_cast<int>(std::lround(std::clamp(value, -1.0, 1.0) * limit)); }

xmw::Sample make_sample(const std::vector<double>& wave, bool sixteen_bit, double gain) {
    xmw::Sample sample;
    sample.sixteen_bit = sixteen_bit;
    for (double v : wave) sample.frames.push_back(clip(v * gain, sixteen_bit ? 32767 : 127));
    return sample;
}

xmw::Instrument with_sample(const char* name, xmw::Sample sample) {
    xmw::Instrument instrument = xmw::single_sample_instrument(std::move(sample));
    instrument.name = name;
    return instrument;
}

xmw::Instrument kick() {
    std::vector<double> wave;
    double phase = 0;
    // 6600 frames at 16726 Hz last about 0.39 s, while the pitch falls from 155 Hz toward 45 Hz
    // with a 35 ms time constant.
    for (int i = 0; i < 6600; ++i) {
        const double t = i / kDrumRate;
        const double frequency = 45 + 110 * std::exp(-t / 0.035);
        // The phase is accumulated rather than computed as sin(2πft), which keeps the wave
        // continuous while the frequency changes.
        phase += 2 * kPi * frequency / kDrumRate;
        const double click = i < 40 ? 0.4 * (1 - i / 40.0) : 0;
        wave.push_back(std::sin(phase) * std::exp(-t / 0.16) + click);
    }
    xmw::Sample sample = make_sample(wave, true, 0.95);
    sample.volume = 64;
    return with_sample("kick", sample);
}

xmw::Instrument snare() {
    Noise noise;
    std::vector<double> wave;
    double previous = 0;
    for (int i = 0; i < 4200; ++i) {
        const double t = i / kDrumRate;
        const double n = noise.next();
        const double bright = n - 0.6 * previous;  // a little high-pass for snap
        previous = n;
        // A 190 Hz tone decaying over 45 ms gives body under noise that fades over 90 ms; 4200
        // frames last about 0.25 s.
        const double body = std::sin(2 * kPi * 190 * t) * std::exp(-t / 0.045);
        wave.push_back(0.7 * bright * std::exp(-t / 0.09) + 0.6 * body);
    }
    xmw::Sample sample = make_sample(wave, false, 0.9);
    sample.volume = 56;
    return with_sample("snare", sample);
}

xmw::Instrument hat() {
    Noise noise;
    std::vector<double> wave;
    double previous = 0;
    for (int i = 0; i < 1400; ++i) {
        const double t = i / kDrumRate;
        const double n = noise.next();
        // The first difference of the noise is its brightest form; it can reach ±2, so it is
        // halved, and a 22 ms decay fits the 1400 frames.
        wave.push_back((n - previous) * 0.5 * std::exp(-t / 0.022));
        previous = n;
    }
    xmw::Sample sample = make_sample(wave, false, 1.0);
    sample.volume = 40;
    return with_sample("hat", sample);
}

// Noise with a ping-pong loop in its tail; the envelope fades it out.
xmw::Instrument crash() {
    Noise noise;
    std::vector<double> wave;
    double previous = 0;
    for (int i = 0; i < 9000; ++i) {
        const double t = i / kDrumRate;
        const double n = noise.next();
        // The amplitude floors at 0.35 rather than decaying to zero, so the looped tail from frame
        // 5000 to 9000 still sounds until the volume envelope silences it.
        wave.push_back((n - 0.5 * previous) * (0.35 + 0.65 * std::exp(-t / 0.08)));
        previous = n;
    }
    xmw::Sample sample = make_sample(wave, false, 0.8);
    sample.loop = xmw::pingpong_loop;
    sample.loop_start = 5000;
    sample.loop_length = 4000;
    sample.volume = 44;
    xmw::Instrument instrument = with_sample("crash", sample);
    instrument.volume.points = {{0, 64}, {8, 40}, {60, 10}, {120, 0}};
    // Flags 1 turns the envelope on with no sustain or loop, so it falls to 0 by tick 120 even
    // while the key is held.
    instrument.volume.flags = 1;
    instrument.fadeout = 400;
    return instrument;
}

// One cycle of a waveform from its harmonics.
std::vector<double> additive_cycle(int frames, const std::vector<double>& harmonics) {
    std::vector<double> wave(static_cast<size_t>(frames));
    double peak = 0;
    for (int i = 0; i < frames; ++i) {
        double v = 0;
        // Adds harmonic h as a sine at h+1 times the fundamental across one cycle of frames, then
        // divides by the peak so the largest sample is exactly ±1.
        for (size_t h = 0; h < harmonics.size(); ++h) v += harmonics[h] * std::sin(2 * kPi * (h + 1) * i / frames);
        wave[static_cast<size_t>(i)] = v;
        peak = std::max(peak, std::fabs(v));
    }
    for (double& v : wave) v /= peak;
    return wave;
}

xmw::Instrument bass() {
    std::vector<double> harmonics;
    // Odd harmonics weigh 1.0 and even ones 0.6, both falling as 1/h and exp(-h/14), so the second
    // harmonic is 0.6/2 × 0.87 ≈ 0.26.
    for (int h = 1; h <= 24; ++h) harmonics.push_back((h % 2 ? 1.0 : 0.6) / h * std::exp(-h / 14.0));
    xmw::Sample sample = make_sample(additive_cycle(128, harmonics), true, 0.8);
    sample.loop = xmw::forward_loop;
    sample.loop_length = 128;
    sample.relative_note = 24;  // a 128-frame cycle: two octaves up to sound at the written pitch
    sample.volume = 52;
    xmw::Instrument instrument = with_sample("bass", sample);
    // Flags 3 adds a sustain: the envelope holds at point 2, level 40, until key-off, and the 2000
    // fadeout then ends the note.
    instrument.volume.points = {{0, 64}, {6, 50}, {30, 40}};
    instrument.volume.flags = 3;
    instrument.volume.sustain = 2;
    instrument.fadeout = 2000;
    return instrument;
}

// Sixteen cycles whose upper harmonics swell and fade, looped whole: the
// pad's tone moves slowly while a chord holds.
xmw::Instrument pad() {
    constexpr int kCycles = 16;
    std::vector<double> wave;
    for (int c = 0; c < kCycles; ++c) {
        // The swell is 0 at cycle 0, 1 at cycle 8 and back near 0 at cycle 15, so the looped end
        // meets its start. Each cycle is normalised on its own, which keeps the loudness steady
        // while the tone shifts.
        const double swell = 0.5 - 0.5 * std::cos(2 * kPi * c / kCycles);
        const std::vector<double> harmonics = {1.0, 0.45, 0.3 + 0.2 * swell, 0.18, 0.12 + 0.1 * swell, 0.08,
                                               0.05 + 0.06 * swell, 0.03};
        const std::vector<double> cycle = additive_cycle(256, harmonics);
        wave.insert(wave.end(), cycle.begin(), cycle.end());
    }
    xmw::Sample sample = make_sample(wave, true, 0.7);
    sample.loop = xmw::forward_loop;
    sample.loop_length = 256 * kCycles;
    // The cycle is twice the bass's 128 frames, so this sits one octave above the bass's 24.
    sample.relative_note = 36;
    sample.volume = 40;
    xmw::Instrument instrument = with_sample("pad", sample);
    // Slow attack, hold while the chord lasts, a long release.
    instrument.volume.points = {{0, 0}, {14, 52}, {40, 44}, {80, 36}, {120, 44}};
    instrument.volume.flags = 7;
    instrument.volume.sustain = 4;
    instrument.volume.loop_start = 3;
    instrument.volume.loop_end = 4;
    instrument.panning.points = {{0, 22}, {48, 42}, {96, 22}};
    instrument.panning.flags = 5;  // a looping pan sweep
    instrument.panning.loop_start = 0;
    instrument.panning.loop_end = 2;
    instrument.vibrato_type = 0;
    instrument.vibrato_sweep = 48;
    instrument.vibrato_depth = 3;
    instrument.vibrato_rate = 10;
    instrument.fadeout = 180;
    return instrument;
}

xmw::Instrument arp() {
    std::vector<double> wave(32);
    // With gain 0.75, the 8-bit frames are 86 for the first 10 and -48 for the other 22.
    for (int i = 0; i < 32; ++i) wave[static_cast<size_t>(i)] = i < 10 ? 0.9 : -0.5;  // narrow pulse
    xmw::Sample sample = make_sample(wave, false, 0.75);
    sample.loop = xmw::forward_loop;
    sample.loop_length = 32;
    sample.volume = 30;
    xmw::Instrument instrument = with_sample("arp", sample);
    instrument.volume.points = {{0, 64}, {4, 44}, {16, 30}, {40, 20}};
    instrument.volume.flags = 3;
    instrument.volume.sustain = 3;
    instrument.fadeout = 1500;
    return instrument;
}

// Half a cycle played ping-pong: the loop mirrors it into a full, soft-edged wave.
xmw::Instrument lead() {
    std::vector<double> wave(32);
    for (int i = 0; i < 32; ++i) {
        const double x = i / 31.0;
        // A ramp from -0.85 to 0.85 with a small bump; sin(3πx) is 0 at both ends, so the
        // ping-pong turns add no step.
        wave[static_cast<size_t>(i)] = (2 * x - 1) * 0.85 + 0.15 * std::sin(3 * kPi * x);
    }
    xmw::Sample sample = make_sample(wave, true, 0.8);
    sample.loop = xmw::pingpong_loop;
    sample.loop_length = 32;
    // Played forward then back, the 32 frames make a 64-frame cycle, half the bass's 128, hence 12
    // rather than 24.
    sample.relative_note = 12;
    sample.volume = 44;
    xmw::Instrument instrument = with_sample("lead", sample);
    // Starts at 20 and reaches 64 by tick 3 for a soft attack, then holds at point 2, level 52,
    // until key-off.
    instrument.volume.points = {{0, 20}, {3, 64}, {12, 52}, {60, 44}};
    instrument.volume.flags = 3;
    instrument.volume.sustain = 2;
    instrument.vibrato_type = 0;
    instrument.vibrato_sweep = 24;
    instrument.vibrato_depth = 6;
    instrument.vibrato_rate = 14;
    instrument.fadeout = 900;
    return instrument;
}
}  // namespace

std::vector<xmw::Instrument> song_instruments() {
    // The song stores the instruments in this order. Every note of each instrument is then mapped
    // to sample 0.
    std::vector<xmw::Instrument> all = {kick(), snare(), hat(), crash(), bass(), pad(), arp(), lead()};
    // Drums sound right at C-5, melodic instruments at any note: one sample each.
    for (xmw::Instrument& instrument : all) instrument.sample_map.fill(0);
    return all;
}
