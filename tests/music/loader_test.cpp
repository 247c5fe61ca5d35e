/*
 * Tests of the loader's default profile: each test builds a song with the xmw writer, turns it
 * into a byte image, loads that image with load_xm and checks the fields of the loaded Module. The
 * cases cover the signature, header counts, the three ways of coding pattern cells, instrument and
 * sample limits, loop and fadeout conversion, delta decoding, guard frames and the sample-load
 * callback. The last tests cover installing and clearing the file callbacks, and the seek and read
 * limits of MemoryFile.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "music/loader.h"
#include "music/memory_file.h"
#include "support/xm_load.h"
#include "xm_writer.h"

namespace {
// Most tests start from this song: one packed pattern with 2 channels and 4 rows unless told
// otherwise.
xmw::Song one_pattern_song(int channels = 2, int rows = 4) {
    xmw::Song song;
    song.channels = static_cast<uint16_t>(channels);
    song.patterns.push_back(xmw::Pattern{static_cast<uint16_t>(rows), {}, xmw::Coding::packed});
    return song;
}

// frames_sample holds frames as written; it is 8-bit unless sixteen_bit is set.
xmw::Sample frames_sample(std::vector<int> frames, bool sixteen_bit = false) {
    xmw::Sample sample;
    sample.frames = std::move(frames);
    sample.sixteen_bit = sixteen_bit;
    return sample;
}

// Adds one instrument holding just this sample, so the loaded sample is instruments[0].samples[0].
xmw::Song song_with_sample(const xmw::Sample& sample) {
    xmw::Song song = one_pattern_song();
    song.instruments.push_back(xmw::single_sample_instrument(sample));
    return song;
}

// Callers must have asserted m first, because this dereferences the module and the first sample
// slot without checks.
const Sample& first_sample(const ModulePtr& m) { return *m->instruments[0].samples[0]; }

// Flipping bit 0x20 in any one of the first 17 bytes has to make the load fail, so every signature
// byte is compared.
TEST(Loader, SignatureMustMatchByteForByte) {
    const std::vector<uint8_t> good = xmw::write(one_pattern_song());
    ASSERT_TRUE(load_xm(good));
    for (int offset = 0; offset < 17; ++offset) {
        std::vector<uint8_t> bad = good;
        bad[offset] ^= 0x20;  // a lower-case letter, or the blank becomes NUL
        EXPECT_FALSE(load_xm(bad)) << "byte " << offset;
    }
}

TEST(Loader, HeaderFieldsAndCounts) {
    xmw::Song song = one_pattern_song(5);
    song.orders = {0, 0, 0};
    song.restart = 2;
    song.flags = 0;
    song.speed = 3;
    song.bpm = 140;
    ModulePtr m = load_xm(xmw::write(song));
    ASSERT_TRUE(m);
    EXPECT_EQ(m->song_length, 3);
    EXPECT_EQ(m->restart_order, 2);
    EXPECT_EQ(m->channel_count, 5);
    EXPECT_EQ(m->flags, 0);
    EXPECT_EQ(m->default_speed, 3);
    EXPECT_EQ(m->default_bpm, 140);
    // The loaded module starts at global volume 64, keeps its running global volume at 0 and has a
    // tick handler set.
    EXPECT_EQ(m->initial_global_volume, 64);
    EXPECT_EQ(m->global_volume, 0);
    EXPECT_NE(m->on_tick, nullptr);
}

// Cells are stored row by row, so the index is row × channels + channel: c[5] is row 2, channel 1
// (2×2+1). Key-off becomes note 255 and instrument 129 loads as 0 while 128 is kept. The effect
// letters are stored as 0x0C and 0x0F.
TEST(Loader, CellCodingAndNormalisation) {
    xmw::Song song = one_pattern_song(2, 3);
    xmw::Pattern& p = song.patterns[0];
    p.at(0, 0, 2) = {kFileNoteKeyOff, 129, 0x40, kEffectSetVolume, 0x20};
    p.at(0, 1, 2) = {96, 128, 0, 0, 0};
    p.at(1, 0, 2) = {98, 1, 0, 0, 0};
    p.at(2, 1, 2) = {0, 0, 0, kEffectSetSpeedTempo, 0x06};
    ModulePtr m = load_xm(xmw::write(song));
    ASSERT_TRUE(m);
    const PatternCell* c = m->patterns[0].cells;
    EXPECT_EQ(c[0].note, 255);
    EXPECT_EQ(c[0].instrument, 0);
    EXPECT_EQ(c[0].volume, 0x40);
    EXPECT_EQ(c[0].effect, 0x0C);
    EXPECT_EQ(c[0].param, 0x20);
    EXPECT_EQ(c[1].note, 96);
    EXPECT_EQ(c[1].instrument, 128);
    EXPECT_EQ(c[2].note, 98);
    EXPECT_EQ(c[3].note, 0);  // 0x80 alone: an empty cell
    EXPECT_EQ(c[5].effect, 0x0F);
    EXPECT_EQ(c[5].param, 0x06);
}

// In unpacked coding a cell whose note is 0 still keeps its instrument and parameter. The cell at
// row 1, channel 1 (index 3) shows that reading stays aligned after it.
TEST(Loader, UnpackedNoteZeroConsumesFourBytes) {
    xmw::Song song = one_pattern_song(2, 2);
    song.patterns[0].coding = xmw::Coding::unpacked;
    song.patterns[0].at(0, 0, 2) = {0, 3, 0x20, kEffectPortamentoUp, 0x02};
    song.patterns[0].at(1, 1, 2) = {49, 1, 0, 0, 0};
    ModulePtr m = load_xm(xmw::write(song));
    ASSERT_TRUE(m);
    const PatternCell* c = m->patterns[0].cells;
    EXPECT_EQ(c[0].note, 0);
    EXPECT_EQ(c[0].instrument, 3);
    EXPECT_EQ(c[0].param, 0x02);
    EXPECT_EQ(c[3].note, 49);
}

// A pattern with no data keeps its 32 rows as 64 empty cells of two channels. The next pattern is
// still read from its own start: its cell 3 is row 1, channel 1.
TEST(Loader, PackedSizeZeroKeepsRowsAndReadsNoBytes) {
    xmw::Song song = one_pattern_song(2, 32);
    song.patterns[0].coding = xmw::Coding::no_data;
    song.patterns.push_back(xmw::Pattern{2, {}, xmw::Coding::packed});
    song.patterns[1].at(1, 1, 2).note = 13;
    ModulePtr m = load_xm(xmw::write(song));
    ASSERT_TRUE(m);
    EXPECT_EQ(m->patterns[0].row_count, 32);
    for (int i = 0; i < 64; ++i) EXPECT_EQ(m->patterns[0].cells[i].note, 0);
    EXPECT_EQ(m->patterns[1].cells[3].note, 13);
}

// Orders name pattern 20 but only 0–12 are stored. The pattern count grows to 21 (the highest
// order plus one), and patterns 13–20 get 64 empty rows with cells allocated.
TEST(Loader, PatternsNamedByOrdersButMissingGetSixtyFourEmptyRows) {
    xmw::Song song = one_pattern_song(2, 8);
    for (int i = 1; i < 13; ++i) song.patterns.push_back(xmw::Pattern{8, {}, xmw::Coding::packed});
    song.orders = {0, 20, 3};
    ModulePtr m = load_xm(xmw::write(song));
    ASSERT_TRUE(m);
    EXPECT_EQ(m->used_pattern_count, 21);
    EXPECT_EQ(m->pattern_count, 21);
    for (int p = 13; p <= 20; ++p) {
        EXPECT_EQ(m->patterns[p].row_count, 64);
        ASSERT_NE(m->patterns[p].cells, nullptr);
    }
    EXPECT_EQ(m->patterns[12].row_count, 8);  // stored though no order names it
}

// With a song length of 0 no pattern counts as used, but the stored pattern is still loaded.
TEST(Loader, SongLengthZeroUsesNoPatterns) {
    xmw::Song song = one_pattern_song();
    song.song_length = 0;
    ModulePtr m = load_xm(xmw::write(song));
    ASSERT_TRUE(m);
    EXPECT_EQ(m->used_pattern_count, 0);
    EXPECT_EQ(m->pattern_count, 1);
}

// Sixteen samples load into sixteen real slots. An instrument with a seventeenth sample makes the
// whole load fail with that message.
TEST(Loader, SixteenSamplesLoadSeventeenRefuse) {
    xmw::Instrument sixteen;
    for (int i = 0; i < 16; ++i) sixteen.samples.push_back(frames_sample({1, 2, 3}));
    xmw::Song song = one_pattern_song();
    song.instruments = {sixteen};
    ModulePtr m = load_xm(xmw::write(song));
    ASSERT_TRUE(m);
    EXPECT_EQ(m->instruments[0].sample_count, 16);
    ASSERT_EQ(m->instruments[0].slot_count, 16);
    for (int j = 0; j < 16; ++j) EXPECT_NE(m->instruments[0].samples[j], &empty_sample);

    xmw::Instrument seventeen = sixteen;
    seventeen.samples.push_back(frames_sample({4}));
    song.instruments = {sixteen, seventeen};
    EXPECT_FALSE(load_xm(xmw::write(song)));
    EXPECT_STREQ(music_load_error(), "an instrument has more than 16 samples");
}

// An empty instrument loads with header size 29 or 263 alike: 16 slots that all point at
// empty_sample, and fadeout 0. The next instrument is read at the right offset; 8-bit frame 6
// comes back as 6 × 256.
TEST(Loader, EmptyInstrumentsWithEitherHeaderSize) {
    for (uint32_t header_size : {29u, 263u}) {
        xmw::Instrument empty;
        empty.header_size = header_size;
        xmw::Song song = one_pattern_song();
        song.instruments = {empty, xmw::single_sample_instrument(frames_sample({5, 6}))};
        ModulePtr m = load_xm(xmw::write(song));
        ASSERT_TRUE(m) << header_size;
        EXPECT_EQ(m->instruments[0].sample_count, 0);
        ASSERT_EQ(m->instruments[0].slot_count, 16);
        for (int j = 0; j < 16; ++j) EXPECT_EQ(m->instruments[0].samples[j], &empty_sample);
        EXPECT_EQ(m->instruments[0].fadeout, 0);
        EXPECT_EQ(m->instruments[1].sample_count, 1);
        EXPECT_EQ(m->instruments[1].samples[0]->data[1], 6 * 256);
    }
}

// type is the loop byte as written; mode, loaded_start and loaded_length are what the loader
// should produce from a 100-frame sample.
struct LoopCase {
    const char* name;
    uint8_t type;
    uint32_t start, length;  // in frames, as written
    uint8_t mode;
    uint32_t loaded_start, loaded_length;
};

class LoopConversion : public ::testing::TestWithParam<LoopCase> {};

TEST_P(LoopConversion, ModeAndPoints) {
    const LoopCase& c = GetParam();
    xmw::Sample sample = frames_sample(std::vector<int>(100, 1));
    sample.loop = c.type;
    sample.loop_start = c.start;
    sample.loop_length = c.length;
    ModulePtr m = load_xm(xmw::write(song_with_sample(sample)));
    ASSERT_TRUE(m);
    EXPECT_EQ(first_sample(m).loop_mode, c.mode);
    EXPECT_EQ(first_sample(m).loop_start, c.loaded_start);
    EXPECT_EQ(first_sample(m).loop_length, c.loaded_length);
}

// Having no loop, or a loop of length 0, gives kLoopNone over the whole sample (0, 100). With both
// bits set, ping-pong wins. A loop of 90+17 ends 7 frames past the end and is kept. 90+50 is cut
// to 10 = 100−90. A start at 200 is past the end, so there is no loop.
INSTANTIATE_TEST_SUITE_P(
    Types, LoopConversion,
    ::testing::Values(LoopCase{"none", xmw::no_loop, 10, 20, kLoopNone, 0, 100},
                      LoopCase{"forward", xmw::forward_loop, 10, 20, kLoopForward, 10, 20},
                      LoopCase{"pingpong", xmw::pingpong_loop, 10, 20, kLoopPingPong, 10, 20},
                      LoopCase{"both_bits", xmw::forward_loop | xmw::pingpong_loop, 10, 20, kLoopPingPong, 10, 20},
                      LoopCase{"zero_length", xmw::forward_loop, 10, 0, kLoopNone, 0, 100},
                      // Up to 8 frames past the end the tail holds the guard frame.
                      LoopCase{"ends_in_tail", xmw::forward_loop, 90, 17, kLoopForward, 90, 17},
                      LoopCase{"ends_past_tail", xmw::forward_loop, 90, 50, kLoopForward, 90, 10},
                      LoopCase{"starts_past_end", xmw::pingpong_loop, 200, 50, kLoopNone, 0, 100}),
    [](const auto& info) { return std::string(info.param.name); });

// 5269 sixteen-bit frames take 10538 bytes; length and loop points come back counted in frames,
// not bytes.
TEST(Loader, SixteenBitLengthsAndLoopsAreHalved) {
    xmw::Sample sample = frames_sample(std::vector<int>(5269, 100), true);
    sample.loop = xmw::forward_loop;
    sample.loop_start = 1000;
    sample.loop_length = 2000;
    ModulePtr m = load_xm(xmw::write(song_with_sample(sample)));
    ASSERT_TRUE(m);
    EXPECT_EQ(first_sample(m).length, 5269u);  // 10538 bytes
    EXPECT_EQ(first_sample(m).loop_start, 1000u);
    EXPECT_EQ(first_sample(m).loop_length, 2000u);
    EXPECT_EQ(first_sample(m).bits, 16);
}

// A fadeout of 4095 is doubled to 8190. The volume envelope has a single point and loads with its
// flags cleared, while the three-point panning envelope keeps all three flags and its points.
TEST(Loader, InstrumentFieldsFadeoutAndEnvelopeFlags) {
    xmw::Instrument instrument = xmw::single_sample_instrument(frames_sample({1}));
    instrument.fadeout = 4095;
    instrument.volume.points = {{0, 64}};
    instrument.volume.flags = kEnvelopeOn;
    instrument.panning.points = {{0, 32}, {10, 0}, {20, 64}};
    instrument.panning.flags = kEnvelopeOn | kEnvelopeSustain | kEnvelopeLoop;
    instrument.panning.sustain = 1;
    instrument.panning.loop_start = 1;
    instrument.panning.loop_end = 2;
    instrument.vibrato_type = 2;
    instrument.vibrato_rate = 9;
    instrument.sample_map[48] = 3;
    xmw::Song song = one_pattern_song();
    song.instruments = {instrument};
    ModulePtr m = load_xm(xmw::write(song));
    ASSERT_TRUE(m);
    const Instrument& i = m->instruments[0];
    EXPECT_EQ(i.fadeout, 8190);
    EXPECT_EQ(i.volume_envelope_flags, 0);
    EXPECT_EQ(i.panning_envelope_flags, kEnvelopeOn | kEnvelopeSustain | kEnvelopeLoop);
    EXPECT_EQ(i.panning_point_count, 3);
    EXPECT_EQ(i.panning_envelope[1].tick, 10);
    EXPECT_EQ(i.panning_envelope[2].value, 64);
    EXPECT_EQ(i.autovib_type, 2);
    EXPECT_EQ(i.autovib_rate, 9);
    EXPECT_EQ(i.sample_map[48], 3);
}

// 0x9000 doubled is 0x12000; only the low 16 bits, 0x2000, remain.
TEST(Loader, FadeoutDoublesInSixteenBits) {
    xmw::Instrument instrument = xmw::single_sample_instrument(frames_sample({1}));
    instrument.fadeout = 0x9000;
    xmw::Song song = one_pattern_song();
    song.instruments = {instrument};
    ModulePtr m = load_xm(xmw::write(song));
    ASSERT_TRUE(m);
    EXPECT_EQ(m->instruments[0].fadeout, 0x2000);
}

// Bytes 1,1,1 are deltas: the running sums 1,2,3 are scaled by 256. 0x7F gives 127×256 = 32512.
// Adding 1 wraps to −128 in 8 bits, so the result is −32768. Sixteen-bit frames come back exactly
// as written.
TEST(Loader, DeltaDecoding) {
    xmw::Sample ones;
    ones.raw_data = std::vector<uint8_t>{1, 1, 1};
    ModulePtr m = load_xm(xmw::write(song_with_sample(ones)));
    ASSERT_TRUE(m);
    EXPECT_EQ(first_sample(m).data[0], 256);
    EXPECT_EQ(first_sample(m).data[1], 512);
    EXPECT_EQ(first_sample(m).data[2], 768);
    EXPECT_EQ(first_sample(m).data[3], 0);  // no loop: the guard stays 0

    xmw::Sample wrap;
    wrap.raw_data = std::vector<uint8_t>{0x7F, 0x01};
    m = load_xm(xmw::write(song_with_sample(wrap)));
    ASSERT_TRUE(m);
    EXPECT_EQ(first_sample(m).data[0], 32512);
    EXPECT_EQ(first_sample(m).data[1], -32768);

    xmw::Sample sixteen = frames_sample({1000, -2000, 32767, -32768}, true);
    m = load_xm(xmw::write(song_with_sample(sixteen)));
    ASSERT_TRUE(m);
    EXPECT_EQ(std::vector<int16_t>(first_sample(m).data, first_sample(m).data + 4),
              (std::vector<int16_t>{1000, -2000, 32767, -32768}));
}

// Frames are (i−60)×256. A forward loop over all 86 frames copies frame 0 into guard frame 86. A
// ping-pong loop ending at 8+96 = 104 repeats frame 103 at 104, and leaves 105 untouched.
TEST(Loader, GuardFrames) {
    std::vector<int> ramp;
    for (int i = 0; i < 120; ++i) ramp.push_back(i - 60);

    xmw::Sample forward = frames_sample(std::vector<int>(ramp.begin(), ramp.begin() + 86));
    forward.loop = xmw::forward_loop;
    forward.loop_start = 0;
    forward.loop_length = 86;
    ModulePtr m = load_xm(xmw::write(song_with_sample(forward)));
    ASSERT_TRUE(m);
    EXPECT_EQ(first_sample(m).data[86], first_sample(m).data[0]);

    xmw::Sample pingpong = frames_sample(ramp);
    pingpong.loop = xmw::pingpong_loop;
    pingpong.loop_start = 8;
    pingpong.loop_length = 96;
    m = load_xm(xmw::write(song_with_sample(pingpong)));
    ASSERT_TRUE(m);
    EXPECT_EQ(first_sample(m).data[104], first_sample(m).data[103]);
    EXPECT_EQ(first_sample(m).data[105], (105 - 60) * 256);  // only the guard frame changes
}

// The callback is a plain function pointer, so the log it writes to must be static. It runs once
// per sample with data, receiving byte count, bits, instrument and sample index; a 2-frame 16-bit
// sample is 4 bytes. The empty sample gets no call and keeps null data.
TEST(Loader, SampleLoadCallbackSuppliesPlainData) {
    static std::vector<std::tuple<int, int, int, int>> calls;
    calls.clear();
    xmw::Instrument instrument;
    instrument.samples = {frames_sample({9, 9, 9}), frames_sample({}), frames_sample({7, 7}, true)};
    xmw::Song song = one_pattern_song();
    song.instruments = {xmw::single_sample_instrument(frames_sample({1})), instrument};
    ModulePtr m = load_xm(xmw::write(song), [](void* buffer, int32_t bytes, uint8_t bits, int32_t inst, int32_t s) {
        calls.emplace_back(bytes, bits, inst, s);
        std::memset(buffer, 0x11, static_cast<size_t>(bytes));
    });
    ASSERT_TRUE(m);
    EXPECT_EQ(calls, (std::vector<std::tuple<int, int, int, int>>{{1, 8, 0, 0}, {3, 8, 1, 0}, {4, 16, 1, 2}}));
    // The callback filled the buffer with 0x11, which is widened to 0x1100 as is; a delta decode
    // would have produced running sums instead.
    EXPECT_EQ(m->instruments[1].samples[0]->data[2], 0x1100);  // widened, not delta-decoded
    EXPECT_EQ(m->instruments[1].samples[2]->data[1], 0x1111);
    EXPECT_EQ(m->instruments[1].samples[1]->data, nullptr);
}

// 0, 33 and 64 channels are refused, and 32, the upper bound, loads.
TEST(Loader, ChannelCountOutsideOneToThirtyTwoIsRefused) {
    for (int channels : {0, 33, 64}) {
        EXPECT_FALSE(load_xm(xmw::write(one_pattern_song(channels)))) << channels;
    }
    EXPECT_TRUE(load_xm(xmw::write(one_pattern_song(32))));
}

// The header claims about 2 GB of data but the image holds 4 frames. The length is cut to 4 and
// the loop to 4−1 = 3 frames from start 1.
TEST(Loader, DeclaredSampleLengthBeyondTheImageIsCut) {
    xmw::Sample sample = frames_sample({1, 2, 3, 4});
    sample.length_bytes = 0x7FFFFFF0;
    sample.loop = xmw::forward_loop;
    sample.loop_start = 1;
    sample.loop_length = 0x10000000;
    ModulePtr m = load_xm(xmw::write(song_with_sample(sample)));
    ASSERT_TRUE(m);
    EXPECT_EQ(first_sample(m).length, 4u);
    EXPECT_EQ(first_sample(m).loop_start, 1u);
    EXPECT_EQ(first_sample(m).loop_length, 3u);
    EXPECT_EQ(first_sample(m).data[3], 4 * 256);
}

// A point count of 40 is clamped to 12. Sustain 11 is within the 12 points and stays on, but loop
// end 20 is not, so only the loop flag is cleared.
TEST(Loader, OutOfRangeEnvelopeIndicesSwitchSustainAndLoopOff) {
    xmw::Instrument instrument = xmw::single_sample_instrument(frames_sample({1}));
    instrument.volume.points = {{0, 64}, {10, 0}};
    instrument.volume.count = 40;
    instrument.volume.flags = kEnvelopeOn | kEnvelopeSustain | kEnvelopeLoop;
    instrument.volume.sustain = 11;
    instrument.volume.loop_end = 20;
    xmw::Song song = one_pattern_song();
    song.instruments = {instrument};
    ModulePtr m = load_xm(xmw::write(song));
    ASSERT_TRUE(m);
    EXPECT_EQ(m->instruments[0].volume_point_count, 12);
    EXPECT_EQ(m->instruments[0].volume_envelope_flags, kEnvelopeOn | kEnvelopeSustain);
}

// With the callbacks cleared, loading yields null, even with null arguments.
TEST(Loader, WithoutCallbacksReturnsNull) {
    music_set_file_callbacks(nullptr, nullptr, nullptr, nullptr, nullptr);
    EXPECT_FALSE(music_file_callbacks_installed());
    EXPECT_EQ(music_load(nullptr, nullptr), nullptr);
}

// Setting callbacks with any one of them null, here seek, clears the full set that was installed.
TEST(Loader, OneNullCallbackClearsAll) {
    install_image_callbacks({});
    ASSERT_TRUE(music_file_callbacks_installed());
    music_set_file_callbacks([](void*) -> void* { return nullptr; }, memfile_close, memfile_read, nullptr,
                             memfile_tell);
    EXPECT_FALSE(music_file_callbacks_installed());
}

// If the open callback returns null, the load returns null.
TEST(Loader, OpenFailureLeavesNothing) {
    music_set_file_callbacks([](void*) -> void* { return nullptr; }, memfile_close, memfile_read, memfile_seek,
                             memfile_tell);
    EXPECT_EQ(music_load(nullptr, nullptr), nullptr);
}

TEST(Loader, FreeNullIsFalse) { EXPECT_FALSE(music_free(nullptr)); }

// Seeks clamp to 0..100: 10 past the end stays at 100 and −20 from 8 stops at 0. An unknown origin
// (5) leaves the position unchanged. A read past the end copies only what remains, so out[10]
// stays 0.
TEST(MemoryFile, SeekAndReadLimits) {
    std::vector<uint8_t> bytes(100);
    for (int i = 0; i < 100; ++i) bytes[i] = static_cast<uint8_t>(i);
    MemoryFile* f = memfile_open_image(bytes.data(), 100);
    memfile_seek(f, 10, 2);
    EXPECT_EQ(memfile_tell(f), 100);
    memfile_seek(f, 90, 0);
    uint8_t out[100] = {};
    memfile_read(out, 100, f);
    EXPECT_EQ(out[0], 90);
    EXPECT_EQ(out[9], 99);
    EXPECT_EQ(out[10], 0);
    EXPECT_EQ(memfile_tell(f), 100);
    memfile_read(out, 5, f);  // at the end: nothing
    memfile_seek(f, 5, 0);
    memfile_seek(f, 50, 5);
    EXPECT_EQ(memfile_tell(f), 5);
    memfile_seek(f, 3, 1);
    EXPECT_EQ(memfile_tell(f), 8);
    memfile_seek(f, -20, 1);  // never below the start
    EXPECT_EQ(memfile_tell(f), 0);
    memfile_close(f);
}
}  // namespace
