// The replay's driver: the song's tick operation, row by row, through the
// rule set the song was loaded with.
#pragma once
#include "music/module.h"

void replay_tick(Module* module);
// The same tick for the song's flow alone: the position, speed, tempo,
// pattern delays and loops move exactly as replay_tick moves them, while
// channels, voices and the song's samples are left as they are.
void replay_flow_tick(Module* module);
void replay_row(Module* module);
void replay_tick_effects(Module* module);
void replay_set_bpm(Module* module, int32_t bpm);
