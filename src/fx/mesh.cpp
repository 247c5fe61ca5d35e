#include "fx/effects.h"

int fx_mesh_init() { return 0; }
void fx_mesh_frame() {}
void fx_mesh_cleanup() {}
