// Vectors, row-vector matrices and planes, in single precision.
#pragma once

struct Vector3 {
    float x, y, z;
};

// Row-major, Direct3D's row-vector convention: row 3 is the translation.
struct Matrix44 {
    float m[4][4];
};

// A point p is outside when a*x + b*y + c*z + d > 0.
struct Plane {
    float a, b, c, d;
};

void vec3_sub(const Vector3* a, const Vector3* b, Vector3* out);
void vec3_cross(const Vector3* a, const Vector3* b, Vector3* out);
float vec3_length(const Vector3* v);
void vec3_normalize(Vector3* v);
void vec3_add(Vector3* v, const Vector3* w);
void vec3_scaled(const Vector3* v, float s, Vector3* out);
void vec3_scale(Vector3* v, float s);

void mat44_zero(Matrix44* m);
void mat44_identity(Matrix44* m);
void mat44_from_euler_xyz(Matrix44* m, float ax, float ay, float az);
void mat44_from_euler_zxz(Matrix44* m, float a, float b, float c);
void mat44_from_quaternion(Matrix44* m, float x, float y, float z, float w);
void mat44_invert_rigid(Matrix44* m);
void mat44_pre_rotate_x(Matrix44* m, float angle);
void mat44_pre_rotate_y(Matrix44* m, float angle);
void mat44_pre_rotate_z(Matrix44* m, float angle);
void mat44_multiply(const Matrix44* a, const Matrix44* b, Matrix44* out);
void mat44_concat_affine(Matrix44* a, const Matrix44* b);
