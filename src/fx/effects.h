// The four effects' operations, entered in the host's effect lists.
#pragma once

int fx_mesh_init();
void fx_mesh_frame();
void fx_mesh_cleanup();

int fx_particles_init();
void fx_particles_frame();
void fx_particles_cleanup();

int fx_background_init();
void fx_background_frame();
void fx_background_cleanup();

int fx_scroller_init();
void fx_scroller_frame();
void fx_scroller_cleanup();
