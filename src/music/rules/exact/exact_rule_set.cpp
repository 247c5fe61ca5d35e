#include "music/rules/exact/exact_rules.h"

const RuleSet kExactRules{exact_row_channel, exact_tick_channel, nullptr, exact_frames_per_tick};
