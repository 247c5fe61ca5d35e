// Row and tick processing.
#pragma once
#include "music/module.h"

void replay_tick(Module* module);
