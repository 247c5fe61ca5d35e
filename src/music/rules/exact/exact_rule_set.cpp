#include "music/rules/exact/exact_rules.h"

const RuleSet kExactRules{exact_row_channel, exact_tick_channel,   exact_flow_row_start,
                          exact_flow_cell,   exact_flow_row_end,   exact_frames_per_tick};
