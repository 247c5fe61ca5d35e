#include "music/replay.h"

void replay_tick(Module*) {}
