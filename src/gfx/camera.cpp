/*
 * Builds the camera's frame and its Direct3D transforms. camera_look_at fills camera_matrix from
 * position, target and roll, and camera_apply_projection sets the projection. camera_apply_view
 * inverts camera_matrix into the view and derives six world-space frustum planes from it, which
 * camera_sphere_visible tests spheres against. The world is z-up, and the camera looks down its
 * own -z (back) axis. camera_apply_view reads camera_matrix, so it must follow camera_look_at each
 * frame.
 */
#include "gfx/camera.h"

#include <cmath>

#include "gfx/device.h"

namespace {
const D3DMATRIX* as_d3d(const Matrix44* m) { return reinterpret_cast<const D3DMATRIX*>(m); }

// A normal given in the camera's own axes, turned into a world-space plane
// through the eye.
Plane camera_plane(const Camera* camera, float nx, float ny, float nz) {
    const auto& m = camera->camera_matrix.m;
    Plane p;
    p.a = nx * m[0][0] + ny * m[1][0] + nz * m[2][0];
    p.b = nx * m[0][1] + ny * m[1][1] + nz * m[2][1];
    p.c = nx * m[0][2] + ny * m[1][2] + nz * m[2][2];
    // d puts the plane through the eye, which is row 3 of the camera matrix.
    p.d = -(p.a * m[3][0] + p.b * m[3][1] + p.c * m[3][2]);
    return p;
}
}  // namespace

void camera_init(Camera* camera) {
    camera->roll = 0.0f;
    mat44_identity(&camera->camera_matrix);
    camera->near_z = 1.0f;
    camera->far_z = 10000.0f;
    camera->aspect = 4.0f / 3.0f;
    camera->fov = 0.785398f;  // a little below pi/4 as a float
}

void camera_look_at(Camera* camera) {
    static const Vector3 kUp = {0, 0, 1};
    Vector3 back, right, up;
    vec3_sub(&camera->position, &camera->target, &back);
    vec3_normalize(&back);
    // World up is +z, so the view direction must not be parallel to z, or this cross product has
    // no length to normalize.
    vec3_cross(&kUp, &back, &right);
    vec3_normalize(&right);
    vec3_cross(&back, &right, &up);  // unit length already
    auto& m = camera->camera_matrix.m;
    m[0][0] = right.x, m[0][1] = right.y, m[0][2] = right.z;
    m[1][0] = up.x, m[1][1] = up.y, m[1][2] = up.z;
    m[2][0] = back.x, m[2][1] = back.y, m[2][2] = back.z;
    mat44_pre_rotate_z(&camera->camera_matrix, camera->roll);
    m[3][0] = camera->position.x, m[3][1] = camera->position.y, m[3][2] = camera->position.z;
}

void camera_apply_projection(Camera* camera) {
    // This is the horizontal half angle. With fov 0.785398, xs is about 2.414, and at aspect 4/3
    // ys is about 3.219.
    const float h = camera->fov * 0.5f;
    const float xs = 1.0f / std::tan(h);
    const float ys = xs * camera->aspect;
    // q and -q*near map view z = near to depth 0 and z = far to depth 1, with m[2][3] copying z
    // into w for the divide.
    const float q = camera->far_z / (camera->far_z - camera->near_z);
    mat44_zero(&camera->projection);
    camera->projection.m[0][0] = xs;
    camera->projection.m[1][1] = ys;
    camera->projection.m[2][2] = q;
    camera->projection.m[2][3] = 1.0f;
    camera->projection.m[3][2] = -q * camera->near_z;
    gfx_device->SetTransform(D3DTS_PROJECTION, as_d3d(&camera->projection));
}

void camera_apply_view(Camera* camera) {
    camera->view = camera->camera_matrix;
    mat44_invert_rigid(&camera->view);
    // Direct3D's view space looks down +z, from the eye towards the target.
    for (int r = 0; r < 4; ++r) camera->view.m[r][2] = -camera->view.m[r][2];
    gfx_device->SetTransform(D3DTS_VIEW, as_d3d(&camera->view));

    const float h = camera->fov * 0.5f;
    // This is the vertical half angle, with tan v = tan h / aspect.
    const float v = std::atan2(std::tan(h), camera->aspect);
    const float ch = std::cos(h), sh = std::sin(h), cv = std::cos(v), sv = std::sin(v);
    // The side normals lean back (+z in camera axes), so a point straight ahead has a negative
    // distance to each of them.
    camera->planes[2] = camera_plane(camera, -ch, 0, sh);
    camera->planes[3] = camera_plane(camera, ch, 0, sh);
    camera->planes[4] = camera_plane(camera, 0, cv, sv);
    camera->planes[5] = camera_plane(camera, 0, -cv, sv);
    camera->planes[0] = camera_plane(camera, 0, 0, 1);
    // A point t units ahead gets s = near - t on the near plane and s = t - far on the far plane,
    // so it is inside only between the two.
    camera->planes[0].d += camera->near_z;
    camera->planes[1] = camera_plane(camera, 0, 0, -1);
    camera->planes[1].d -= camera->far_z;
}

int camera_sphere_visible(const Camera* camera, const float sphere[4]) {
    for (const Plane& p : camera->planes) {
        const float s = p.a * sphere[0] + p.b * sphere[1] + p.c * sphere[2] + p.d;
        // A sphere is rejected only when its centre lies at least a radius outside one plane, so a
        // sphere outside but near a frustum corner still counts as visible.
        if (s >= sphere[3]) return 0;
    }
    return 1;
}
