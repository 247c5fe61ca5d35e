// The exact rules: the player as the presentation has always played it,
// every effect, tick and rounding fixed to the last bit.
#pragma once
#include <cstdint>

#include "music/rules/rule_set.h"
#include "music/rules/shared/shared_rules.h"
#include "music/voice.h"

extern const RuleSet kExactRules;
extern const VoiceRules kExactVoice;

// exact_row.cpp: a channel's row and its later ticks.
void exact_row_channel(Module* m, Channel* c, const PatternCell* cell);
void exact_tick_channel(Module* m, Channel* c, const PatternCell* cell);

// exact_effects.cpp: the effects and volume-column commands as these rules
// play them, on a row and on the later ticks.
void exact_effect_row(const RowContext& r);
void exact_effect_tick(const RowContext& r);
void exact_volume_column_tick(Channel* c, uint8_t volume);

// exact_flow.cpp: the song's flow.
void exact_flow_cell(Module* m, Channel* c, const PatternCell* cell);

// exact_voice.cpp
int32_t exact_frames_per_tick(uint32_t rate, int32_t bpm);
