// What every rule set builds on: the channel's instrument and sample,
// effect memories, slides, envelopes and fadeout, the retrigger's volume
// table, arpeggio periods, the channel's reset and the volume column's set
// actions, and the effects every set plays alike. No set's own rule lives
// here: a set keeps the common behaviour by calling it.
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

// shared_flow.cpp: what every set's flow builds on.
// The rows of the pattern at an order (0 for a missing pattern).
int32_t flow_pattern_rows(const Module* m, int32_t order);
// The order the song goes on at after its last.
int32_t flow_restart_order(const Module* m);
// Fxx: a speed below 32, a tempo from 32 on.
void flow_speed_tempo(Module* m, uint8_t param);
// A row's flow for the sets whose song moves as the XM format's does: no
// jump asked for at the row's start; at its end, a loop's row, or the next
// row, or the next order's first (the restart order after the last).
void flow_row_start_plain(Module* m);
void flow_row_end_plain(Module* m);
// A pattern loop's count by its parameter y: 0 marks the channel's loop
// start at this row; otherwise true while the loop goes round again.
bool flow_pattern_loop(const Module* m, Channel* c, uint8_t y);
// Bxx: the next order's first row (order 0 for one beyond the song), kept
// by a later D in the row.
void flow_position_jump(Module* m, uint8_t param);

// instrument_lookup.cpp
// The channel's current instrument and sample, from its latches.
Lookup replay_lookup(const Module* m, const Channel* c);
bool replay_is_note(uint8_t note);

// channel_reset.cpp: an instrument number's reset of volume, panning,
// envelopes, fadeout and the modulators' phases.
void channel_reset(Channel* channel, const Sample* sample);

// envelope_actions.cpp
void replay_step_envelopes(Channel* c, const Instrument* instrument);
void replay_step_fadeout(Channel* c, const Instrument* instrument);
void replay_set_envelope_position(Channel* c, const Instrument* instrument, uint8_t param);

// volume_column.cpp
// The volume column's actions on a row: volumes, slides, vibrato settings,
// panning, and aiming a tone portamento.
void volume_column_row(Channel* channel, uint8_t volume);
// Its actions on the later ticks that every set shares: the slides and the
// vibrato. False for a command a set plays its own way (tone portamento)
// or none.
bool replay_volume_column_tick(Channel* c, uint8_t volume);

// shared_effects.cpp
// Stores a nonzero effect parameter, so that a zero one reuses the last.
void replay_remember(uint8_t* memory, uint8_t value);
// Moves the period by delta, kept far inside the integer range.
void replay_add_period(Channel* c, int32_t delta);
void replay_volume_slide_tick(Channel* c);
// EAy and EBy with the memory a set keeps for each.
void replay_fine_volume_up(Channel* c, uint8_t* memory, uint8_t y);
void replay_fine_volume_down(Channel* c, uint8_t* memory, uint8_t y);
// A nonzero R or T parameter sets the multi retrigger's volume code and
// interval, or the tremor's on and off ticks; zero keeps the last.
void replay_set_retrigger(Channel* c, uint8_t param);
void replay_set_tremor(Channel* c, uint8_t param);
// Multi retrigger's volume change by the channel's code.
void replay_retrigger_volume(Channel* c);
// The arpeggio's period offset for a note so many semitones above the channel's.
void replay_arpeggio_apply(const Module* m, Channel* c, int32_t semitones, int32_t finetune);
// The row and tick actions of the effects every set plays alike; false for
// an effect that is not among them (a set's own, or the song's flow).
bool replay_effect_row(const RowContext& r);
bool replay_effect_tick(const RowContext& r);
