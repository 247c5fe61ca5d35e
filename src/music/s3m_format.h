// How a Scream Tracker 3 song sits in the one song model (module.h), as
// the S3M loader stores it and the ST3 rules and the view read it.
//
// Cells: note 1..96 is octave * 12 + semitone + 1 (the file's octave in
// the high nibble, semitone in the low); the file's note cut (254) is
// kNoteKeyOff. The volume column keeps the XM column's "set volume" range,
// 0x10 + volume (0..64), so the view shows it as it shows an XM volume;
// 0 is an empty column. The effect is kS3mEffectBase + the command's
// letter index (A = 1), so A..Z show as their own letters in the view's
// 0-9A-Z numbering; 0 is no command (its parameter still counts for the
// shared memory, as ST3 keeps it).
#pragma once
#include <cstdint>

constexpr uint8_t kS3mEffectBase = 9;

constexpr uint8_t s3m_effect(char letter) { return static_cast<uint8_t>(kS3mEffectBase + (letter - 'A' + 1)); }

// Module::flags bits of an S3M (beside the XM's linear table bit, which an
// S3M never sets).
enum : uint16_t {
    kS3mAmigaLimits = 0x10,  // periods kept within the Amiga's range
    kS3mFastSlides = 0x40,   // volume slides on every tick (or a file saved by ST3.00)
    // Adlib (OPL2) instruments are not synthesised: they load as silent
    // instruments and the song records that it has some.
    kS3mHasAdlib = 0x100,
};
