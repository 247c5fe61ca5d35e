#include "music/rules/tracker/tracker_rules.h"

const RuleSet kTrackerRules{replay_xm_flow_row, tracker_row_channel, tracker_tick_channel, tracker_tick_start, nullptr, tracker_frames_per_tick};
