/*
 * Computes vector products and builds the matrices for row vectors, where v x (A x B) applies A
 * first. Sums of products run in double and are rounded to float once, on storing. Results are
 * completed in locals before they are copied out where an output may also be an input. Rotations
 * start from the identity and overwrite the 3x3 part; the view and projection builders start from
 * zeros and set each nonzero element themselves.
 */
#include "base/vec_matrix.h"

#include <cmath>
#include <cstring>

namespace {

void Clear(Matrix* out) { memset(out->m, 0, sizeof out->m); }

void Angle(float degrees, double* c, double* s) {
  // The float constant is slightly below pi / 180, so 90 degrees gives a cosine of about 1.2e-8
  // rather than exactly 0.
  double radians = static_cast<double>(degrees) * static_cast<double>(kDegToRad);
  *c = std::cos(radians);
  *s = std::sin(radians);
}

// A rotation that turns axis i towards axis j: the cosine on both diagonal places, -sine at
// (i, j) and sine at (j, i).
void BuildPlaneRotation(Matrix* out, float degrees, int i, int j) {
  double c, s;
  Angle(degrees, &c, &s);
  Matrix_BuildIdentity(out);
  out->at(i, i) = static_cast<float>(c);
  out->at(i, j) = static_cast<float>(-s);
  out->at(j, i) = static_cast<float>(s);
  out->at(j, j) = static_cast<float>(c);
}

}  // namespace

void Vec3_Sub(Vec3* out, const Vec3* a, const Vec3* b) {
  *out = Vec3{a->x - b->x, a->y - b->y, a->z - b->z};
}

float Vec3_Dot(const Vec3* a, const Vec3* b) {
  return static_cast<float>(double(a->x) * b->x + double(a->y) * b->y + double(a->z) * b->z);
}

// The output stands between the operands, so the call reads a, out, b. The order of a and b sets
// the sign: (1,0,0) with (0,1,0) gives (0,0,1), swapped (0,0,-1).
void Vec3_Cross(const Vec3* a, Vec3* out, const Vec3* b) {
  Vec3 r{static_cast<float>(double(a->y) * b->z - double(a->z) * b->y),
         static_cast<float>(double(a->z) * b->x - double(a->x) * b->z),
         static_cast<float>(double(a->x) * b->y - double(a->y) * b->x)};
  *out = r;
}

void Vec3_Normalise(const Vec3* v, Vec3* out) {
  double length = std::sqrt(double(v->x) * v->x + double(v->y) * v->y + double(v->z) * v->z);
  // Squares are taken in double, so components near 1e30 do not overflow. Infinite or NaN
  // components give the zero vector as well.
  if (length == 0.0 || !std::isfinite(length)) {
    *out = Vec3{0.0f, 0.0f, 0.0f};
    return;
  }
  double inv = 1.0 / length;
  *out = Vec3{static_cast<float>(v->x * inv), static_cast<float>(v->y * inv),
              static_cast<float>(v->z * inv)};
}

void Matrix_BuildIdentity(Matrix* out) {
  Clear(out);
  out->m[0] = out->m[5] = out->m[10] = out->m[15] = 1.0f;
}

void Matrix_Multiply(Matrix* out, const Matrix* a, const Matrix* b) {
  Matrix r;
  for (int row = 0; row < 4; ++row)
    for (int col = 0; col < 4; ++col) {
      double sum = 0.0;
      for (int k = 0; k < 4; ++k) sum += double(a->at(row, k)) * b->at(k, col);
      r.at(row, col) = static_cast<float>(sum);
    }
  *out = r;  // out may be one of the operands
}

void Matrix_Transpose(Matrix* out, const Matrix* m) {
  Matrix r;
  for (int row = 0; row < 4; ++row)
    for (int col = 0; col < 4; ++col) r.at(row, col) = m->at(col, row);
  *out = r;
}

void Matrix_TransformRow(const Matrix* m, const float in[4], float out[4]) {
  float r[4];
  // Passing in[3] = 1 adds the translation row; 0 leaves it out, as suits a direction.
  for (int col = 0; col < 4; ++col) {
    double sum = 0.0;
    for (int k = 0; k < 4; ++k) sum += double(in[k]) * m->at(k, col);
    r[col] = static_cast<float>(sum);
  }
  memcpy(out, r, sizeof r);
}

void Matrix_BuildRotationX(Matrix* out, float degrees) { BuildPlaneRotation(out, degrees, 1, 2); }
// The pair is (2, 0), not (0, 2): this puts -sine in row 2 and keeps the cyclic order x, y, z of
// the other two.
void Matrix_BuildRotationY(Matrix* out, float degrees) { BuildPlaneRotation(out, degrees, 2, 0); }
// At 90 degrees row 0 is about (0, -1, 0), so the row vector (1,0,0) turns into (0,-1,0).
void Matrix_BuildRotationZ(Matrix* out, float degrees) { BuildPlaneRotation(out, degrees, 0, 1); }

void Matrix_BuildRotationAxis(Matrix* out, Vec3* axis, float degrees) {
  Vec3_Normalise(axis, axis);
  double c, s;
  Angle(degrees, &c, &s);
  double t = 1.0 - c;
  double x = axis->x, y = axis->y, z = axis->z;
  // For the axis (0,0,1) and 90 degrees, t is 1 and row 0 is about (0, 1, 0): (1,0,0) goes to
  // (0,1,0), where Matrix_BuildRotationZ gives (0,-1,0).
  const double rows[3][3] = {{t * x * x + c, t * x * y + s * z, t * x * z - s * y},
                             {t * x * y - s * z, t * y * y + c, t * y * z + s * x},
                             {t * x * z + s * y, t * y * z - s * x, t * z * z + c}};
  Matrix_BuildIdentity(out);
  for (int r = 0; r < 3; ++r)
    for (int col = 0; col < 3; ++col) out->at(r, col) = static_cast<float>(rows[r][col]);
}

void Matrix_BuildLookAt(Matrix* out, const Vec3* eye, const Vec3* target, const Vec3* up) {
  Vec3 z, u, x, y;
  Vec3_Sub(&z, target, eye);
  Vec3_Normalise(&z, &z);
  Vec3_Normalise(up, &u);
  // x = up x z, then y = z x x, so y is square to the view even when up is tilted. Up must not be
  // parallel to the view direction: x and y would come out as zero vectors.
  Vec3_Cross(&u, &x, &z);
  Vec3_Normalise(&x, &x);
  Vec3_Cross(&z, &y, &x);
  Vec3_Normalise(&y, &y);
  Clear(out);
  out->at(0, 0) = x.x; out->at(0, 1) = y.x; out->at(0, 2) = z.x;
  out->at(1, 0) = x.y; out->at(1, 1) = y.y; out->at(1, 2) = z.y;
  out->at(2, 0) = x.z; out->at(2, 1) = y.z; out->at(2, 2) = z.z;
  // Moves the eye to the origin. With the eye at (0,0,-5) looking at (0,0,0), z is (0,0,1) and
  // element (3,2) is 5, so the target lies at depth 5.
  out->at(3, 0) = -Vec3_Dot(&x, eye);
  out->at(3, 1) = -Vec3_Dot(&y, eye);
  out->at(3, 2) = -Vec3_Dot(&z, eye);
  out->at(3, 3) = 1.0f;
}

void Matrix_BuildPerspectiveFov(Matrix* out, float fov, float aspect, float zNear, float zFar) {
  double y = 1.0 / std::tan(double(fov) / 2.0);
  double depth = double(zFar) - zNear;
  Clear(out);
  out->at(0, 0) = static_cast<float>(y / aspect);
  out->at(1, 1) = static_cast<float>(y);
  // Maps depth zNear to 0 and zFar to 1 after the division by w, which element (2,3) sets to the
  // view depth. For 1 and 101 the terms are 1.01 and -1.01: depth 101 gives 102.01 - 1.01 = 101,
  // divided by 101 is 1. The two planes must differ.
  out->at(2, 2) = static_cast<float>(zFar / depth);
  out->at(2, 3) = 1.0f;
  out->at(3, 2) = static_cast<float>(-double(zNear) * zFar / depth);
}

void Matrix_BuildPerspective(Matrix* out, float width, float height, float zNear, float zFar) {
  double depth = double(zFar) - zNear;
  Clear(out);
  // Width and height are measured on the near plane: x = width / 2 at depth zNear gives zNear, and
  // dividing by w = zNear gives 1.
  out->at(0, 0) = static_cast<float>(2.0 * zNear / width);
  out->at(1, 1) = static_cast<float>(2.0 * zNear / height);
  out->at(2, 2) = static_cast<float>(zFar / depth);
  out->at(2, 3) = 1.0f;
  out->at(3, 2) = static_cast<float>(-double(zNear) * zFar / depth);
}

void Matrix_BuildOrtho(Matrix* out, float width, float height, float zNear, float zFar) {
  Clear(out);
  out->at(0, 0) = static_cast<float>(2.0 / width);
  out->at(1, 1) = static_cast<float>(2.0 / height);
  // Depth becomes (z - zNear) / (zFar - zNear) with w left at 1: for planes 1 and 101, depth 51
  // gives 0.51 - 0.01 = 0.5.
  out->at(2, 2) = static_cast<float>(1.0 / (double(zFar) - zNear));
  out->at(3, 2) = static_cast<float>(double(zNear) / (double(zNear) - zFar));
  out->at(3, 3) = 1.0f;
}
