/*
 * Gathers ST3's row, tick, flow, song-start and tempo hooks into one rule set.
 */
#include "music/rules/st3/st3_rules.h"

const RuleSet kSt3Rules{st3_row_channel,    st3_tick_channel, flow_row_start_plain, st3_flow_row,
                        flow_row_end_plain, nullptr,          st3_song_start,       st3_frames_per_tick};
