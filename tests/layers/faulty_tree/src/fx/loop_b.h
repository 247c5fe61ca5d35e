// Includes loop_a.h, which includes this one.
#include "fx/loop_a.h"
