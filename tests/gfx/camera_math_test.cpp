/*
 * Checks the camera and the matrix and vector helpers. camera_at builds a camera aimed at the
 * origin from a given position and roll, with far_z 2048, then runs look_at, apply_projection and
 * apply_view in that order, and the device records the transforms they set. camera_matrix stores
 * right, up, back and position as rows 0 to 3 (row-vector convention, translation in row 3).
 * planes[0] is the near plane and planes[1] the far plane, with a positive signed distance meaning
 * outside.
 */
#include <gtest/gtest.h>

#include <array>
#include <cmath>

#include "gfx/camera.h"
#include "support/recording_device.h"

namespace {
class CameraMath : public RecordingDeviceTest {
protected:
    Camera camera_at(Vector3 position, float roll = 0) {
        Camera c{};
        camera_init(&c);
        c.far_z = 2048.0f;
        c.position = position;
        c.target = {0, 0, 0};
        c.roll = roll;
        camera_look_at(&c);
        camera_apply_projection(&c);
        camera_apply_view(&c);
        return c;
    }
};

void expect_row(const Matrix44& m, int row, float x, float y, float z) {
    EXPECT_NEAR(m.m[row][0], x, 1e-6) << "row " << row;
    EXPECT_NEAR(m.m[row][1], y, 1e-6) << "row " << row;
    EXPECT_NEAR(m.m[row][2], z, 1e-6) << "row " << row;
}

TEST_F(CameraMath, LookAtFromBelowAndBehind) {
    // The view direction from (0, -1000, 500) to the origin is (0, 1000, -500) / 1118.03 = (0,
    // 0.894, -0.447); row 2 is its negation, and row 1 is up, perpendicular to both right and
    // back.
    const Camera c = camera_at({0, -1000, 500});
    expect_row(c.camera_matrix, 0, 1, 0, 0);
    expect_row(c.camera_matrix, 1, 0, 0.447214f, 0.894427f);
    expect_row(c.camera_matrix, 2, 0, -0.894427f, 0.447214f);
    expect_row(c.camera_matrix, 3, 0, -1000, 500);
    EXPECT_EQ(c.camera_matrix.m[3][3], 1.0f);
    // Of the setup calls, exactly two set a device transform.
    EXPECT_EQ(recording_calls({"SetTransform"}).size(), 2u);
}

TEST_F(CameraMath, RollOfHalfPiExchangesRightAndUp) {
    const Camera plain = camera_at({0, -1000, 500});
    // A roll of pi/2 turns the basis in its own plane, so the new right is the old up and the new
    // up is the old right negated.
    const Camera rolled = camera_at({0, -1000, 500}, 1.5707964f);
    for (int c = 0; c < 3; ++c) {
        EXPECT_NEAR(rolled.camera_matrix.m[0][c], plain.camera_matrix.m[1][c], 1e-6);
        EXPECT_NEAR(rolled.camera_matrix.m[1][c], -plain.camera_matrix.m[0][c], 1e-6);
    }
}

TEST_F(CameraMath, ProjectionForFar2048) {
    const Camera c = camera_at({0, -1000, 500});
    EXPECT_EQ(c.fov, 0.785398f);
    EXPECT_EQ(c.aspect, 1.3333334f);
    // 1 / tan(0.3927) is about 2.414; the y scale is that value times aspect, and with Q = 2048 /
    // 2047 the [3][2] term, -Q, fits a near plane at 1.
    const float xs = 1.0f / std::tan(0.785398f * 0.5f);
    for (int r = 0; r < 4; ++r) {
        for (int col = 0; col < 4; ++col) {
            float expected = 0;
            if (r == 0 && col == 0) expected = xs;
            if (r == 1 && col == 1) expected = xs * c.aspect;
            if (r == 2 && col == 2) expected = 2048.0f / 2047.0f;
            if (r == 2 && col == 3) expected = 1;
            if (r == 3 && col == 2) expected = -2048.0f / 2047.0f;
            EXPECT_FLOAT_EQ(c.projection.m[r][col], expected) << r << "," << col;
        }
    }
}

TEST_F(CameraMath, FrustumPlanesAndSpheres) {
    const Camera c = camera_at({0, -1000, 500});
    const Vector3 back = {c.camera_matrix.m[2][0], c.camera_matrix.m[2][1], c.camera_matrix.m[2][2]};
    // Gives the point d units along the view direction, that is, against the back row, with radius
    // 0 as the fourth component.
    auto ahead = [&](float d) {
        return std::array<float, 4>{c.position.x - back.x * d, c.position.y - back.y * d, c.position.z - back.z * d, 0};
    };
    auto side = [&](const Plane& p, const std::array<float, 4>& s) { return p.a * s[0] + p.b * s[1] + p.c * s[2] + p.d; };
    EXPECT_GT(side(c.planes[0], ahead(0.5f)), 0);   // in front of the near plane: outside
    EXPECT_LT(side(c.planes[0], ahead(10)), 0);
    EXPECT_GT(side(c.planes[1], ahead(3000)), 0);  // beyond the far plane: outside
    EXPECT_EQ(camera_sphere_visible(&c, ahead(3000).data()), 0);
    EXPECT_EQ(camera_sphere_visible(&c, ahead(1000).data()), 1);
    // A point exactly on the near plane, radius 0: touching from outside counts as outside.
    const float on_plane[4] = {0, -1000 + 0.894427f, 500 - 0.447214f, 0};
    EXPECT_NEAR(side(c.planes[0], {on_plane[0], on_plane[1], on_plane[2], 0}), 0, 1e-3);
    const Plane p = {0, 0, 1, -5};
    Camera one_plane = c;
    // Each filler plane gives -z - 1e9, which is negative for any point used here, so only
    // planes[2] (z - 5) decides, and the sphere at z 5 with radius 0 lies exactly on it.
    for (Plane& q : one_plane.planes) q = {0, 0, -1, -1e9f};
    one_plane.planes[2] = p;
    const float sphere[4] = {3, 4, 5, 0};
    EXPECT_EQ(camera_sphere_visible(&one_plane, sphere), 0);
}

// Inverting a pure translation only negates row 3.
TEST(Matrix, InvertRigidOfATranslation) {
    Matrix44 m;
    mat44_identity(&m);
    m.m[3][0] = 1, m.m[3][1] = 2, m.m[3][2] = 3;
    mat44_invert_rigid(&m);
    Matrix44 expected;
    mat44_identity(&expected);
    expected.m[3][0] = -1, expected.m[3][1] = -2, expected.m[3][2] = -3;
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) EXPECT_EQ(m.m[r][c], expected.m[r][c]);
    }
}

// Each element is filled with a distinct value, which shows that only the upper 3x3 is rewritten
// and row 3 and column 3 keep their values.
TEST(Matrix, EulerWithZeroAnglesLeavesRowAndColumnThree) {
    Matrix44 m;
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) m.m[r][c] = 7.0f + r * 4 + c;
    }
    mat44_from_euler_xyz(&m, 0, 0, 0);
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) EXPECT_EQ(m.m[r][c], r == c ? 1.0f : 0.0f);
        EXPECT_EQ(m.m[r][3], 7.0f + r * 4 + 3);
    }
    for (int c = 0; c < 4; ++c) EXPECT_EQ(m.m[3][c], 7.0f + 12 + c);
}

TEST(Matrix, EulerRotatesXThenYThenZ) {
    Matrix44 euler, steps;
    mat44_identity(&euler);
    mat44_from_euler_xyz(&euler, 0.3f, -0.7f, 1.1f);
    // Rx * Ry * Rz built from pre-rotations: pre-multiplying applies in reverse.
    mat44_identity(&steps);
    mat44_pre_rotate_z(&steps, 1.1f);
    mat44_pre_rotate_y(&steps, -0.7f);
    mat44_pre_rotate_x(&steps, 0.3f);
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) EXPECT_NEAR(euler.m[r][c], steps.m[r][c], 1e-6);
    }
}

// The output may be the first input, and the result is a * b: row 0 of a dotted with column 0 of b
// gives 16 + 24 + 24 + 16 = 80.
TEST(Matrix, MultiplyMayAliasItsInputs) {
    Matrix44 a, b, expected;
    for (int i = 0; i < 16; ++i) {
        a.m[i / 4][i % 4] = static_cast<float>(i + 1);
        b.m[i / 4][i % 4] = static_cast<float>(16 - i);
    }
    mat44_multiply(&a, &b, &expected);
    Matrix44 in_place = a;
    mat44_multiply(&in_place, &b, &in_place);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(in_place.m[i / 4][i % 4], expected.m[i / 4][i % 4]);
    EXPECT_EQ(expected.m[0][0], 1 * 16 + 2 * 12 + 3 * 8 + 4 * 4);
}

TEST(Matrix, QuaternionZeroIsIdentityAndConcatAffine) {
    Matrix44 m;
    mat44_zero(&m);
    // An all-zero quaternion yields the identity rather than a zero matrix.
    mat44_from_quaternion(&m, 0, 0, 0, 0);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(m.m[i / 4][i % 4], (i % 5 == 0) ? 1.0f : 0.0f);
    mat44_from_quaternion(&m, 0, 0, std::sin(0.25f), std::cos(0.25f));  // 0.5 rad about z
    EXPECT_NEAR(m.m[0][0], std::cos(0.5f), 1e-6);
    EXPECT_NEAR(m.m[0][1], std::sin(0.5f), 1e-6);
    Matrix44 a, b;
    mat44_identity(&a);
    a.m[3][0] = 1;
    mat44_identity(&b);
    mat44_pre_rotate_z(&b, 1.5707964f);
    b.m[3][1] = 5;
    // a = a * b: x 1 rotated by 90 degrees about z goes to y 1, and b's translation adds 5, giving
    // (0, 6).
    mat44_concat_affine(&a, &b);
    EXPECT_NEAR(a.m[3][0], 0, 1e-6);
    EXPECT_NEAR(a.m[3][1], 1 + 5, 1e-6);
}

TEST(Vector, Operations) {
    Vector3 a{3, 4, 0}, b{1, 1, 1}, out;
    EXPECT_EQ(vec3_length(&a), 5.0f);
    vec3_sub(&a, &b, &out);
    EXPECT_EQ(out.x, 2);
    // (3, 4, 0) x (1, 1, 1) = (4*1 - 0*1, 0*1 - 3*1, 3*1 - 4*1) = (4, -3, -1).
    vec3_cross(&a, &b, &out);
    EXPECT_EQ(out.x, 4);
    EXPECT_EQ(out.y, -3);
    EXPECT_EQ(out.z, -1);
    vec3_normalize(&a);
    EXPECT_FLOAT_EQ(a.x, 0.6f);
    // 2 * (1, 1, 1) + (1, 1, 1) = (3, 3, 3), which halves to 1.5.
    vec3_scaled(&b, 2, &out);
    vec3_add(&out, &b);
    vec3_scale(&out, 0.5f);
    EXPECT_EQ(out.z, 1.5f);
}
}  // namespace
