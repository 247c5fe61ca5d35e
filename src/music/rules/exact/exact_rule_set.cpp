/*
 * Binds the exact rules' row, tick, flow and tick-length handlers into kExactRules.
 */
#include "music/rules/exact/exact_rules.h"

const RuleSet kExactRules{exact_row_channel,  exact_tick_channel, flow_row_start_plain, exact_flow_cell,
                          flow_row_end_plain, nullptr,            nullptr,              exact_frames_per_tick};
