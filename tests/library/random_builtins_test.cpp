// The random family after fixed seeds. The expected values come from an independent
// implementation of the generator, this python3 script (WELL512a with the linear-congruential
// seed fill; the integer draws as the family defines them):
//
//   M = 0xFFFFFFFF
//   class W:
//       def __init__(s, seed):
//           v = seed & M; s.st = []
//           for _ in range(16):
//               v = ((v * 214013 + 2531011) & M) >> 16 & 0x7fff
//               s.st.append(v)
//           s.i = 0
//       def next(s):
//           st = s.st; i = s.i
//           a = st[i]; c = st[(i + 13) & 15]
//           b = (a ^ c ^ (a << 16) ^ (c << 15)) & M
//           c = st[(i + 9) & 15]; c ^= c >> 11
//           a = st[i] = (b ^ c) & M
//           d = (a ^ ((a << 5) & 0xDA442D24)) & M
//           i = (i + 15) & 15
//           st[i] = (st[i] ^ b ^ d ^ (st[i] << 2) ^ (b << 18) ^ (c << 28)) & M
//           s.i = i
//           return st[i]
//   def draw63(w):
//       d1 = w.next(); d2 = w.next()
//       return ((d2 & 0x7fffffff) << 32) | d1
//   def irandom(w, x):
//       m = int(x + 1) if x >= 0 else int(x - 1)
//       s = -1 if m < 0 else 1
//       return s * (draw63(w) % (s * m))
//   def irandom_range(w, a, b):
//       lo, hi = (a, b) if b > a else (b, a)
//       return int(lo) + draw63(w) % int(hi - lo + 1)
//   w = W(12345); print([w.next() for _ in range(40)])
//   w = W(12345); print([irandom(w, 9) for _ in range(5)])
//   w = W(7); print([irandom_range(w, -3, 3) for _ in range(6)])
//   w = W(7); print([irandom(w, -1e10) for _ in range(2)])
//   w = W(12345); print([repr(w.next() * 2.0**-32 * 10) for _ in range(3)])
#include <cmath>

#include "library_test_util.h"
#include "base/random.h"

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

// Forty draws run the state index round the sixteen words twice and a half.
TEST_F(LibraryTest, RawDrawsAfterAFixedSeed) {
  const uint32_t expected[40] = {
      3527472578u, 1874148488u, 3885052726u, 1091570812u, 4129870459u, 3228062243u,
      1802299158u, 3138703388u, 3318310400u, 1978580263u, 379165619u,  3778937391u,
      1227189280u, 2140945798u, 3965259095u, 1270335440u, 1482729177u, 2346725422u,
      2410562144u, 2169446748u, 494907079u,  1721569899u, 4096456438u, 877609036u,
      1704382819u, 1422447689u, 2444937466u, 1393717655u, 3135272101u, 534275640u,
      2963244938u, 41971793u,   3874202027u, 354514681u,  1589023494u, 1520110906u,
      2371816539u, 246721510u,  442739935u,  2281824875u};
  Num("random_set_seed", {R(12345)});
  for (int i = 0; i < 40; ++i) EXPECT_EQ(Random_Next(), expected[i]) << "draw " << i;
  Num("random_set_seed", {R(7)});
  const double ranged[6] = {-3, -2, -3, 3, 0, 3};
  for (double e : ranged) EXPECT_EQ(Num("irandom_range", {R(-3), R(3)}), e);
  Num("random_set_seed", {R(7)});
  EXPECT_EQ(Num("irandom", {R(-1e10)}), -4321048000.0);  // wider than 32 bits
  EXPECT_EQ(Num("irandom", {R(-1e10)}), -8376413867.0);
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
