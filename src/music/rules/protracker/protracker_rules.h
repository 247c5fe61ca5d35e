// The ProTracker rules: MOD songs played as ProTracker played them on the
// Amiga, from its periods and its replay's order of work on each tick.
#pragma once
#include <cstdint>

#include "music/channel.h"
#include "music/rules/rule_set.h"
#include "music/rules/shared/shared_rules.h"
#include "music/voice.h"

extern const RuleSet kProtrackerRules;
extern const VoiceRules kProtrackerVoice;

// protracker_row.cpp
void protracker_flow_row(Module* m, Channel* c, const PatternCell* cell);
void protracker_row_channel(Module* m, Channel* c, const PatternCell* cell);
void protracker_tick_channel(Module* m, Channel* c, const PatternCell* cell);
void protracker_tick_start(Module* m);
void protracker_song_start(Module* m);

// protracker_voice.cpp: voice control's parts and the tick's length.
int32_t protracker_frames_per_tick(uint32_t rate, int32_t bpm);
