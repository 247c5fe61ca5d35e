// Names a header that is not there.
#include "gfx/gone.h"
