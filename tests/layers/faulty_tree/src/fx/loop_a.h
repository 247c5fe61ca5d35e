// Includes loop_b.h, which includes this one.
#include "loop_b.h"
