// The reflective mesh's state that tests and the particles look at.
#pragma once
#include "gfx/camera.h"

extern Camera mesh_camera;
extern float mesh_angles[7];

void mesh_update_transforms();
