// The replay's pieces that both profiles share: the tracker profile's rules
// (tracker_row.cpp, tracker_effects.cpp) are built from them, taking the
// exact profile's handling wherever FastTracker 2 played the same.
#pragma once
#include <cstdint>

#include "music/channel.h"

struct Lookup {
    const Instrument* instrument;
    Sample* sample;
};

// A row's or tick's view of one channel and its cell.
struct RowContext {
    Module* m;
    Channel* c;
    const PatternCell* cell;
    Sample* sample;
    const Instrument* instrument;
    int32_t saved_period, saved_volume, saved_panning;  // for the exact note delay
};

// The channel's current instrument and sample, from its latches.
Lookup replay_lookup(const Module* m, const Channel* c);
bool replay_is_note(uint8_t note);
// Stores a nonzero effect parameter, so that a zero one reuses the last.
void replay_remember(uint8_t* memory, uint8_t value);
void replay_volume_slide_tick(Channel* c);
void replay_step_envelopes(Channel* c, const Instrument* instrument);
void replay_step_fadeout(Channel* c, const Instrument* instrument);
void replay_set_envelope_position(Channel* c, const Instrument* instrument, uint8_t param);
void replay_retrigger_volume(Channel* c);
// The arpeggio's period offset for a note so many semitones above the channel's.
void replay_arpeggio_apply(const Module* m, Channel* c, int32_t semitones, int32_t finetune);
void replay_effect_row(const RowContext& r);
void replay_effect_tick(const RowContext& r);
void replay_volume_column_tick(Channel* c, uint8_t volume);
