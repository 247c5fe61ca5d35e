// A rule set that calls back into the driver.
#include "music/replay.h"
