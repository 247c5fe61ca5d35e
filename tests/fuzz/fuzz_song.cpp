/*
 * Turns a FuzzInput byte stream into an xmw::Song: song fields first, then orders, then each
 * pattern's cells, then every instrument with its samples and two envelopes. Every helper draws
 * from the same stream in a fixed order, so a byte sequence always yields the same song, and
 * reordering any draw changes what existing corpus inputs describe. Most fields are drawn mostly
 * from their usual range, with a small chance of an arbitrary byte or word. The tracker flag
 * additionally allows the older version numbers and instruments of 17 to 20 samples.
 */
#include "fuzz_song.h"

#include "music/xm_format.h"

namespace {
xmw::Cell fuzz_cell(FuzzInput& in, int instruments) {
    xmw::Cell cell;
    // Each field is present with its own chance, e.g. a note with 160/256; notes are 1 to 97 with
    // 240/256, otherwise any byte.
    if (in.chance(160)) cell.note = static_cast<uint8_t>(in.chance(240) ? in.range(1, 97) : in.byte());
    // Instruments 0 to instruments + 1 include 0 and an index one past the last instrument.
    if (in.chance(160)) cell.instrument = static_cast<uint8_t>(in.range(0, instruments + 1));
    if (in.chance(90)) cell.volume = in.byte();
    if (in.chance(120)) {
        cell.effect = static_cast<uint8_t>(in.range(0, 35));
        cell.param = in.byte();
    }
    return cell;
}

xmw::Envelope fuzz_envelope(FuzzInput& in) {
    xmw::Envelope envelope;
    const int points = in.range(0, 12);
    int tick = 0;
    for (int i = 0; i < points; ++i) {
        // Ticks mostly rise but may fall; a negative running tick wraps in the uint16 cast, e.g.
        // -5 becomes 65531.
        tick += in.chance(230) ? in.range(0, 40) : -in.range(0, 40);
        envelope.points.emplace_back(static_cast<uint16_t>(tick), static_cast<uint16_t>(in.chance(240) ? in.range(0, 64) : in.word()));
    }
    // Sustain and loop indices go up to 13 while there are at most 12 points, so they can name
    // points that do not exist.
    envelope.sustain = static_cast<uint8_t>(in.range(0, 13));
    envelope.loop_start = static_cast<uint8_t>(in.range(0, 13));
    envelope.loop_end = static_cast<uint8_t>(in.range(0, 13));
    envelope.flags = static_cast<uint8_t>(in.range(0, 7));
    // Rarely the stored point count is overridden with any byte, so it can disagree with the
    // points written.
    if (in.chance(10)) envelope.count = in.byte();
    return envelope;
}

xmw::Sample fuzz_sample(FuzzInput& in) {
    xmw::Sample sample;
    sample.sixteen_bit = in.chance(128);
    // About 20 in 256 samples are empty; the rest have 1 to 400 frames.
    const int frames = in.chance(20) ? 0 : in.range(1, 400);
    const int limit = sample.sixteen_bit ? 32767 : 127;
    int value = 0;
    for (int i = 0; i < frames; ++i) {
        // Mostly a random walk in steps of at most limit/8 (15 for 8-bit), otherwise a jump
        // anywhere in range.
        value = in.chance(200) ? value + in.range(-limit / 8, limit / 8) : in.range(-limit, limit);
        // Clamps to the signed range of the width: -128 to 127 for 8-bit, -32768 to 32767 for
        // 16-bit.
        value = value > limit ? limit : value < -limit - 1 ? -limit - 1 : value;
        sample.frames.push_back(value);
    }
    sample.loop = static_cast<uint8_t>(in.range(0, 3));
    // Loop start and length reach up to 10 frames past the data, so loops may overrun it.
    sample.loop_start = static_cast<uint32_t>(in.range(0, frames + 10));
    sample.loop_length = static_cast<uint32_t>(in.range(0, frames + 10));
    sample.volume = static_cast<uint8_t>(in.chance(240) ? in.range(0, 64) : in.byte());
    sample.finetune = static_cast<int8_t>(in.byte());
    sample.panning = in.byte();
    sample.relative_note = static_cast<int8_t>(in.chance(220) ? in.range(-24, 24) : static_cast<int8_t>(in.byte()));
    // With 8/256 chance the declared length is set apart from the frames, which shifts everything
    // the loader reads after it.
    if (in.chance(8)) sample.length_bytes = in.word();
    return sample;
}

xmw::Instrument fuzz_instrument(FuzzInput& in, bool tracker) {
    xmw::Instrument instrument;
    // The tracker profile also loads instruments of more than 16 samples.
    const int samples = tracker && in.chance(8) ? in.range(17, 20) : in.range(0, 3);
    for (int s = 0; s < samples; ++s) instrument.samples.push_back(fuzz_sample(in));
    // Map entries are mostly 0 to samples, which includes one index past the last sample,
    // otherwise any byte.
    for (uint8_t& slot : instrument.sample_map) slot = static_cast<uint8_t>(in.chance(250) ? in.range(0, samples) : in.byte());
    instrument.volume = fuzz_envelope(in);
    instrument.panning = fuzz_envelope(in);
    instrument.vibrato_type = static_cast<uint8_t>(in.range(0, 4));
    instrument.vibrato_sweep = in.byte();
    instrument.vibrato_depth = static_cast<uint8_t>(in.range(0, 15));
    instrument.vibrato_rate = static_cast<uint8_t>(in.range(0, 63));
    instrument.fadeout = in.word();
    return instrument;
}
}  // namespace

xmw::Song fuzz_song(FuzzInput& in, bool tracker) {
    xmw::Song song;
    // And the layouts of versions 1.02 and 1.03.
    if (tracker && in.chance(64)) song.version = static_cast<uint16_t>(in.chance(128) ? kXmVersion102 : kXmVersion103);
    // Mostly 1 to 8 channels, occasionally up to 32.
    song.channels = static_cast<uint16_t>(in.chance(200) ? in.range(1, 8) : in.range(1, 32));
    song.flags = static_cast<uint16_t>(in.range(0, 1));
    // Speed 0 and tempos 0 to 1000 are possible with 26/256 chance.
    song.speed = static_cast<uint16_t>(in.chance(230) ? in.range(1, 8) : in.range(0, 31));
    song.bpm = static_cast<uint16_t>(in.chance(230) ? in.range(60, 255) : in.range(0, 1000));
    const int patterns = in.range(1, 4);
    const int instruments = in.range(0, 4);
    song.orders.clear();
    const int orders = in.range(1, 8);
    // An order may name pattern index patterns, one past the last pattern written.
    for (int i = 0; i < orders; ++i) song.orders.push_back(static_cast<uint8_t>(in.range(0, patterns)));
    // The restart position may point up to one past the end of the order list.
    song.restart = static_cast<uint16_t>(in.range(0, orders + 1));
    for (int p = 0; p < patterns; ++p) {
        xmw::Pattern pattern{static_cast<uint16_t>(in.range(1, 32)), {}, in.chance(200) ? xmw::Coding::packed : xmw::Coding::unpacked};
        for (int row = 0; row < pattern.rows; ++row) {
            for (int c = 0; c < song.channels; ++c) {
                // Each cell is filled with chance 140/256; skipped cells keep the default empty
                // cell.
                if (!in.chance(140)) continue;
                xmw::Cell& cell = pattern.at(row, c, song.channels) = fuzz_cell(in, instruments);
                // Unpacked, a note byte with its top bit set reads as a
                // packing flag: a different song, not the one described.
                if (pattern.coding == xmw::Coding::unpacked) cell.note &= 0x7F;
            }
        }
        song.patterns.push_back(pattern);
    }
    for (int i = 0; i < instruments; ++i) song.instruments.push_back(fuzz_instrument(in, tracker));
    return song;
}
