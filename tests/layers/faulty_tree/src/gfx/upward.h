// Reaches up from the toolkit into the effects.
#include "fx/effect.h"
