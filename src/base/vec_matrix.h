// 3-float vectors and 4x4 float matrices for the world, view and projection transforms.
// Left-handed; row vectors multiplied on the left (v' = v x M); row-major with m[r][c] at
// index 4r + c and the translation in the last row. Rotation angles are in degrees; the field
// of view of Matrix_BuildPerspectiveFov is in radians. Products are formed in double
// precision and stored as floats.
#pragma once

struct Vec3 {
  float x, y, z;
};

struct Matrix {
  float m[16];
  float& at(int r, int c) { return m[4 * r + c]; }
  float at(int r, int c) const { return m[4 * r + c]; }
};

// Degrees to radians, rounded to float as the transform built-ins expect.
constexpr float kDegToRad = 0.01745329238f;

void Vec3_Sub(Vec3* out, const Vec3* a, const Vec3* b);
float Vec3_Dot(const Vec3* a, const Vec3* b);
void Vec3_Cross(const Vec3* a, Vec3* out, const Vec3* b);  // out = a x b
// out = v / |v|; a zero-length vector gives the zero vector rather than NaNs.
void Vec3_Normalise(const Vec3* v, Vec3* out);

void Matrix_BuildIdentity(Matrix* out);
void Matrix_Multiply(Matrix* out, const Matrix* a, const Matrix* b);  // out = a x b
void Matrix_Transpose(Matrix* out, const Matrix* m);
// Row vector times matrix: (v.x, v.y, v.z, w) x m, written to out[4].
void Matrix_TransformRow(const Matrix* m, const float in[4], float out[4]);

void Matrix_BuildRotationX(Matrix* out, float degrees);
void Matrix_BuildRotationY(Matrix* out, float degrees);
void Matrix_BuildRotationZ(Matrix* out, float degrees);
// The axis is normalised in place first. The sine terms have the opposite signs of the
// single-axis builders for the same axis; both are used as they stand.
void Matrix_BuildRotationAxis(Matrix* out, Vec3* axis, float degrees);
void Matrix_BuildLookAt(Matrix* out, const Vec3* eye, const Vec3* target, const Vec3* up);
void Matrix_BuildPerspectiveFov(Matrix* out, float fov, float aspect, float zNear, float zFar);
void Matrix_BuildPerspective(Matrix* out, float width, float height, float zNear, float zFar);
void Matrix_BuildOrtho(Matrix* out, float width, float height, float zNear, float zFar);
