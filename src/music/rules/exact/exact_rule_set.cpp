#include "music/rules/exact/exact_rules.h"

const RuleSet kExactRules{replay_xm_flow_row, exact_row_channel, exact_tick_channel, nullptr, nullptr, exact_frames_per_tick};
