// The mathematics rules of the script library as plain functions, for the built-ins and for
// other code that must give the same results (particles, motion, actions).
#pragma once

#include <cstdint>

// pi rounded to a 32-bit float and widened: every degree conversion of the library uses it.
constexpr double MATH_PI32 = 3.1415927410125732;

// The 32-bit float nearest to 1e-5: trigonometric results below it in magnitude are 0.
constexpr float MATH_TRIG_SNAP = 1e-5f;

// Rounds a double to a 32-bit float and widens it back.
inline double Math_Single(double x) { return static_cast<double>(static_cast<float>(x)); }

// Single-precision trigonometry with the snap to 0 (argument rounded to a 32-bit float first).
double Math_Sin(double x);
double Math_Cos(double x);
double Math_Tan(double x);
double Math_ArcTan(double x);
double Math_ArcTan2(double y, double x);
// The argument as a 32-bit float must lie in [-1, 1]; *ok is cleared otherwise (result 0).
double Math_ArcSin(double x, bool* ok);
double Math_ArcCos(double x, bool* ok);
// Fractional part of a 32-bit float, with its sign.
float Math_Frac32(float x);
double Math_Abs(double x);   // single precision
double Math_Sign(double x);  // -1 when not at least 0 (NaN too), 0, 1
double Math_DegToRad(double x);
double Math_RadToDeg(double x);
// Direction in degrees from (x1, y1) to (x2, y2), counter-clockwise with y down, in [0, 360).
double Math_PointDirection(double x1, double y1, double x2, double y2);
double Math_PointDistance(double x1, double y1, double x2, double y2);
double Math_LengthDirX(double length, double direction);
double Math_LengthDirY(double length, double direction);

// The random family over the one system generator.
double Math_Random(double x);                  // [0, x)
double Math_RandomRange(double a, double b);   // lower bound + [0, span)
double Math_IRandom(double x);                 // 0 .. x truncated, both ends
double Math_IRandomRange(double a, double b);  // whole numbers between the bounds
int Math_ChooseIndex(int count);               // 0 .. count-1 (0 for count below 1)
// Remainder of a / b as fmod; the quotient of a / b with both truncated to 64-bit integers
// (0 when the divisor truncates to 0).
double Math_FMod(double a, double b);
double Math_IntDiv(double a, double b);
// Saturating truncation toward zero to 64 bits: NaN gives 0, values beyond the range give the
// nearest end (INT64_MIN + 1 at the low end, so that negation stays in range).
int64_t Math_TruncInt64Saturated(double x);
