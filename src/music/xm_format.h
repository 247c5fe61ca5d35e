// The numbers of the XM format, named as trackers name them: the effect
// column's effects and E subcommands, the volume column's commands, notes,
// the sample type byte and the loop modes the loader turns it into, the
// envelope and song flags, and the waveforms of vibrato, tremolo and
// auto-vibrato.
#pragma once
#include <cstdint>

// A pattern cell's effect number, with the tracker's notation and name.
// The tracker shows 10 to 35 as the letters A to Z.
enum XmEffect : uint8_t {
    kEffectArpeggio = 0x0,                   // 0xy arpeggio
    kEffectPortamentoUp = 0x1,               // 1xx portamento up
    kEffectPortamentoDown = 0x2,             // 2xx portamento down
    kEffectTonePortamento = 0x3,             // 3xx tone portamento
    kEffectVibrato = 0x4,                    // 4xy vibrato
    kEffectTonePortamentoVolumeSlide = 0x5,  // 5xy tone portamento and volume slide
    kEffectVibratoVolumeSlide = 0x6,         // 6xy vibrato and volume slide
    kEffectTremolo = 0x7,                    // 7xy tremolo
    kEffectSetPanning = 0x8,                 // 8xx set panning
    kEffectSampleOffset = 0x9,               // 9xx sample offset
    kEffectVolumeSlide = 0xA,                // Axy volume slide
    kEffectPositionJump = 0xB,               // Bxx position jump
    kEffectSetVolume = 0xC,                  // Cxx set volume
    kEffectPatternBreak = 0xD,               // Dxx pattern break
    kEffectExtended = 0xE,                   // Exy: x is one of XmExtendedEffect, y its value
    kEffectSetSpeedTempo = 0xF,              // Fxx set speed (below 32) or tempo
    kEffectSetGlobalVolume = 0x10,           // Gxx set global volume
    kEffectGlobalVolumeSlide = 0x11,         // Hxy global volume slide
    kEffectKeyOff = 0x14,                    // Kxx key off
    kEffectSetEnvelopePosition = 0x15,       // Lxx set envelope position
    kEffectPanningSlide = 0x19,              // Pxy panning slide
    kEffectMultiRetrigger = 0x1B,            // Rxy multi retrigger note
    kEffectTremor = 0x1D,                    // Txy tremor
    kEffectExtraFinePortamento = 0x21,       // X1y extra fine portamento up, X2y down
};

// The x of Exy.
enum XmExtendedEffect : uint8_t {
    kExtendedFinePortamentoUp = 0x1,    // E1y fine portamento up
    kExtendedFinePortamentoDown = 0x2,  // E2y fine portamento down
    kExtendedGlissando = 0x3,           // E3y glissando: tone portamento in semitones
    kExtendedVibratoWaveform = 0x4,     // E4y vibrato waveform
    kExtendedSetFinetune = 0x5,         // E5y set finetune
    kExtendedPatternLoop = 0x6,         // E6y pattern loop
    kExtendedTremoloWaveform = 0x7,     // E7y tremolo waveform
    kExtendedSetPanning = 0x8,          // E8y set panning
    kExtendedRetrigger = 0x9,           // E9y retrigger note
    kExtendedFineVolumeUp = 0xA,        // EAy fine volume slide up
    kExtendedFineVolumeDown = 0xB,      // EBy fine volume slide down
    kExtendedNoteCut = 0xC,             // ECy note cut
    kExtendedNoteDelay = 0xD,           // EDy note delay
    kExtendedPatternDelay = 0xE,        // EEy pattern delay
};

// The x of Xxy.
enum XmExtraFinePortamento : uint8_t {
    kExtraFinePortamentoUp = 0x1,
    kExtraFinePortamentoDown = 0x2,
    kExtraFinePatternDelay = 0x6,  // X6y: ModPlug's fine pattern delay, y ticks more
};

// The volume column: bytes 0x10 to 0x50 set the volume to the byte - 0x10;
// from 0x60 on, the high nibble is one of XmVolumeCommand and the low
// nibble its value.
constexpr uint8_t kVolumeColumnSetFirst = 0x10;
constexpr uint8_t kVolumeColumnSetLast = 0x50;
enum XmVolumeCommand : uint8_t {
    kVolumeSlideDown = 0x6,          // volume slide down, every tick
    kVolumeSlideUp = 0x7,            // volume slide up, every tick
    kVolumeFineSlideDown = 0x8,      // fine volume slide down, once
    kVolumeFineSlideUp = 0x9,        // fine volume slide up, once
    kVolumeVibratoSpeed = 0xA,       // set vibrato speed
    kVolumeVibrato = 0xB,            // vibrato with this depth
    kVolumeSetPanning = 0xC,         // set panning
    kVolumePanningSlideLeft = 0xD,   // panning slide left
    kVolumePanningSlideRight = 0xE,  // panning slide right
    kVolumeTonePortamento = 0xF,     // tone portamento
};

// Notes: 1 to 96, eight octaves of twelve. The file writes key-off as 97;
// the loader stores it as 255.
constexpr uint8_t kLastNote = 96;
constexpr uint8_t kFileNoteKeyOff = 97;
constexpr uint8_t kNoteKeyOff = 255;
// Instrument numbers in cells: 1 to 128.
constexpr uint8_t kLastInstrument = 128;
// Bit 7 of a cell's first byte: the cell is packed, and its bits 0 to 4 say
// which of note, instrument, volume, effect and parameter follow.
constexpr uint8_t kPackedCell = 0x80;

// An instrument holds up to 16 samples, and its envelopes up to 12 points.
constexpr int kInstrumentSamples = 16;
constexpr int kEnvelopePoints = 12;

// The song header's version word. 1.04 is the layout every tracker writes
// now; 1.02 and 1.03 files keep their instruments before the patterns and
// all sample data after them, and 1.02 counts a pattern's rows in a byte.
constexpr uint16_t kXmVersion102 = 0x0102;
constexpr uint16_t kXmVersion103 = 0x0103;
constexpr uint16_t kXmVersion104 = 0x0104;

// The song header's flags.
constexpr uint16_t kSongLinearFrequencyTable = 0x1;  // clear: the Amiga table

// The sample header's type byte.
constexpr uint8_t kSampleTypeForwardLoop = 0x01;
constexpr uint8_t kSampleTypePingPongLoop = 0x02;  // wins over the forward bit
constexpr uint8_t kSampleType16Bit = 0x10;         // clear: 8-bit data

// Sample::loop_mode, as the loader sets it from the type byte. The mixer
// tests the loop modes as bits.
enum XmLoopMode : uint8_t {
    kLoopNone = 1,      // no loop: the sample plays once
    kLoopForward = 2,   // forward loop
    kLoopPingPong = 4,  // ping-pong loop: forward, then backward, and again
};

// Instrument::volume_envelope_flags and panning_envelope_flags.
enum XmEnvelopeFlag : uint8_t {
    kEnvelopeOn = 0x1,
    kEnvelopeSustain = 0x2,
    kEnvelopeLoop = 0x4,
};

// A nibble of Channel::waveform_control (E4x for vibrato, E7x for tremolo):
// its low two bits choose the waveform (vibrato plays 3 as a square,
// tremolo as a sine); a nibble of 4 or more keeps the phase at a new
// instrument.
enum XmWaveform : uint8_t {
    kWaveformSine = 0,
    kWaveformRamp = 1,
    kWaveformSquare = 2,
};
constexpr uint8_t kWaveformBits = 0x3;
constexpr uint8_t kWaveformKeepPhase = 0x4;

// Instrument::autovib_type.
enum XmAutoVibratoWaveform : uint8_t {
    kAutoVibratoSine = 0,
    kAutoVibratoSquare = 1,
    kAutoVibratoRampDown = 2,
    kAutoVibratoRampUp = 3,
};
