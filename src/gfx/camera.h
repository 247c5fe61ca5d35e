// The camera: view and projection transforms and the world-space frustum.
#pragma once
#include "gfx/math3d.h"

struct Camera {
    Vector3 position;
    Vector3 target;
    float roll;
    float fov;  // full horizontal field of view
    float near_z;
    float far_z;
    float aspect;
    Matrix44 camera_matrix;  // camera to world: right, up, back, position
    Matrix44 view;
    Matrix44 projection;
    Plane planes[6];  // near, far, left, right, top, bottom; normals point out
};

void camera_init(Camera* camera);
void camera_look_at(Camera* camera);
void camera_apply_projection(Camera* camera);
void camera_apply_view(Camera* camera);
int camera_sphere_visible(const Camera* camera, const float sphere[4]);
