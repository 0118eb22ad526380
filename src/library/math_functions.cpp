// Plain functions behind the mathematics built-ins: single-precision trigonometry with its
// snap to zero, directions and distances, and the random family.
#include "library/math_functions.h"

#include <cmath>
#include <limits>

#include "base/number.h"
#include "base/random.h"

namespace {

// Rounds a result to a 32-bit float; magnitudes below 1e-5 become exactly 0, so that sin(pi)
// and cos(pi / 2) are 0 in scripts.
double Snap(double r) {
  float f = static_cast<float>(r);
  if (std::fabs(f) < MATH_TRIG_SNAP) return 0.0;
  return static_cast<double>(f);
}

double F32(double x) { return Math_Single(x); }

// The 63-bit draw: two draws form ((d2 & 0x7fffffff) << 32) | d1; the result is
// s * (r mod (s * m)) with s the sign of m. Both draws are always taken, so the sequence does
// not depend on the modulus; a modulus of 0 (from NaN) gives 0.
int64_t Draw63(int64_t m) {
  uint64_t d1 = Random_Next();
  uint64_t d2 = Random_Next();
  int64_t r = static_cast<int64_t>(((d2 & 0x7FFFFFFFu) << 32) | d1);
  if (m == 0) return 0;
  int64_t s = m < 0 ? -1 : 1;
  return s * (r % (s * m));
}

}  // namespace

int64_t Math_TruncInt64Saturated(double x) {
  if (std::isnan(x)) return 0;
  if (x >= 9223372036854775807.0) return std::numeric_limits<int64_t>::max();
  if (x <= -9223372036854775807.0) return std::numeric_limits<int64_t>::min() + 1;
  return static_cast<int64_t>(x);
}

double Math_Sin(double x) { return Snap(std::sin(F32(x))); }
double Math_Cos(double x) { return Snap(std::cos(F32(x))); }
double Math_Tan(double x) { return Snap(std::tan(F32(x))); }
double Math_ArcTan(double x) { return Snap(std::atan(F32(x))); }
double Math_ArcTan2(double y, double x) { return Snap(std::atan2(F32(y), F32(x))); }

double Math_ArcSin(double x, bool* ok) {
  float a = static_cast<float>(x);
  if (a < -1.0f || a > 1.0f) {
    *ok = false;
    return 0.0;
  }
  *ok = true;
  return Snap(std::asin(static_cast<double>(a)));
}

double Math_ArcCos(double x, bool* ok) {
  float a = static_cast<float>(x);
  if (a < -1.0f || a > 1.0f) {
    *ok = false;
    return 0.0;
  }
  *ok = true;
  return Snap(std::acos(static_cast<double>(a)));
}

float Math_Frac32(float x) { return x - std::trunc(x); }
double Math_Abs(double x) { return F32(std::fabs(F32(x))); }

double Math_Sign(double x) {
  if (!(x >= 0.0)) return -1.0;
  return x == 0.0 ? 0.0 : 1.0;
}

double Math_DegToRad(double x) { return x * MATH_PI32 / 180.0; }
double Math_RadToDeg(double x) { return x * 180.0 / MATH_PI32; }

double Math_PointDirection(double x1, double y1, double x2, double y2) {
  double dx = F32(F32(x2) - F32(x1));
  double dy = F32(F32(y2) - F32(y1));
  if (dx == 0.0) {
    if (dy > 0.0) return 270.0;
    if (dy < 0.0) return 90.0;
    return 0.0;
  }
  double a = F32(std::atan2(dy, dx) * 180.0 / MATH_PI32);
  if (a > 0.0) return 360.0 - a;
  // Plain 0 rather than -0 for a direction straight to the right.
  return a == 0.0 ? 0.0 : -a;
}

double Math_PointDistance(double x1, double y1, double x2, double y2) {
  double dx = F32(x2) - F32(x1);
  double dy = F32(y2) - F32(y1);
  return F32(std::sqrt(dx * dx + dy * dy));
}

namespace {
// A result whose fractional part is below 0.0001 in magnitude is taken as its integer part,
// so lengthdir of a right angle gives whole numbers.
double SnapToWhole(double r) {
  float f = static_cast<float>(r);
  float frac = Math_Frac32(f);
  if (std::fabs(frac) < 1e-4f) return std::trunc(static_cast<double>(f)) + 0.0;
  return static_cast<double>(f);
}
}  // namespace

double Math_LengthDirX(double length, double direction) {
  double angle = F32(direction) * MATH_PI32 / 180.0;
  return SnapToWhole(F32(length) * std::cos(angle));
}

double Math_LengthDirY(double length, double direction) {
  double angle = F32(direction) * MATH_PI32 / 180.0;
  return SnapToWhole(-F32(length) * std::sin(angle));
}

double Math_Random(double x) { return Random_Real(1.0) * x; }

double Math_RandomRange(double a, double b) {
  double lower = b > a ? a : b;
  double span = b > a ? b - a : a - b;
  return lower + Random_Real(1.0) * span;
}

double Math_IRandom(double x) {
  // Saturating conversions: NaN and huge arguments give a defined result instead of an
  // overflowing 64-bit product.
  int64_t m = Math_TruncInt64Saturated(x >= 0.0 || std::isnan(x) ? x + 1.0 : x - 1.0);
  return static_cast<double>(Draw63(m));
}

double Math_IRandomRange(double a, double b) {
  double lower = b > a ? a : b;
  double upper = b > a ? b : a;
  int64_t base = Math_TruncInt64Saturated(lower);
  int64_t draw = Draw63(Math_TruncInt64Saturated(upper - lower + 1.0));
  int64_t sum;
  if (__builtin_add_overflow(base, draw, &sum))
    sum = draw > 0 ? std::numeric_limits<int64_t>::max() : std::numeric_limits<int64_t>::min();
  return static_cast<double>(sum);
}

int Math_ChooseIndex(int count) {
  if (count < 1) return 0;
  int index = static_cast<int>(Random_IntMod(count));
  return index > count - 1 ? count - 1 : index;
}

double Math_FMod(double a, double b) { return std::fmod(a, b); }

double Math_IntDiv(double a, double b) {
  int64_t n = Math_TruncInt64Saturated(a);
  int64_t d = Math_TruncInt64Saturated(b);
  if (d == 0) return 0.0;
  if (d == -1) return static_cast<double>(-n);  // n is never INT64_MIN here
  return static_cast<double>(n / d);
}
