// A program that goes around the player library.
#include "music/replay.h"
