/*
 * Tests the vector and matrix functions against values worked out by hand. Points are treated as
 * row vectors multiplied from the left, so translations sit in the last row of a matrix. Rotations
 * are checked by what they do to a unit vector, the other builders by their elements.
 */
#include "base/vec_matrix.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Compares with a tolerance because the sine and cosine of 90 degrees do not come out as exact
// zeros and ones in floating point.
void ExpectRow(const Matrix& m, float x, float y, float z, float w, float ex, float ey, float ez,
               float ew) {
  float in[4] = {x, y, z, w}, out[4];
  Matrix_TransformRow(&m, in, out);
  EXPECT_NEAR(out[0], ex, 1e-6);
  EXPECT_NEAR(out[1], ey, 1e-6);
  EXPECT_NEAR(out[2], ez, 1e-6);
  EXPECT_NEAR(out[3], ew, 1e-6);
}

}  // namespace

TEST(VecMatrix, VectorOperations) {
  Vec3 a{1, 2, 3}, b{4, 5, 6}, out;
  Vec3_Sub(&out, &b, &a);
  EXPECT_EQ(out.x, 3);
  EXPECT_EQ(out.z, 3);
  EXPECT_EQ(Vec3_Dot(&a, &b), 32);
  // The result goes to the middle argument: a x b = (2*6-3*5, 3*4-1*6, 1*5-2*4) = (-3, 6, -3).
  Vec3_Cross(&a, &out, &b);
  EXPECT_EQ(out.x, -3);
  EXPECT_EQ(out.y, 6);
  EXPECT_EQ(out.z, -3);
  Vec3 v{3, 0, 4};
  Vec3_Normalise(&v, &out);
  EXPECT_FLOAT_EQ(out.x, 0.6f);
  EXPECT_FLOAT_EQ(out.z, 0.8f);
  Vec3 zero{0, 0, 0};
  // A vector of length zero must come back as zero and not as the NaN of 0/0.
  Vec3_Normalise(&zero, &out);
  EXPECT_EQ(out.x, 0);
  EXPECT_FALSE(std::isnan(out.y));
}

// The single-axis builders and the axis builder turn the same way in opposite directions.
TEST(VecMatrix, RotationSigns) {
  Matrix m;
  Matrix_BuildRotationZ(&m, 90);
  ExpectRow(m, 1, 0, 0, 1, 0, -1, 0, 1);
  Vec3 axis{0, 0, 5};
  Matrix_BuildRotationAxis(&m, &axis, 90);
  EXPECT_FLOAT_EQ(axis.z, 1.0f);  // normalised in place
  ExpectRow(m, 1, 0, 0, 1, 0, 1, 0, 1);
  Matrix_BuildRotationX(&m, 90);
  ExpectRow(m, 0, 1, 0, 1, 0, 0, -1, 1);
  Matrix_BuildRotationY(&m, 90);
  ExpectRow(m, 1, 0, 0, 1, 0, 0, 1, 1);
}

TEST(VecMatrix, MultiplyAndTranspose) {
  Matrix a, id, out;
  for (int i = 0; i < 16; ++i) a.m[i] = static_cast<float>(i + 1);
  Matrix_BuildIdentity(&id);
  Matrix_Multiply(&out, &a, &id);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(out.m[i], a.m[i]);
  Matrix_Multiply(&out, &id, &a);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(out.m[i], a.m[i]);
  Matrix_Multiply(&out, &a, &a);
  // Row 0 times column 0: 1 + 10 + 27 + 52 = 90.
  EXPECT_EQ(out.at(0, 0), 1 * 1 + 2 * 5 + 3 * 9 + 4 * 13);
  Matrix_Transpose(&out, &a);
  EXPECT_EQ(out.at(0, 3), a.at(3, 0));
  EXPECT_EQ(out.at(2, 1), a.at(1, 2));
}

TEST(VecMatrix, LookAtFromBehindTheOrigin) {
  Vec3 eye{0, 0, -10}, target{0, 0, 0}, up{0, 1, 0};
  Matrix m;
  // The eye stands 10 behind the origin and looks along +z, so the axes stay as they are and the
  // world moves by +10 in z.
  Matrix_BuildLookAt(&m, &eye, &target, &up);
  const float expected[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 10, 1};
  for (int i = 0; i < 16; ++i) EXPECT_NEAR(m.m[i], expected[i], 1e-6) << i;
  EXPECT_EQ(up.y, 1);
}

TEST(VecMatrix, Projections) {
  Matrix m;
  // Width scales by 2/640. Depth maps the range 1 to 100 onto 0 to 1: z/99 - 1/99.
  Matrix_BuildOrtho(&m, 640, 480, 1, 100);
  EXPECT_FLOAT_EQ(m.at(0, 0), 0.003125f);
  EXPECT_FLOAT_EQ(m.at(1, 1), 2.0f / 480);
  EXPECT_FLOAT_EQ(m.at(2, 2), 1.0f / 99);
  EXPECT_FLOAT_EQ(m.at(3, 2), -1.0f / 99);
  EXPECT_EQ(m.at(3, 3), 1);
  EXPECT_EQ(m.at(2, 3), 0);

  // The scales are 2*near/width = 1 and 2*near/height = 0.5; depth uses 11/10. The 1 at (2, 3)
  // copies z into w for the later divide.
  Matrix_BuildPerspective(&m, 2, 4, 1, 11);
  EXPECT_FLOAT_EQ(m.at(0, 0), 1.0f);
  EXPECT_FLOAT_EQ(m.at(1, 1), 0.5f);
  EXPECT_FLOAT_EQ(m.at(2, 2), 1.1f);
  EXPECT_FLOAT_EQ(m.at(3, 2), -1.1f);
  EXPECT_EQ(m.at(2, 3), 1);
  EXPECT_EQ(m.at(3, 3), 0);

  // Half the angle is 45 degrees, whose cotangent is 1; the x scale is that divided by the aspect
  // ratio of 2.
  Matrix_BuildPerspectiveFov(&m, static_cast<float>(M_PI / 2), 2, 1, 11);
  EXPECT_NEAR(m.at(0, 0), 0.5f, 1e-6);
  EXPECT_NEAR(m.at(1, 1), 1.0f, 1e-6);
  EXPECT_FLOAT_EQ(m.at(3, 2), -1.1f);
}
