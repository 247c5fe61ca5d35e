// The software mixer: resamples every sounding voice into a float stereo
// area with linear interpolation, volume ramps and loops.
#pragma once
#include <cstdint>

struct PlayState;

// Adds frames of every sounding voice of the player into area (interleaved
// left, right, on the 16-bit scale). The caller zeroes the area.
void mixer_mix(PlayState* play, float* area, int32_t frames);
// Moves every voice on by frames exactly as mixer_mix would (positions,
// loop directions, ramps, ends of samples) without producing sound: a call
// stands for a mixer_mix call of the same frames on the same path.
void mixer_advance(PlayState* play, int32_t frames);
// Rounds half to even and clamps to 16 bits.
void mixer_to_pcm16(int16_t* destination, const float* source, int32_t frames);

// The mixer's instruction-set paths; every one gives the same bits. The
// best the processor offers is chosen at start-up, or the one that
// QUILLFEN_MIXER names when the processor has it; tests pick others.
enum class MixerIsa { portable, avx2, avx512 };
// Returns false, changing nothing, when the processor lacks that set.
bool mixer_use_isa(MixerIsa isa);
MixerIsa mixer_best_isa();
MixerIsa mixer_active_isa();
// "avx512", "avx2" or "portable".
const char* mixer_isa_name(MixerIsa isa);
// The path a name asks for; false for names of none.
bool mixer_isa_from_name(const char* name, MixerIsa* isa);
