// The Scream Tracker 3 rules: S3M songs played as Scream Tracker 3 played
// them. Periods are ST3's, four times the Amiga's; cells are stored as
// s3m_format.h describes.
#pragma once
#include <cstdint>

#include "music/channel.h"
#include "music/rules/rule_set.h"
#include "music/rules/shared/shared_rules.h"
#include "music/voice.h"

extern const RuleSet kSt3Rules;
extern const VoiceRules kSt3Voice;

// st3_flow.cpp: A, B, C, SBx, SEx and T.
void st3_flow_row(Module* m, Channel* c, const PatternCell* cell);

// Whether the cell's effect reads and sets the memory most effects share
// (the last non-zero parameter): all but A, B, C, G, H, O, T, U, V and X.
bool st3_shares_memory(const PatternCell& cell);

// st3_row.cpp: a channel's row (and its cell on the later ticks).
void st3_row_channel(Module* m, Channel* c, const PatternCell* cell);
void st3_tick_channel(Module* m, Channel* c, const PatternCell* cell);
void st3_song_start(Module* m);

// st3_voice.cpp
int32_t st3_frames_per_tick(uint32_t rate, int32_t bpm);
// The period of a note (0-based, octave * 12 + semitone) for a C-4 speed.
int32_t st3_note_period(int32_t note, uint32_t c4speed);
