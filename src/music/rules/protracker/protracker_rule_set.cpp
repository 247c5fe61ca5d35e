/*
 * Binds ProTracker's row, tick, flow, tempo and start functions into a RuleSet around the shared
 * plain row boundaries.
 */
#include "music/rules/protracker/protracker_rules.h"

const RuleSet kProtrackerRules{protracker_row_channel, protracker_tick_channel, flow_row_start_plain,
                               protracker_flow_row,    flow_row_end_plain,      protracker_tick_start,
                               protracker_song_start,  protracker_frames_per_tick};
