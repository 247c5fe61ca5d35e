#include "music/rules/st3/st3_rules.h"

const RuleSet kSt3Rules{st3_flow_row, st3_row_channel, st3_tick_channel, nullptr, st3_song_start, st3_frames_per_tick};
