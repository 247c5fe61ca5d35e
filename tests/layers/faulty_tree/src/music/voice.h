// A lower part of the player that reaches a rule set.
#include "music/rules/tracker/tracker_rules.h"
