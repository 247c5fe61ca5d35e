// A tool that reaches into the program's sources.
#include "gfx/upward.h"
