#include "fx/effects.h"

int fx_particles_init() { return 0; }
void fx_particles_frame() {}
void fx_particles_cleanup() {}
