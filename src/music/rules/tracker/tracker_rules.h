// The tracker rules: songs played as FastTracker 2 played them. Where
// FastTracker 2 played an effect as every set does, these call the shared
// layer's action.
#pragma once
#include <cstdint>

#include "music/channel.h"
#include "music/rules/rule_set.h"
#include "music/rules/shared/shared_rules.h"
#include "music/voice.h"

extern const RuleSet kTrackerRules;
extern const VoiceRules kTrackerVoice;

// Tracker notes run over FastTracker 2's ten octaves (0-based, after the
// sample's relative note); one outside is not played.
constexpr int32_t kTrackerNotes = 120;

// tracker_row.cpp: a channel's row (its first tick) and later ticks.
void tracker_row_channel(Module* m, Channel* c, const PatternCell* cell);
void tracker_tick_channel(Module* m, Channel* c, const PatternCell* cell);
// At the start of every tick: the global volume the voices use in it.
void tracker_tick_start(Module* m);
// The instrument whose settings (envelopes, fadeout, auto-vibrato) apply:
// that of the note that sounds, not one named without a note since.
Lookup tracker_lookup(const Module* m, const Channel* c);

// tracker_effects.cpp: the effects and volume-column commands, FastTracker
// 2's own where it played them otherwise, the shared ones where not.
void tracker_effect_row(const RowContext& r);
void tracker_effect_tick(const RowContext& r);
void tracker_volume_column_row(Channel* c, uint8_t volume);
void tracker_volume_column_tick(Channel* c, uint8_t volume);
// Releases the note: silent at once without a volume envelope.
void tracker_key_off(Channel* c, const Instrument* instrument);
// Aims a tone portamento at the channel's note_period, in the direction it
// keeps until it gets there.
void tracker_aim_portamento(Channel* c);
void tracker_tone_porta_step(Channel* c);
int32_t tracker_note_period(const Module* m, int32_t real_note, int8_t finetune);
// The auto-vibrato's sweep started for an instrument, and one tick of it.
void tracker_start_auto_vibrato(Channel* c, const Instrument* instrument);
void tracker_auto_vibrato_apply(Channel* c, const Instrument* instrument);
// The row's tick as FastTracker 2 counts it: from 0 again on every
// repetition of a pattern-delayed row.
int32_t tracker_row_tick(const Module* m);

// tracker_voice.cpp: voice control's parts (kTrackerVoice) and the tick's length.
int32_t tracker_frames_per_tick(uint32_t rate, int32_t bpm);
