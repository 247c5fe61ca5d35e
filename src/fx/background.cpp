#include "fx/effects.h"

int fx_background_init() { return 0; }
void fx_background_frame() {}
void fx_background_cleanup() {}
