// The conversions of reals to 32-bit integers: nearest with halves to even, or toward zero, and
// INT32_MIN for NaN and for results outside the 32-bit range, at every edge of that range.
#include "base/number.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
constexpr int32_t kMax = std::numeric_limits<int32_t>::max();

TEST(Number, RealsToInt32RoundAndTruncateWithTheOutOfRangeResult) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    double value;
    int32_t nearest;
    int32_t truncated;
  } cases[] = {
      {0.0, 0, 0},
      {-0.0, 0, 0},
      {7.0, 7, 7},
      {-7.0, -7, -7},
      {0.5, 0, 0},
      {1.5, 2, 1},
      {2.5, 2, 2},
      {-0.5, 0, 0},
      {-1.5, -2, -1},
      {-2.5, -2, -2},
      {2.4999999999999996, 2, 2},
      {-3.7, -4, -3},
      {1e-300, 0, 0},
      {2147483647.0, kMax, kMax},
      {2147483647.4, kMax, kMax},
      {2147483647.5, kMin, kMax},  // rounds to 2^31: out of range
      {2147483648.0, kMin, kMin},
      {-2147483648.0, kMin, kMin},
      {-2147483648.4, kMin, kMin},
      {-2147483648.5, kMin, kMin},  // rounds to -2^31 (even), still in range
      {-2147483648.9, kMin, kMin},
      {-2147483649.0, kMin, kMin},
      {-2147483647.5, kMin, -2147483647},
      {1e300, kMin, kMin},
      {-1e300, kMin, kMin},
      {inf, kMin, kMin},
      {-inf, kMin, kMin},
      {nan, kMin, kMin},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Real_RoundToInt32(c.value), c.nearest) << c.value;
    EXPECT_EQ(Real_ToInt32(c.value), c.truncated) << c.value;
  }
}

// Every value a quarter apart over a wide stretch gives what the library's rounding gives.
TEST(Number, RoundingMatchesTheLibraryOverASweep) {
  for (double d = -5000.0; d <= 5000.0; d += 0.25) {
    ASSERT_EQ(Real_RoundToInt32(d), static_cast<int32_t>(std::nearbyint(d))) << d;
    ASSERT_EQ(Real_ToInt32(d), static_cast<int32_t>(std::trunc(d))) << d;
  }
}

}  // namespace
