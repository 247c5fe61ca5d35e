// Per-channel replay state.
#pragma once
#include <cstdint>

#include "music/module.h"
#include "music/voice.h"

// update_flags bits: what voice control recomputes for this tick.
enum : uint8_t {
    kUpdatePitch = 0x01,
    kUpdateVolume = 0x02,
    kUpdatePanning = 0x04,
    kUpdateTrigger = 0x08,
    kUpdateStop = 0x10,  // tracker profile: the note stops (a sample offset beyond its end)
    kUpdateRewind = 0x20,
};

// Channel::porta_direction (tracker profile): which way tone portamento
// moves the period, if at all.
enum PortaDirection : uint8_t { kPortaNone = 0, kPortaPeriodUp = 1, kPortaPeriodDown = 2 };

// Channel::tremor_phase (tracker profile): this bit while the tremor's
// phase is on, below it the ticks the phase has left.
constexpr uint8_t kTremorOn = 0x80;

struct Channel {
    uint8_t latched_note;
    uint8_t update_flags;
    Voice* voice;
    int32_t period;
    int32_t volume;
    int32_t panning;
    int32_t volume_offset;
    int32_t period_offset;
    int32_t volume_envelope_position;
    int32_t volume_envelope_point;
    int32_t volume_envelope_fixed;
    int32_t volume_envelope_value;
    int32_t volume_envelope_step;
    uint8_t volume_envelope_finished;
    int32_t panning_envelope_position;
    int32_t panning_envelope_point;
    int32_t panning_envelope_fixed;
    int32_t panning_envelope_value;
    int32_t panning_envelope_step;
    uint8_t panning_envelope_finished;
    int32_t fadeout_volume;
    int32_t auto_vibrato_position;
    int32_t auto_vibrato_sweep;
    uint8_t key_off;
    uint8_t latched_instrument;
    uint8_t real_note;
    int32_t note_period;
    uint8_t row_effect;
    int32_t sample_offset_memory;
    uint8_t porta_down_memory;
    uint8_t porta_up_memory;
    uint8_t extra_fine_down_memory;
    uint8_t extra_fine_up_memory;
    uint8_t volume_slide_memory;
    uint8_t panning_slide_memory;
    uint8_t retrig_volume_code;
    uint8_t retrig_interval;
    int32_t porta_target;
    uint8_t porta_speed;
    int8_t vibrato_position;
    uint8_t vibrato_speed;
    uint8_t vibrato_depth;
    int8_t tremolo_position;
    uint8_t tremolo_speed;
    uint8_t tremolo_depth;
    uint8_t tremor_counter;
    uint8_t tremor_on;
    uint8_t tremor_off;
    int32_t pattern_loop_row;
    int32_t pattern_loop_count;
    uint8_t waveform_control;
    uint8_t fine_volume_memory;
    uint8_t fine_up_memory;
    uint8_t fine_down_memory;
    // The tracker profile's own state; the exact profile leaves it zero.
    uint8_t row_param;          // the row's effect parameter, beside row_effect
    uint8_t instrument_number;  // the last instrument number read, 1-based; 0 none yet
    uint8_t played_instrument;  // 1-based: the instrument whose envelopes, fadeout and auto-vibrato apply; 0 none
    uint8_t sample_instrument;  // 1-based: the instrument of the sample sounding; 0 none
    uint8_t sample_slot;        // and that sample's slot in it
    uint8_t porta_direction;    // a PortaDirection
    uint8_t glissando;          // E3x: tone portamento moves in semitones
    uint8_t tremor_phase;       // kTremorOn while on, and the ticks the phase has left
    uint8_t tremor_memory;      // T's last nonzero parameter
    uint8_t retrig_counter;     // multi retrigger's ticks counted since the last start
    uint8_t fine_volume_down_memory;  // EBy apart from EAy
    uint8_t panning_sustain_held;     // the panning envelope reached its sustain unreleased: it stays there
    int8_t note_finetune;             // the channel's finetune: the sample's at a note, or E5x's
    int32_t out_period;               // the period effects leave to be heard (vibrato, arpeggio, glissando)
    int32_t out_volume;               // the volume effects leave to be heard (tremolo, tremor), until set again
    int32_t auto_vibrato_amplitude;   // 8.8 depth the sweep has reached
    // The Scream Tracker 3 rules' own state.
    uint8_t st3_memory;          // the last non-zero parameter, shared by most effects
    uint8_t st3_note_on;         // a note sounds: a cut or a period slid to 0 ends it, and Qxy then starts none
    uint8_t st3_last_effect;     // the previous row's effect (a slide after an arpeggio starts from its note)
    int32_t st3_output_period;   // the period played at the last tick, arpeggio and vibrato included
    uint32_t st3_start;          // where the sample starts: 0 after an instrument number, else the last Oxx's
    // The ProTracker rules' own state.
    int32_t sample_start;  // frames into the sample where the next note starts (moved by 9xx)
    uint8_t swap_pending;  // a sample number without a note, 1-based, whose loop follows the playing sample's end
    uint32_t swap_seen;    // the frame the playing sample was at on the last tick, to see its loop wrap
};

constexpr int kChannelCount = 32;

// All zero: envelopes off, no auto-vibrato, no fadeout.
extern const Instrument empty_instrument;
