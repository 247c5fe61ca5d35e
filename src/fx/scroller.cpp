#include "fx/effects.h"

int fx_scroller_init() { return 0; }
void fx_scroller_frame() {}
void fx_scroller_cleanup() {}
