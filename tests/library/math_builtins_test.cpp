// The mathematics built-ins: exact results (bit-exact for the single-precision rows), reports
// and kind tests. The single-precision expectations are the output (float.hex) of this python3
// script, which rounds to 32-bit floats with struct:
//
//   import math, struct
//   def f(x): return struct.unpack('f', struct.pack('f', x))[0]
//   def snap(r): r = f(r); return 0.0 if abs(r) < f(1e-5) else r
//   PI32 = 3.1415927410125732
//   print(f(abs(f(0.1))).hex(), snap(math.sin(f(1))).hex(), snap(math.cos(f(1))).hex())
//   print(snap(math.tan(f(.5))).hex(), snap(math.asin(f(.5))).hex(), snap(math.acos(f(.3))).hex())
//   print(snap(math.asin(f(1.00000005))).hex(), snap(math.atan(f(2))).hex())
//   print(snap(math.atan2(f(1), f(-1))).hex(), (180 / PI32).hex())
//   print(f(math.sqrt((f(3.3) - f(.1))**2 + (f(4.4) - f(.2))**2)).hex())
//   def pdir(x1, y1, x2, y2):
//       dx = f(f(x2) - f(x1)); dy = f(f(y2) - f(y1))
//       a = f(math.atan2(dy, dx) * 180 / PI32)
//       return 360 - a if a > 0 else -a
//   print(pdir(0, 0, 3, -4).hex(), pdir(0, 0, -3, 1.5).hex())
//   def whole(r): fr = f(r - math.trunc(r)); return float(math.trunc(r)) if abs(fr) < f(1e-4) else r
//   print(whole(f(f(10) * math.cos(f(30) * PI32 / 180))).hex())
//   print(whole(f(-f(7) * math.sin(f(45) * PI32 / 180))).hex())
//   a = [f(1), f(2)]; b = [f(3), f(4.5)]
//   print((sum(x * y for x, y in zip(a, b)) / (f(math.hypot(*a)) * f(math.hypot(*b)))).hex())
#include <cmath>
#include <limits>

#include "library/math_functions.h"
#include "library_test_util.h"
#include "script/vm/vm.h"

using namespace libtest;

namespace {

struct Row {
  const char* name;
  std::vector<double> args;
  double expected;
};

TEST_F(LibraryTest, MathTableOfExactResults) {
  const double kMin = -2147483648.0;
  const Row rows[] = {
      // rounding: halves to even, out of range to INT_MIN
      {"round", {0.5}, 0}, {"round", {1.5}, 2}, {"round", {2.5}, 2}, {"round", {-0.5}, 0},
      {"round", {-2.5}, -2}, {"round", {3.5}, 4}, {"round", {3e9}, kMin},
      {"round", {NAN}, kMin}, {"floor", {-1.5}, -2}, {"floor", {3e9}, kMin},
      {"ceil", {1.2}, 2}, {"ceil", {3e9}, kMin}, {"ceil", {-1.2}, -1},
      {"sign", {-3}, -1}, {"sign", {0}, 0}, {"sign", {2}, 1}, {"sign", {NAN}, -1},
      {"frac", {2.75}, 0.75}, {"frac", {-2.75}, -0.75},
      {"sqrt", {16}, 4}, {"sqr", {-3}, 9}, {"exp", {0}, 1}, {"ln", {1}, 0},
      {"log2", {8}, std::log(8.0) / std::log(2.0)}, {"log10", {1000}, 3},
      {"logn", {2, 1024}, std::log(1024.0) / std::log(2.0)}, {"power", {2, 10}, 1024},
      // single precision, bit-exact
      {"abs", {0.1}, 0x1.99999a0000000p-4}, {"abs", {-0.1}, 0x1.99999a0000000p-4},
      {"sin", {1}, 0x1.aed5480000000p-1}, {"cos", {1}, 0x1.14a2800000000p-1},
      {"tan", {0.5}, 0x1.17b4f60000000p-1}, {"sin", {0}, 0}, {"cos", {0}, 1},
      {"sin", {M_PI}, 0}, {"cos", {M_PI / 2}, 0}, {"tan", {3.1415927}, 0},
      {"arcsin", {0.5}, 0x1.0c15240000000p-1}, {"arccos", {0.3}, 0x1.441f5e0000000p+0},
      {"arcsin", {1.00000005}, 0x1.921fb60000000p+0},  // rounds to the float 1: accepted
      {"arctan", {2}, 0x1.1b6e1a0000000p+0}, {"arctan2", {1, -1}, 0x1.2d97c80000000p+1},
      {"degtorad", {180}, 3.1415927410125732}, {"radtodeg", {1}, 0x1.ca5dc0d03cf26p+5},
      // geometry
      {"point_distance", {0.1, 0.2, 3.3, 4.4}, 0x1.51ee000000000p+2},
      {"point_distance_3d", {1, 2, 3, 4, 6, 15}, 13},
      {"point_direction", {0, 0, 0, 10}, 270}, {"point_direction", {0, 0, 10, 10}, 315},
      {"point_direction", {0, 0, -10, 0}, 180}, {"point_direction", {5, 5, 5, 5}, 0},
      {"point_direction", {0, 0, 0, -10}, 90}, {"point_direction", {0, 0, 10, 0}, 0},
      {"point_direction", {0, 0, 3, -4}, 0x1.a90a720000000p+5},
      {"point_direction", {0, 0, -3, 1.5}, 0x1.9d214e0000000p+7},
      {"lengthdir_x", {10, 90}, 0}, {"lengthdir_y", {10, 90}, -10},
      {"lengthdir_x", {10, 30}, 0x1.1520cc0000000p+3},
      {"lengthdir_y", {7, 45}, -0x1.3cc8aa0000000p+2}, {"lengthdir_x", {3, 180}, -3},
      {"dot_product", {1, 2, 3, 4}, 11}, {"dot_product_3d", {1, 2, 3, 4, 5, 6}, 32},
      {"dot_product_normalised", {1, 2, 3, 4.5}, 0x1.fc0bd6e2505ebp-1},
      {"dot_product_3d_normalised", {2, 0, 0, 5, 0, 0}, 1},
      // lists
      {"min", {}, 0}, {"min", {2, 1, 1}, 1}, {"max", {2, 7, 3}, 7}, {"min3", {4, -1, 2}, -1},
      {"max3", {4, -1, 2}, 4}, {"mean", {}, 0}, {"mean", {1, 2, 6}, 3},
      {"median", {1, 2, 3, 4}, 3}, {"median", {5}, 5}, {"median", {}, 0},
      {"median", {3e9, 1, 5e9}, 3e9},  // values above 2147483647 sort as any other
      {"median", {9, 8, 7, 6, 5}, 7},
      {"clamp", {5, 0, 3}, 3}, {"clamp", {-5, 0, 3}, 0}, {"clamp", {2, 0, 3}, 2},
      {"lerp", {10, 20, 0.25}, 12.5}, {"lerp", {10, 20, 2}, 30},
  };
  for (const Row& row : rows) {
    std::vector<RValue> args;
    for (double a : row.args) args.push_back(R(a));
    double got = Num(row.name, args);
    EXPECT_EQ(Bits(got + 0.0), Bits(row.expected + 0.0))
        << row.name << " got " << got << " expected " << row.expected;
  }
  EXPECT_TRUE(Reports().empty());
}

TEST_F(LibraryTest, MathReportsLeaveZero) {
  struct Case {
    const char* name;
    std::vector<RValue> args;
    const char* report;
  } cases[] = {
      {"sqrt", {R(-1)}, "Cannot apply sqrt to negative number."},
      {"arcsin", {R(1.001)}, "Error in function arcsin()."},
      {"arcsin", {R(1.0000001)}, "Error in function arcsin()."},  // the float above 1
      {"arccos", {R(-1.5)}, "Error in function arccos()."},
      {"min", {R(3), T("x")}, "Error min(): illegal argument; strings not permitted"},
      {"max", {T("x"), R(3)}, "Error max(): illegal argument; strings not permitted"},
  };
  for (const Case& c : cases) {
    Reports().clear();
    EXPECT_EQ(Num(c.name, c.args), 0) << c.name;
    ASSERT_EQ(Reports().size(), 1u) << c.name;
    EXPECT_EQ(Reports()[0], c.report);
  }
}

TEST_F(LibraryTest, KindTestsCompareTheWholeKindWord) {
  RValue mapIndex = R(3);
  mapIndex.kind = VALUE_REAL | KIND_MAP_MARK;
  EXPECT_EQ(Num("is_real", {R(1)}), 1);
  EXPECT_EQ(Num("is_real", {T("a")}), 0);
  EXPECT_EQ(Num("is_string", {T("a")}), 1);
  EXPECT_EQ(Num("is_real", {mapIndex}), 0);
  EXPECT_EQ(Num("is_string", {mapIndex}), 0);
  EXPECT_EQ(Num("is_array", {mapIndex}), 0);
  // A marked real is not a real for min and max either.
  EXPECT_EQ(Num("max", {R(1), mapIndex}), 0);
  EXPECT_EQ(Reports().size(), 1u);
}

TEST_F(LibraryTest, StringsReadAsZeroWhereANumberIsExpected) {
  EXPECT_EQ(Num("abs", {T("x")}), 0);
  EXPECT_EQ(Num("mean", {R(1), T("a")}), 0.5);
  EXPECT_EQ(Num("median", {T("a"), R(5), R(-5)}), 0);
  EXPECT_EQ(Num("lerp", {R(2), T("b"), R(0.5)}), 1);
  EXPECT_EQ(Num("point_distance", {T("a"), R(0), R(3), R(4)}), 5);
  EXPECT_TRUE(Reports().empty());
}

TEST_F(LibraryTest, ArraySizes) {
  RValue array{};
  RValue item = R(1);
  RValue_SetArrayElement(&array, &item, 4);                       // row 0 of length 5
  RValue_SetArrayElement(&array, &item, 2 * ARRAY_ROW_STRIDE + 1);  // row 2 of length 2
  EXPECT_EQ(Num("is_array", {array}), 1);
  EXPECT_EQ(Num("array_length_1d", {array}), 5);
  EXPECT_EQ(Num("array_height_2d", {array}), 3);
  EXPECT_EQ(Num("array_length_2d", {array, R(2)}), 2);
  EXPECT_EQ(Num("array_length_2d", {array, R(2.9)}), 2);  // truncated
  EXPECT_EQ(Num("array_length_2d", {array, R(-1)}), 0);
  EXPECT_EQ(Num("array_length_2d", {array, R(3)}), 0);
  EXPECT_EQ(Num("array_length_2d", {array, T("0")}), 0);
  EXPECT_EQ(Num("array_length_1d", {R(4)}), 0);
  EXPECT_EQ(Num("array_height_2d", {R(4)}), 0);
  RValue_Free(&array);
}

TEST_F(LibraryTest, EpsilonIsStoredOrFatal) {
  double saved = g_VMEpsilon;
  Num("math_set_epsilon", {R(0)});
  EXPECT_EQ(g_VMEpsilon, 0.0);
  Num("math_set_epsilon", {R(0.25)});
  EXPECT_EQ(g_VMEpsilon, 0.25);
  EXPECT_TRUE(Reports().empty());
  Num("math_set_epsilon", {R(1)});
  Num("math_set_epsilon", {R(-0.5)});
  Num("math_set_epsilon", {R(NAN)});
  EXPECT_EQ(g_VMEpsilon, 0.25);
  ASSERT_EQ(Reports().size(), 3u);
  EXPECT_EQ(Reports()[0], "FATAL:math_set_epsilon :: value should be between 0 and 1");
  Reports().clear();
  Num("math_set_epsilon", {T("0.1")});  // a string: nothing at all
  EXPECT_EQ(g_VMEpsilon, 0.25);
  EXPECT_TRUE(Reports().empty());
  g_VMEpsilon = saved;
}

TEST(MathFunctions, PlainHelpersFollowTheBuiltIns) {
  EXPECT_EQ(Math_TruncInt64Saturated(NAN), 0);
  EXPECT_EQ(Math_TruncInt64Saturated(1e300), std::numeric_limits<int64_t>::max());
  EXPECT_EQ(Math_TruncInt64Saturated(-1e300), std::numeric_limits<int64_t>::min() + 1);
  EXPECT_EQ(Math_TruncInt64Saturated(-2.9), -2);
  EXPECT_EQ(Math_IntDiv(7.9, 2.1), 3);
  EXPECT_EQ(Math_IntDiv(-7.9, 2.1), -3);
  EXPECT_EQ(Math_IntDiv(5, 0.5), 0);  // the divisor truncates to 0
  EXPECT_EQ(Math_FMod(7, 3), 1);
  EXPECT_EQ(Math_Frac32(-2.5f), -0.5f);
  EXPECT_EQ(Math_ChooseIndex(0), 0);
}

}  // namespace
