#include "music/rules/protracker/protracker_rules.h"

const RuleSet kProtrackerRules{protracker_flow_row,    protracker_row_channel, protracker_tick_channel,
                               protracker_tick_start, protracker_song_start,  protracker_frames_per_tick};
