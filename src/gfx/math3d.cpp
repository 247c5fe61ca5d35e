/*
 * Vector and 4x4 matrix helpers in the Direct3D row-vector convention: a point is a row multiplied
 * on the left of a matrix. Rows 0-2 hold the rotated axes and row 3 the translation.
 * mat44_from_euler_xyz and mat44_from_quaternion (when the quaternion is not zero) write only the
 * upper 3x3. The pre-rotations change only the rows they turn. Both leave the translation row and
 * column 3 as they were, so callers start from mat44_identity or mat44_zero.
 */
#include "gfx/math3d.h"

#include <cmath>

void vec3_sub(const Vector3* a, const Vector3* b, Vector3* out) { *out = {a->x - b->x, a->y - b->y, a->z - b->z}; }

// Right-handed: (1,0,0) x (0,1,0) gives (0,0,1).
void vec3_cross(const Vector3* a, const Vector3* b, Vector3* out) {
    *out = {a->y * b->z - a->z * b->y, a->z * b->x - a->x * b->z, a->x * b->y - a->y * b->x};
}

float vec3_length(const Vector3* v) {
    const float sum = v->x * v->x + v->y * v->y + v->z * v->z;  // rounded to float before the root
    return std::sqrt(sum);
}

void vec3_normalize(Vector3* v) {
    const float k = 1.0f / vec3_length(v);
    v->x *= k;
    v->y *= k;
    v->z *= k;
}

// In place: v += w.
void vec3_add(Vector3* v, const Vector3* w) {
    v->x += w->x;
    v->y += w->y;
    v->z += w->z;
}

void vec3_scaled(const Vector3* v, float s, Vector3* out) { *out = {v->x * s, v->y * s, v->z * s}; }

void vec3_scale(Vector3* v, float s) {
    v->x *= s;
    v->y *= s;
    v->z *= s;
}

void mat44_zero(Matrix44* m) { *m = Matrix44{}; }

void mat44_identity(Matrix44* m) {
    static const Matrix44 kIdentity = {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};
    *m = kIdentity;
}

// Equals Rx(ax)·Ry(ay)·Rz(az), so a row vector is turned about x first, then y, then z.
void mat44_from_euler_xyz(Matrix44* m, float ax, float ay, float az) {
    const float cx = std::cos(ax), sx = std::sin(ax);
    const float cy = std::cos(ay), sy = std::sin(ay);
    const float cz = std::cos(az), sz = std::sin(az);
    m->m[0][0] = cy * cz;
    m->m[0][1] = cy * sz;
    m->m[0][2] = -sy;
    m->m[1][0] = sx * sy * cz - cx * sz;
    m->m[1][1] = sx * sy * sz + cx * cz;
    m->m[1][2] = sx * cy;
    m->m[2][0] = cx * sy * cz + sx * sz;
    m->m[2][1] = cx * sy * sz - sx * cz;
    m->m[2][2] = cx * cy;
}

namespace {
// Replaces rows r and s (columns 0-2) by c*r + s*s' and c*s - s*r, from the old values.
void rotate_rows(Matrix44* m, int r, int s, float c, float sn) {
    for (int col = 0; col < 3; ++col) {
        const float a = m->m[r][col], b = m->m[s][col];
        m->m[r][col] = c * a + sn * b;
        m->m[s][col] = c * b - sn * a;
    }
}
}  // namespace

// M becomes Rx·M, so the new turn applies to a vector before M's own.
void mat44_pre_rotate_x(Matrix44* m, float angle) { rotate_rows(m, 1, 2, std::cos(angle), std::sin(angle)); }

// Rows 0 and 2 mix with the signs of a rotation about y in row-vector form (-sin in row 0), so M
// becomes Ry·M.
void mat44_pre_rotate_y(Matrix44* m, float angle) {
    const float c = std::cos(angle), s = std::sin(angle);
    for (int col = 0; col < 3; ++col) {
        const float r0 = m->m[0][col], r2 = m->m[2][col];
        m->m[0][col] = c * r0 - s * r2;
        m->m[2][col] = s * r0 + c * r2;
    }
}

void mat44_pre_rotate_z(Matrix44* m, float angle) { rotate_rows(m, 0, 1, std::cos(angle), std::sin(angle)); }

// Builds Rz(c)·Rx(b)·Rz(a), so a vector turns by c about z first, then b about x, then a about z.
void mat44_from_euler_zxz(Matrix44* m, float a, float b, float c) {
    mat44_identity(m);
    mat44_pre_rotate_z(m, a);
    mat44_pre_rotate_x(m, b);
    mat44_pre_rotate_z(m, c);
}

void mat44_from_quaternion(Matrix44* m, float x, float y, float z, float w) {
    const float n = x * x + y * y + z * z + w * w;
    if (n == 0.0f) {
        mat44_identity(m);
        return;
    }
    // Dividing by the squared norm lets a non-unit quaternion still give a pure rotation. For
    // example, (0,0,0,2) gives s = 0.5 and the identity.
    const float s = 2.0f / n;
    m->m[0][0] = 1 - s * (y * y + z * z);
    // For example, z = sin(t/2) and w = cos(t/2) give m[0][1] = sin t, a turn by t about z.
    m->m[0][1] = s * (x * y + w * z);
    m->m[0][2] = s * (x * z - w * y);
    m->m[1][0] = s * (x * y - w * z);
    m->m[1][1] = 1 - s * (x * x + z * z);
    m->m[1][2] = s * (y * z + w * x);
    m->m[2][0] = s * (x * z + w * y);
    m->m[2][1] = s * (y * z - w * x);
    m->m[2][2] = 1 - s * (x * x + y * y);
}

void mat44_invert_rigid(Matrix44* m) {
    // Valid only when the 3x3 is orthonormal, because its transpose is then its inverse.
    const Matrix44 in = *m;
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) m->m[r][c] = in.m[c][r];
    }
    for (int n = 0; n < 3; ++n) {
        // Row 3 becomes minus the translation times the transposed 3x3. For example, an unrotated
        // matrix with translation (1,2,3) gets (-1,-2,-3).
        m->m[3][n] = -(in.m[3][0] * in.m[n][0] + in.m[3][1] * in.m[n][1] + in.m[3][2] * in.m[n][2]);
    }
}

void mat44_multiply(const Matrix44* a, const Matrix44* b, Matrix44* out) {
    // Built in a temporary, so out may be a or b.
    Matrix44 result;
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            float sum = 0;
            for (int k = 0; k < 4; ++k) sum += a->m[r][k] * b->m[k][c];
            result.m[r][c] = sum;
        }
    }
    *out = result;
}

// a = a·b for affine matrices, with column 3 taken as (0,0,0,1) and left as it is in a. Row 3 adds
// b's translation: a's (1,2,3) with an unrotated b moved by (10,0,0) gives (11,2,3).
void mat44_concat_affine(Matrix44* a, const Matrix44* b) {
    const Matrix44 in = *a;
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 3; ++c) {
            float sum = r == 3 ? b->m[3][c] : 0.0f;
            for (int k = 0; k < 3; ++k) sum += in.m[r][k] * b->m[k][c];
            a->m[r][c] = sum;
        }
    }
}
