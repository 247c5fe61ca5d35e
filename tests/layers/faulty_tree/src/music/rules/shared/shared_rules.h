// A shared layer that leans on one rule set.
#include "music/rules/exact/exact_rules.h"
