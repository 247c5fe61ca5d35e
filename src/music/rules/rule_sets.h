// The rule set a song plays by, chosen when it is loaded: its format's, in
// the profile asked for. Null when the format has no such rules.
#pragma once
#include "music/module.h"
#include "music/play_profile.h"
#include "music/rules/rule_set.h"

const RuleSet* rule_set_for(SongFormat format, PlayProfile profile);
