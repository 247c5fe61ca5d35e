// The rule set a song plays by, chosen when it is loaded.
#pragma once
#include "music/play_profile.h"
#include "music/rules/rule_set.h"

const RuleSet* rule_set_for(PlayProfile profile);
