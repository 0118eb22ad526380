// The mathematics built-ins: kind tests, array sizes, rounding, elementary functions, lists of
// values, geometry and the comparison tolerance. Each sets its result to the real 0 first and
// then writes the real; arguments are read as reals whatever their kind unless a kind test is
// named.
#include <algorithm>
#include <cmath>
#include <vector>

#include "library/library_args.h"
#include "library/library_builtins.h"
#include "library/library_report.h"
#include "library/math_functions.h"
#include "base/number.h"
#include "script/function_table.h"
#include "script/vm/vm.h"

using namespace library_args;

namespace {

#define MATH_BUILTIN(name) \
  void F_##name(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg)

// --- kind tests and array sizes ------------------------------------------------------------
// The kind tests compare the whole kind word: a real marked as a map or list index is none of
// the three kinds.
MATH_BUILTIN(is_real) { SetReal(Result, argc >= 1 && arg[0].kind == VALUE_REAL ? 1.0 : 0.0); }
MATH_BUILTIN(is_string) { SetReal(Result, argc >= 1 && arg[0].kind == VALUE_STRING ? 1.0 : 0.0); }
MATH_BUILTIN(is_array) { SetReal(Result, argc >= 1 && arg[0].kind == VALUE_ARRAY ? 1.0 : 0.0); }

MATH_BUILTIN(array_length_1d) {
  SetReal(Result, 0.0);
  if (argc < 1 || RValue_GetKind(&arg[0]) != VALUE_ARRAY || arg[0].pArray == nullptr) return;
  const ValueArray* a = arg[0].pArray;
  if (a->rowCount > 0 && a->rows != nullptr) SetReal(Result, a->rows[0].length);
}

MATH_BUILTIN(array_length_2d) {
  SetReal(Result, 0.0);
  if (argc != 2 || RValue_GetKind(&arg[0]) != VALUE_ARRAY || !Library_IsReal(arg[1])) return;
  const ValueArray* a = arg[0].pArray;
  if (a == nullptr || a->rows == nullptr) return;
  int32_t row = Real_ToInt32(Library_Real(arg[1]));
  if (row >= 0 && row < a->rowCount) SetReal(Result, a->rows[row].length);
}

MATH_BUILTIN(array_height_2d) {
  SetReal(Result, 0.0);
  if (argc != 1 || RValue_GetKind(&arg[0]) != VALUE_ARRAY || arg[0].pArray == nullptr) return;
  SetReal(Result, arg[0].pArray->rowCount);
}

// --- rounding and elementary functions ----------------------------------------------------
MATH_BUILTIN(abs) { SetReal(Result, Math_Abs(Arg(argc, arg, 0))); }
MATH_BUILTIN(round) { SetReal(Result, Real_RoundToInt32(Arg(argc, arg, 0))); }
MATH_BUILTIN(floor) { SetReal(Result, Real_ToInt32(std::floor(Arg(argc, arg, 0)))); }
MATH_BUILTIN(ceil) { SetReal(Result, Real_ToInt32(std::ceil(Arg(argc, arg, 0)))); }
MATH_BUILTIN(sign) { SetReal(Result, Math_Sign(Arg(argc, arg, 0))); }

MATH_BUILTIN(frac) {
  double x = Arg(argc, arg, 0);
  SetReal(Result, x - std::trunc(x));
}

MATH_BUILTIN(sqrt) {
  SetReal(Result, 0.0);
  double x = Arg(argc, arg, 0);
  if (x < 0.0) {
    Library_ReportRuntime("Cannot apply sqrt to negative number.", false);
    return;
  }
  SetReal(Result, std::sqrt(x));
}

MATH_BUILTIN(sqr) {
  double x = Arg(argc, arg, 0);
  SetReal(Result, x * x);
}
MATH_BUILTIN(exp) { SetReal(Result, std::exp(Arg(argc, arg, 0))); }
MATH_BUILTIN(ln) { SetReal(Result, std::log(Arg(argc, arg, 0))); }
MATH_BUILTIN(log2) { SetReal(Result, std::log(Arg(argc, arg, 0)) / std::log(2.0)); }
MATH_BUILTIN(log10) { SetReal(Result, std::log10(Arg(argc, arg, 0))); }
MATH_BUILTIN(logn) { SetReal(Result, std::log(Arg(argc, arg, 1)) / std::log(Arg(argc, arg, 0))); }
MATH_BUILTIN(power) { SetReal(Result, std::pow(Arg(argc, arg, 0), Arg(argc, arg, 1))); }

MATH_BUILTIN(sin) { SetReal(Result, Math_Sin(Arg(argc, arg, 0))); }
MATH_BUILTIN(cos) { SetReal(Result, Math_Cos(Arg(argc, arg, 0))); }
MATH_BUILTIN(tan) { SetReal(Result, Math_Tan(Arg(argc, arg, 0))); }
MATH_BUILTIN(arctan) { SetReal(Result, Math_ArcTan(Arg(argc, arg, 0))); }
MATH_BUILTIN(arctan2) { SetReal(Result, Math_ArcTan2(Arg(argc, arg, 0), Arg(argc, arg, 1))); }

MATH_BUILTIN(arcsin) {
  bool ok = true;
  SetReal(Result, Math_ArcSin(Arg(argc, arg, 0), &ok));
  if (!ok) Library_ReportRuntime("Error in function arcsin().", false);
}

MATH_BUILTIN(arccos) {
  bool ok = true;
  SetReal(Result, Math_ArcCos(Arg(argc, arg, 0), &ok));
  if (!ok) Library_ReportRuntime("Error in function arccos().", false);
}

MATH_BUILTIN(degtorad) { SetReal(Result, Math_DegToRad(Arg(argc, arg, 0))); }
MATH_BUILTIN(radtodeg) { SetReal(Result, Math_RadToDeg(Arg(argc, arg, 0))); }

// --- lists of values -------------------------------------------------------------------------
// min and max accept reals only (the whole kind word must be 0).
bool AllReals(int argc, RValue* arg, const char* message) {
  for (int i = 0; i < argc; ++i) {
    if (arg[i].kind != VALUE_REAL) {
      Library_ReportRuntime(message, false);
      return false;
    }
  }
  return true;
}

MATH_BUILTIN(min) {
  SetReal(Result, 0.0);
  if (argc < 1 || !AllReals(argc, arg, "Error min(): illegal argument; strings not permitted"))
    return;
  double r = Library_Real(arg[0]);
  for (int i = 1; i < argc; ++i)
    if (Library_Real(arg[i]) < r) r = Library_Real(arg[i]);
  SetReal(Result, r);
}

MATH_BUILTIN(max) {
  SetReal(Result, 0.0);
  if (argc < 1 || !AllReals(argc, arg, "Error max(): illegal argument; strings not permitted"))
    return;
  double r = Library_Real(arg[0]);
  for (int i = 1; i < argc; ++i)
    if (Library_Real(arg[i]) > r) r = Library_Real(arg[i]);
  SetReal(Result, r);
}

MATH_BUILTIN(mean) {
  SetReal(Result, 0.0);
  if (argc < 1) return;
  double sum = 0.0;
  for (int i = 0; i < argc; ++i) sum += Library_Real(arg[i]);
  SetReal(Result, sum / argc);
}

// The median is the value at index n div 2 of the sorted values (the upper middle value for
// an even count). The values are sorted as a copy, so values above 2147483647 and the
// arguments themselves are never disturbed; NaN sorts after every number.
MATH_BUILTIN(median) {
  SetReal(Result, 0.0);
  if (argc < 1) return;
  std::vector<double> values(static_cast<size_t>(argc));
  for (int i = 0; i < argc; ++i) values[static_cast<size_t>(i)] = Library_Real(arg[i]);
  std::sort(values.begin(), values.end(), [](double a, double b) {
    if (std::isnan(a)) return false;
    if (std::isnan(b)) return true;
    return a < b;
  });
  SetReal(Result, values[static_cast<size_t>(argc / 2)]);
}

MATH_BUILTIN(clamp) {
  SetReal(Result, 0.0);
  if (argc < 1) return;
  double r = Library_Real(arg[0]);
  double low = Arg(argc, arg, 1);
  double high = Arg(argc, arg, 2);
  if (low > r) r = low;
  if (r > high) r = high;
  SetReal(Result, r);
}

MATH_BUILTIN(lerp) {
  SetReal(Result, 0.0);
  if (argc != 3) return;
  double a = Library_Real(arg[0]);
  SetReal(Result, a + (Library_Real(arg[1]) - a) * Library_Real(arg[2]));
}

// --- geometry --------------------------------------------------------------------------------
MATH_BUILTIN(point_distance) {
  SetReal(Result, Math_PointDistance(Arg(argc, arg, 0), Arg(argc, arg, 1), Arg(argc, arg, 2),
                                     Arg(argc, arg, 3)));
}

MATH_BUILTIN(point_distance_3d) {
  double dx = Math_Single(Arg(argc, arg, 3)) - Math_Single(Arg(argc, arg, 0));
  double dy = Math_Single(Arg(argc, arg, 4)) - Math_Single(Arg(argc, arg, 1));
  double dz = Math_Single(Arg(argc, arg, 5)) - Math_Single(Arg(argc, arg, 2));
  SetReal(Result, Math_Single(std::sqrt(dx * dx + dy * dy + dz * dz)));
}

MATH_BUILTIN(point_direction) {
  SetReal(Result, Math_PointDirection(Arg(argc, arg, 0), Arg(argc, arg, 1), Arg(argc, arg, 2),
                                      Arg(argc, arg, 3)));
}

MATH_BUILTIN(lengthdir_x) {
  SetReal(Result, Math_LengthDirX(Arg(argc, arg, 0), Arg(argc, arg, 1)));
}
MATH_BUILTIN(lengthdir_y) {
  SetReal(Result, Math_LengthDirY(Arg(argc, arg, 0), Arg(argc, arg, 1)));
}

MATH_BUILTIN(dot_product) {
  SetReal(Result, Arg(argc, arg, 0) * Arg(argc, arg, 2) + Arg(argc, arg, 1) * Arg(argc, arg, 3));
}

MATH_BUILTIN(dot_product_3d) {
  SetReal(Result, Arg(argc, arg, 0) * Arg(argc, arg, 3) + Arg(argc, arg, 1) * Arg(argc, arg, 4) +
                      Arg(argc, arg, 2) * Arg(argc, arg, 5));
}

// Dot product over the product of the lengths, inputs and lengths as 32-bit floats.
double NormalisedDot(const double* a, const double* b, int n) {
  double dot = 0.0, la = 0.0, lb = 0.0;
  for (int i = 0; i < n; ++i) {
    double x = Math_Single(a[i]);
    double y = Math_Single(b[i]);
    dot += x * y;
    la += x * x;
    lb += y * y;
  }
  double lengthA = Math_Single(std::sqrt(la));
  double lengthB = Math_Single(std::sqrt(lb));
  return dot / (lengthA * lengthB);
}

MATH_BUILTIN(dot_product_normalised) {
  double a[2] = {Arg(argc, arg, 0), Arg(argc, arg, 1)};
  double b[2] = {Arg(argc, arg, 2), Arg(argc, arg, 3)};
  SetReal(Result, NormalisedDot(a, b, 2));
}

MATH_BUILTIN(dot_product_3d_normalised) {
  double a[3] = {Arg(argc, arg, 0), Arg(argc, arg, 1), Arg(argc, arg, 2)};
  double b[3] = {Arg(argc, arg, 3), Arg(argc, arg, 4), Arg(argc, arg, 5)};
  SetReal(Result, NormalisedDot(a, b, 3));
}

MATH_BUILTIN(math_set_epsilon) {
  SetReal(Result, 0.0);
  if (argc != 1 || arg[0].kind != VALUE_REAL) return;
  double e = Library_Real(arg[0]);
  if (e >= 0.0 && e < 1.0) {
    g_VMEpsilon = e;
    return;
  }
  Library_ReportRuntime("math_set_epsilon :: value should be between 0 and 1", true);
}

}  // namespace

void Math_RegisterMath() {
  Function_Add("is_real", F_is_real, 1);
  Function_Add("is_string", F_is_string, 1);
  Function_Add("is_array", F_is_array, 1);
  Function_Add("array_length_1d", F_array_length_1d, 1);
  Function_Add("array_length_2d", F_array_length_2d, 2);
  Function_Add("array_height_2d", F_array_height_2d, 1);
  Function_Add("abs", F_abs, 1);
  Function_Add("round", F_round, 1);
  Function_Add("floor", F_floor, 1);
  Function_Add("ceil", F_ceil, 1);
  Function_Add("sign", F_sign, 1);
  Function_Add("frac", F_frac, 1);
  Function_Add("sqrt", F_sqrt, 1);
  Function_Add("sqr", F_sqr, 1);
  Function_Add("exp", F_exp, 1);
  Function_Add("ln", F_ln, 1);
  Function_Add("log2", F_log2, 1);
  Function_Add("log10", F_log10, 1);
  Function_Add("logn", F_logn, 2);
  Function_Add("power", F_power, 2);
  Function_Add("sin", F_sin, 1);
  Function_Add("cos", F_cos, 1);
  Function_Add("tan", F_tan, 1);
  Function_Add("arcsin", F_arcsin, 1);
  Function_Add("arccos", F_arccos, 1);
  Function_Add("arctan", F_arctan, 1);
  Function_Add("arctan2", F_arctan2, 2);
  Function_Add("degtorad", F_degtorad, 1);
  Function_Add("radtodeg", F_radtodeg, 1);
  Function_Add("min", F_min, -1);
  Function_Add("max", F_max, -1);
  Function_Add("min3", F_min, 3);
  Function_Add("max3", F_max, 3);
  Function_Add("mean", F_mean, -1);
  Function_Add("median", F_median, -1);
  Function_Add("clamp", F_clamp, 3);
  Function_Add("lerp", F_lerp, 3);
  Function_Add("point_distance", F_point_distance, 4);
  Function_Add("point_distance_3d", F_point_distance_3d, 6);
  Function_Add("point_direction", F_point_direction, 4);
  Function_Add("lengthdir_x", F_lengthdir_x, 2);
  Function_Add("lengthdir_y", F_lengthdir_y, 2);
  Function_Add("dot_product", F_dot_product, 4);
  Function_Add("dot_product_3d", F_dot_product_3d, 6);
  Function_Add("dot_product_normalised", F_dot_product_normalised, 4);
  Function_Add("dot_product_3d_normalised", F_dot_product_3d_normalised, 6);
  Function_Add("math_set_epsilon", F_math_set_epsilon, 1);
}
