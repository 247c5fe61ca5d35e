// The tracker rules: songs played as FastTracker 2 played them. Where
// FastTracker 2 played an effect as every set does, these call the shared
// layer's action.
//
// The channel keeps what FastTracker 2 kept: a period and volume the
// commands set, and the output period and volume the effects leave to be
// heard (vibrato, arpeggio and glissando; tremolo and tremor), which stay
// until something sets them again. The sample sounding and the instrument
// whose envelopes, fadeout and auto-vibrato apply are kept apart from the
// last instrument number read: a number without a note changes neither.
#pragma once
#include <cstdint>

#include "music/channel.h"
#include "music/rules/rule_set.h"
#include "music/rules/shared/shared_rules.h"
#include "music/voice.h"

extern const RuleSet kTrackerRules;
extern const VoiceRules kTrackerVoice;

// Real notes (the pattern's note plus the sample's relative note, from 0)
// run up to 118: a note above is not played; one below 0 starts its sample
// at the period the channel had (none on a fresh channel: a standstill).
constexpr int32_t kTrackerNotes = 119;

// tracker_row.cpp: a channel's row (its first tick) and later ticks.
void tracker_row_channel(Module* m, Channel* c, const PatternCell* cell);
void tracker_tick_channel(Module* m, Channel* c, const PatternCell* cell);
// The instrument whose envelopes, fadeout and auto-vibrato apply, and the
// sample sounding (empty ones when there is none).
const Instrument* tracker_played_instrument(const Module* m, const Channel* c);
Sample* tracker_playing_sample(const Module* m, const Channel* c);

// tracker_flow.cpp: the song's flow.
void tracker_flow_row_start(Module* m);
void tracker_flow_cell(Module* m, Channel* c, const PatternCell* cell);
void tracker_flow_row_end(Module* m);

// tracker_effects.cpp: the effects and volume-column commands on a row's
// first tick and on its later ticks.
void tracker_effect_row(const RowContext& r);
void tracker_effect_tick(const RowContext& r);
void tracker_volume_column_row(Channel* c, uint8_t volume);
void tracker_volume_column_tick(Module* m, Channel* c, uint8_t volume);
// Sets the volume the commands set, and the one heard with it.
void tracker_set_volume(Channel* c, int32_t volume);
// Releases the note: silent at once when the instrument has no volume envelope.
void tracker_key_off(Channel* c, const Instrument* instrument);
// Multi retrigger's count of one tick.
void tracker_multi_retrigger_tick(Channel* c);
// The row's tick as FastTracker 2 counts it: from 0 again on every
// repetition of a pattern-delayed row.
int32_t tracker_row_tick(const Module* m);

// tracker_pitch.cpp: periods. FastTracker 2 kept them in 16 bits.
// A real note's (0 to 118) period at a finetune (-128 to 127, used in
// sixteenths of a semitone).
int32_t tracker_note_period(const Module* m, int32_t real_note, int8_t finetune);
// The period of the note nearest to a period, moved by some semitones:
// glissando's and arpeggio's notes.
int32_t tracker_nearest_note_period(const Module* m, int32_t period, int8_t finetune, int32_t semitones);
// Slides toward higher notes stop at 1 and 31999; toward lower ones the
// period wraps around at 65536.
void tracker_slide_up(Channel* c, int32_t amount);
void tracker_slide_down(Channel* c, int32_t amount);
// Aims a tone portamento at the channel's note_period, in the direction it
// keeps until it gets there (then it turns toward higher periods).
void tracker_aim_portamento(Channel* c);
void tracker_tone_porta_step(const Module* m, Channel* c);

// tracker_voice.cpp: voice control's parts (kTrackerVoice) and the tick's length.
int32_t tracker_frames_per_tick(uint32_t rate, int32_t bpm);
