#include "music/rules/tracker/tracker_rules.h"

const RuleSet kTrackerRules{tracker_row_channel, tracker_tick_channel, tracker_tick_start, tracker_frames_per_tick};
