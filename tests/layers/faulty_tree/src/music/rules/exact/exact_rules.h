// A rule set that reaches into another.
#include "music/rules/tracker/tracker_rules.h"
