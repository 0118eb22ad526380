// The mathematics built-ins: kind tests, array sizes, rounding, elementary functions, lists of
// values, geometry and the comparison tolerance. Each sets its result to the real 0 first and
// then writes the real; arguments are read as reals whatever their kind unless a kind test is
// named.
#include <algorithm>
#include <cmath>
#include <vector>

#include "base/number.h"
#include "library/library_builtins.h"
#include "library/math_functions.h"
#include "script/builtin_args.h"
#include "script/function_table.h"
#include "script/vm/vm.h"

using namespace builtin_args;

namespace {

// --- kind tests and array sizes ------------------------------------------------------------
// The kind tests compare the whole kind word: a real marked as a map or list index is none of
// the three kinds.
BUILTIN(is_real) { SetReal(Result, argc >= 1 && arg[0].kind == VALUE_REAL ? 1.0 : 0.0); }
// The count is tested first, so a call without arguments answers 0 and does not touch arg[0].
BUILTIN(is_string) { SetReal(Result, argc >= 1 && arg[0].kind == VALUE_STRING ? 1.0 : 0.0); }
BUILTIN(is_array) { SetReal(Result, argc >= 1 && arg[0].kind == VALUE_ARRAY ? 1.0 : 0.0); }

// The length of a one-dimensional array is that of its row 0. An array without rows keeps the 0
// set first. The kind is read through RValue_GetKind here, not as the whole kind word that
// is_array compares.
BUILTIN(array_length_1d) {
  SetReal(Result, 0.0);
  if (argc < 1 || RValue_GetKind(&arg[0]) != VALUE_ARRAY || arg[0].pArray == nullptr) return;
  const ValueArray* a = arg[0].pArray;
  if (a->rowCount > 0 && a->rows != nullptr) SetReal(Result, a->rows[0].length);
}

BUILTIN(array_length_2d) {
  SetReal(Result, 0.0);
  if (argc != 2 || RValue_GetKind(&arg[0]) != VALUE_ARRAY || !IsReal(arg[1])) return;
  const ValueArray* a = arg[0].pArray;
  if (a == nullptr || a->rows == nullptr) return;
  int32_t row = Trunc(arg[1]);
  // Rows count from 0, so with rowCount 3 the rows 0 to 2 are valid. A row outside that range is
  // no error: the 0 set above stays as the answer.
  if (row >= 0 && row < a->rowCount) SetReal(Result, a->rows[row].length);
}

BUILTIN(array_height_2d) {
  SetReal(Result, 0.0);
  if (argc != 1 || RValue_GetKind(&arg[0]) != VALUE_ARRAY || arg[0].pArray == nullptr) return;
  SetReal(Result, arg[0].pArray->rowCount);
}

// --- rounding and elementary functions ----------------------------------------------------
BUILTIN(abs) { SetReal(Result, Math_Abs(Real(argc, arg, 0))); }
BUILTIN(round) { SetReal(Result, Nearest(argc, arg, 0)); }
// The rounded value passes through a 32-bit integer before it becomes a real again, here and in
// ceil, so neither can give a whole number outside that range.
BUILTIN(floor) { SetReal(Result, Real_ToInt32(std::floor(Real(argc, arg, 0)))); }
BUILTIN(ceil) { SetReal(Result, Real_ToInt32(std::ceil(Real(argc, arg, 0)))); }
BUILTIN(sign) { SetReal(Result, Math_Sign(Real(argc, arg, 0))); }

BUILTIN(frac) {
  double x = Real(argc, arg, 0);
  // trunc cuts towards zero, so the fraction keeps the sign of x: 2.75 gives 0.75 and -2.75 gives
  // -0.75. Using floor here would turn the latter into 0.25.
  SetReal(Result, x - std::trunc(x));
}

BUILTIN(sqrt) {
  SetReal(Result, 0.0);
  double x = Real(argc, arg, 0);
  // A negative number is reported without being fatal and leaves the result at 0. NaN is not less
  // than 0, so it goes on to std::sqrt and comes out as NaN.
  if (x < 0.0) {
    Builtin_ReportRuntime("Cannot apply sqrt to negative number.", false);
    return;
  }
  SetReal(Result, std::sqrt(x));
}

BUILTIN(sqr) {
  double x = Real(argc, arg, 0);
  SetReal(Result, x * x);
}
BUILTIN(exp) { SetReal(Result, std::exp(Real(argc, arg, 0))); }
// Unlike sqrt, the logarithms report nothing: 0 gives minus infinity and a negative number gives
// NaN.
BUILTIN(ln) { SetReal(Result, std::log(Real(argc, arg, 0))); }
BUILTIN(log2) { SetReal(Result, std::log(Real(argc, arg, 0)) / std::log(2.0)); }
BUILTIN(log10) { SetReal(Result, std::log10(Real(argc, arg, 0))); }
// The base is the first argument and the number the second, so logn(2, 8) is ln 8 / ln 2, about 3.
BUILTIN(logn) { SetReal(Result, std::log(Real(argc, arg, 1)) / std::log(Real(argc, arg, 0))); }
// The rules are those of std::pow: a negative base with a fractional exponent, such as power(-8,
// 0.5), gives NaN and no report.
BUILTIN(power) { SetReal(Result, std::pow(Real(argc, arg, 0), Real(argc, arg, 1))); }

BUILTIN(sin) { SetReal(Result, Math_Sin(Real(argc, arg, 0))); }
BUILTIN(cos) { SetReal(Result, Math_Cos(Real(argc, arg, 0))); }
BUILTIN(tan) { SetReal(Result, Math_Tan(Real(argc, arg, 0))); }
BUILTIN(arctan) { SetReal(Result, Math_ArcTan(Real(argc, arg, 0))); }
BUILTIN(arctan2) { SetReal(Result, Math_ArcTan2(Real(argc, arg, 0), Real(argc, arg, 1))); }

BUILTIN(arcsin) {
  bool ok = true;
  // The result is stored before ok is looked at, so whatever Math_ArcSin returned stays in place
  // when the report follows. arccos works the same way.
  SetReal(Result, Math_ArcSin(Real(argc, arg, 0), &ok));
  if (!ok) Builtin_ReportRuntime("Error in function arcsin().", false);
}

BUILTIN(arccos) {
  bool ok = true;
  SetReal(Result, Math_ArcCos(Real(argc, arg, 0), &ok));
  if (!ok) Builtin_ReportRuntime("Error in function arccos().", false);
}

BUILTIN(degtorad) { SetReal(Result, Math_DegToRad(Real(argc, arg, 0))); }
BUILTIN(radtodeg) { SetReal(Result, Math_RadToDeg(Real(argc, arg, 0))); }

// --- lists of values -------------------------------------------------------------------------
// min and max accept reals only (the whole kind word must be 0).
bool AllReals(int argc, RValue* arg, const char* message) {
  for (int i = 0; i < argc; ++i) {
    if (arg[i].kind != VALUE_REAL) {
      Builtin_ReportRuntime(message, false);
      // Stopping at the first argument that is not a real keeps it to one report per call, and min
      // and max then leave their result at 0.
      return false;
    }
  }
  return true;
}

BUILTIN(min) {
  SetReal(Result, 0.0);
  if (argc < 1 || !AllReals(argc, arg, "Error min(): illegal argument; strings not permitted"))
    return;
  double r = Real(arg[0]);
  // Comparisons with NaN are false, so the order of the arguments matters: a NaN in first place
  // stays the result, while a later one is passed over. max behaves alike.
  for (int i = 1; i < argc; ++i)
    if (Real(arg[i]) < r) r = Real(arg[i]);
  SetReal(Result, r);
}

BUILTIN(max) {
  SetReal(Result, 0.0);
  if (argc < 1 || !AllReals(argc, arg, "Error max(): illegal argument; strings not permitted"))
    return;
  double r = Real(arg[0]);
  for (int i = 1; i < argc; ++i)
    if (Real(arg[i]) > r) r = Real(arg[i]);
  SetReal(Result, r);
}

BUILTIN(mean) {
  SetReal(Result, 0.0);
  if (argc < 1) return;
  double sum = 0.0;
  // There is no kind check here, unlike in min and max, and every argument counts in the divisor
  // whatever its kind: mean(1, 2, 6) is 9 / 3 = 3.
  for (int i = 0; i < argc; ++i) sum += Real(arg[i]);
  SetReal(Result, sum / argc);
}

// The median is the value at index n div 2 of the sorted values (the upper middle value for
// an even count). The values are sorted as a copy, so values above 2147483647 and the
// arguments themselves are never disturbed; NaN sorts after every number.
BUILTIN(median) {
  SetReal(Result, 0.0);
  if (argc < 1) return;
  std::vector<double> values(static_cast<size_t>(argc));
  for (int i = 0; i < argc; ++i) values[static_cast<size_t>(i)] = Real(arg[i]);
  // std::sort needs a consistent order, which plain < does not give once a NaN is among the
  // values. The two tests place NaN after every number and treat two NaNs as equal.
  std::sort(values.begin(), values.end(), [](double a, double b) {
    if (std::isnan(a)) return false;
    if (std::isnan(b)) return true;
    return a < b;
  });
  // For 1, 2, 3, 4 the index is 4 / 2 = 2, which picks 3 and not the average 2.5. For five values
  // it is also 2, the true middle. As argc is at least 1, the index stays inside the vector.
  SetReal(Result, values[static_cast<size_t>(argc / 2)]);
}

BUILTIN(clamp) {
  SetReal(Result, 0.0);
  if (argc < 1) return;
  double r = Real(arg[0]);
  double low = Real(argc, arg, 1);
  double high = Real(argc, arg, 2);
  // The upper bound is applied last, so it wins when the bounds are crossed: clamp(5, 10, 3) first
  // rises to 10 and then drops to 3.
  if (low > r) r = low;
  if (r > high) r = high;
  SetReal(Result, r);
}

BUILTIN(lerp) {
  SetReal(Result, 0.0);
  if (argc != 3) return;
  double a = Real(arg[0]);
  // The third argument is not held to 0..1, so values outside it extrapolate: lerp(10, 20, 0.25)
  // is 12.5 and lerp(10, 20, 1.5) is 25.
  SetReal(Result, a + (Real(arg[1]) - a) * Real(arg[2]));
}

// --- geometry --------------------------------------------------------------------------------
BUILTIN(point_distance) {
  SetReal(Result, Math_PointDistance(Real(argc, arg, 0), Real(argc, arg, 1), Real(argc, arg, 2),
                                     Real(argc, arg, 3)));
}

BUILTIN(point_distance_3d) {
  // Arguments 0 to 2 are the first point and 3 to 5 the second. Each coordinate is narrowed to a
  // 32-bit float before the subtraction, and the distance once more at the end, so the result has
  // only single precision. From (0, 0, 0) to (2, 3, 6) it is the root of 4 + 9 + 36, which is 7.
  double dx = Math_Single(Real(argc, arg, 3)) - Math_Single(Real(argc, arg, 0));
  double dy = Math_Single(Real(argc, arg, 4)) - Math_Single(Real(argc, arg, 1));
  double dz = Math_Single(Real(argc, arg, 5)) - Math_Single(Real(argc, arg, 2));
  SetReal(Result, Math_Single(std::sqrt(dx * dx + dy * dy + dz * dz)));
}

BUILTIN(point_direction) {
  SetReal(Result, Math_PointDirection(Real(argc, arg, 0), Real(argc, arg, 1), Real(argc, arg, 2),
                                      Real(argc, arg, 3)));
}

BUILTIN(lengthdir_x) {
  SetReal(Result, Math_LengthDirX(Real(argc, arg, 0), Real(argc, arg, 1)));
}
BUILTIN(lengthdir_y) {
  SetReal(Result, Math_LengthDirY(Real(argc, arg, 0), Real(argc, arg, 1)));
}

BUILTIN(dot_product) {
  // The vectors are passed one after the other, (x1, y1, x2, y2), so 1, 2, 3, 4 gives 1 * 3 + 2 *
  // 4 = 11. Nothing is narrowed to 32 bits here, unlike in the normalised forms.
  SetReal(Result, Real(argc, arg, 0) * Real(argc, arg, 2) + Real(argc, arg, 1) * Real(argc, arg, 3));
}

BUILTIN(dot_product_3d) {
  SetReal(Result, Real(argc, arg, 0) * Real(argc, arg, 3) + Real(argc, arg, 1) * Real(argc, arg, 4) +
                      Real(argc, arg, 2) * Real(argc, arg, 5));
}

// Dot product over the product of the lengths, inputs and lengths as 32-bit floats.
double NormalisedDot(const double* a, const double* b, int n) {
  double dot = 0.0, la = 0.0, lb = 0.0;
  // One pass gathers the dot product and both squared lengths. The sums stay in double although
  // each input was narrowed first. Both arrays must hold at least n values.
  for (int i = 0; i < n; ++i) {
    double x = Math_Single(a[i]);
    double y = Math_Single(b[i]);
    dot += x * y;
    la += x * x;
    lb += y * y;
  }
  double lengthA = Math_Single(std::sqrt(la));
  double lengthB = Math_Single(std::sqrt(lb));
  // For (3, 4) and (4, 3) the dot product is 24 and both lengths are 5, so the result is 24 / 25 =
  // 0.96.
  return dot / (lengthA * lengthB);
}

BUILTIN(dot_product_normalised) {
  double a[2] = {Real(argc, arg, 0), Real(argc, arg, 1)};
  double b[2] = {Real(argc, arg, 2), Real(argc, arg, 3)};
  SetReal(Result, NormalisedDot(a, b, 2));
}

BUILTIN(dot_product_3d_normalised) {
  double a[3] = {Real(argc, arg, 0), Real(argc, arg, 1), Real(argc, arg, 2)};
  double b[3] = {Real(argc, arg, 3), Real(argc, arg, 4), Real(argc, arg, 5)};
  SetReal(Result, NormalisedDot(a, b, 3));
}

BUILTIN(math_set_epsilon) {
  SetReal(Result, 0.0);
  // A wrong count or kind leaves the tolerance as it was, without a report. The whole kind word is
  // compared, so a real marked as a map or list index is turned away too.
  if (argc != 1 || arg[0].kind != VALUE_REAL) return;
  double e = Real(arg[0]);
  // 0 is accepted and 1 is not. NaN fails both comparisons and so ends in the report below.
  if (e >= 0.0 && e < 1.0) {
    // The tolerance is a global of the VM, so the new value outlasts this call and is not tied to
    // the calling script.
    g_VMEpsilon = e;
    return;
  }
  // This is the one report in these built-ins that is raised as fatal; the old tolerance stays in
  // force.
  Builtin_ReportRuntime("math_set_epsilon :: value should be between 0 and 1", true);
}

}  // namespace

// Each row gives the script name, the function and its argument count, with -1 for those that take
// a list of any length. min3 and max3 run the same functions as min and max, only with the count
// fixed at 3. A new built-in needs both a BUILTIN body above and a row here.
const BuiltinSpec kMathBuiltins[] = {
    {"is_real", F_is_real, 1},
    {"is_string", F_is_string, 1},
    {"is_array", F_is_array, 1},
    {"array_length_1d", F_array_length_1d, 1},
    {"array_length_2d", F_array_length_2d, 2},
    {"array_height_2d", F_array_height_2d, 1},
    {"abs", F_abs, 1},
    {"round", F_round, 1},
    {"floor", F_floor, 1},
    {"ceil", F_ceil, 1},
    {"sign", F_sign, 1},
    {"frac", F_frac, 1},
    {"sqrt", F_sqrt, 1},
    {"sqr", F_sqr, 1},
    {"exp", F_exp, 1},
    {"ln", F_ln, 1},
    {"log2", F_log2, 1},
    {"log10", F_log10, 1},
    {"logn", F_logn, 2},
    {"power", F_power, 2},
    {"sin", F_sin, 1},
    {"cos", F_cos, 1},
    {"tan", F_tan, 1},
    {"arcsin", F_arcsin, 1},
    {"arccos", F_arccos, 1},
    {"arctan", F_arctan, 1},
    {"arctan2", F_arctan2, 2},
    {"degtorad", F_degtorad, 1},
    {"radtodeg", F_radtodeg, 1},
    {"min", F_min, -1},
    {"max", F_max, -1},
    {"min3", F_min, 3},
    {"max3", F_max, 3},
    {"mean", F_mean, -1},
    {"median", F_median, -1},
    {"clamp", F_clamp, 3},
    {"lerp", F_lerp, 3},
    {"point_distance", F_point_distance, 4},
    {"point_distance_3d", F_point_distance_3d, 6},
    {"point_direction", F_point_direction, 4},
    {"lengthdir_x", F_lengthdir_x, 2},
    {"lengthdir_y", F_lengthdir_y, 2},
    {"dot_product", F_dot_product, 4},
    {"dot_product_3d", F_dot_product_3d, 6},
    {"dot_product_normalised", F_dot_product_normalised, 4},
    {"dot_product_3d_normalised", F_dot_product_3d_normalised, 6},
    {"math_set_epsilon", F_math_set_epsilon, 1},
};

void Math_RegisterMath() { Function_AddAll(kMathBuiltins); }
