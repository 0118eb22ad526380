// The random family after fixed seeds. Expected draws were computed with an independent
// implementation of the generator (WELL512a with the linear-congruential seed fill).
#include <cmath>

#include "library_test_util.h"
#include "platform/random.h"

using namespace libtest;

namespace {

TEST_F(LibraryTest, SequencesAfterAFixedSeed) {
  Num("random_set_seed", {R(12345)});
  EXPECT_EQ(Random_Next(), 3527472578u);
  EXPECT_EQ(Random_Next(), 1874148488u);

  struct Case {
    const char* name;
    std::vector<double> args;
    std::vector<double> expected;
  } cases[] = {
      {"irandom", {9}, {6, 8, 9, 8, 8}},
      {"irandom", {-5}, {-4, -2, -1}},
      {"irandom", {9.99}, {6, 8, 9, 8, 8}},  // truncated: same as irandom(9)
      {"irandom_range", {5, 2}, {4, 4, 5, 4}},
      {"irandom_range", {2, 5}, {4, 4, 5, 4}},
      {"random", {10}, {8.213037108071148, 4.363591987639666, 9.045593268238008}},
      {"random_range", {5, 3}, {4.64260742161423, 3.872718397527933}},
  };
  for (const Case& c : cases) {
    Num("random_set_seed", {R(12345)});
    for (size_t i = 0; i < c.expected.size(); ++i) {
      std::vector<RValue> args;
      for (double a : c.args) args.push_back(R(a));
      EXPECT_EQ(Num(c.name, args), c.expected[i]) << c.name << " draw " << i;
    }
  }
}

TEST_F(LibraryTest, SeedIsTheLow32BitsAndReadsBackUnsigned) {
  EXPECT_EQ(Num("random_set_seed", {R(-1)}), 0);
  EXPECT_EQ(Num("random_get_seed", {}), 4294967295.0);
  EXPECT_EQ(Random_Next(), 589101529u);
  Num("random_set_seed", {R(4294967296.0 + 7)});
  EXPECT_EQ(Num("random_get_seed", {}), 7);
}

TEST_F(LibraryTest, ChooseCopiesWithKind) {
  EXPECT_EQ(Num("choose", {}), 0);
  Num("random_set_seed", {R(12345)});
  // Draws mod 3 give 2, 2, 1.
  EXPECT_EQ(Str("choose", {R(1), T("a"), T("b")}), "b");
  EXPECT_EQ(Str("choose", {R(1), T("a"), T("b")}), "b");
  EXPECT_EQ(Str("choose", {R(1), T("a"), T("b")}), "a");
  for (int i = 0; i < 50; ++i) {
    RValue& r = Call("choose", {T("a"), R(2)});
    if (RValue_GetKind(&r) == VALUE_STRING)
      EXPECT_STREQ(r.str, "a");
    else
      EXPECT_EQ(r.val, 2);
  }
}

TEST_F(LibraryTest, IRandomEdgesSaturate) {
  Num("random_set_seed", {R(99)});
  for (int i = 0; i < 200; ++i) {
    EXPECT_EQ(Num("irandom", {R(0)}), 0);
    double one = Num("irandom", {R(1)});
    EXPECT_TRUE(one == 0 || one == 1);
    double r = Num("irandom_range", {R(5), R(2)});
    EXPECT_TRUE(r >= 2 && r <= 5 && r == std::floor(r)) << r;
    double f = Num("random", {R(-3)});
    EXPECT_TRUE(f <= 0 && f > -3) << f;
  }
  // NaN and huge arguments give defined values instead of an overflowing product.
  EXPECT_EQ(Num("irandom", {R(NAN)}), 0);
  EXPECT_EQ(Num("irandom_range", {R(NAN), R(NAN)}), 0);
  double huge = Num("irandom", {R(1e300)});
  EXPECT_TRUE(huge >= 0 && huge < 9.3e18) << huge;
  double low = Num("irandom", {R(-1e300)});
  EXPECT_TRUE(low <= 0 && low > -9.3e18) << low;
  double span = Num("irandom_range", {R(-1e300), R(1e300)});
  EXPECT_FALSE(std::isnan(span));
}

TEST_F(LibraryTest, RandomizeSeedsFromTheClock) {
  double seed = Num("randomize", {});
  EXPECT_EQ(static_cast<uint32_t>(static_cast<int32_t>(seed)), Random_GetSeed());
}

}  // namespace
