/*
 * Gathers the tracker rules' row, tick, flow and tick-length functions into kTrackerRules, leaving
 * its sixth and seventh slots null.
 */
#include "music/rules/tracker/tracker_rules.h"

const RuleSet kTrackerRules{tracker_row_channel, tracker_tick_channel, tracker_flow_row_start, tracker_flow_cell,
                            tracker_flow_row_end, nullptr,             nullptr,                tracker_frames_per_tick};
