// The argument readers, kind checks and result writers that every family of built-ins shares.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "script/builtin_args.h"
#include "support/captured_messages.h"
#include "support/test_values.h"

namespace {

using namespace builtin_args;
using testvalues::BorrowedText;

RValue R(double d) { return testvalues::Real(d); }

RValue Marked(double d, uint32_t mark) {
  RValue v = R(d);
  v.kind |= mark;
  return v;
}

class BuiltinArgs : public ::testing::Test {
 protected:
  void SetUp() override { testvalues::StartCapture(Builtin_SetErrorSink); }
  void TearDown() override { testvalues::StopCapture(Builtin_SetErrorSink); }
  std::vector<std::string>& Reports() { return testvalues::CapturedReports(); }
};

// A real (marked or not) gives its number; a string, an array and a missing argument give 0.
TEST_F(BuiltinArgs, ArgumentsReadAsRealsWhateverTheirKind) {
  RValue array{};
  array.kind = VALUE_ARRAY;
  array.ptr = &array;  // any pointer: its bits must never be read as a number
  RValue args[] = {R(2.5), Marked(3.5, KIND_LIST_MARK), BorrowedText("7"), array, R(-2.7)};
  const int argc = 5;
  struct Case {
    int index;
    double real;
    int32_t nearest, trunc;
    bool flag;
  } cases[] = {
      {0, 2.5, 2, 2, true},     // halves to even
      {1, 3.5, 4, 3, true},     // a list index is still a real
      {2, 0, 0, 0, false},      // a string holds no number
      {3, 0, 0, 0, false},      // nor does an array
      {4, -2.7, -3, -2, false},
      {5, 0, 0, 0, false},      // not passed
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Real(argc, args, c.index), c.real) << c.index;
    EXPECT_EQ(Nearest(argc, args, c.index), c.nearest) << c.index;
    EXPECT_EQ(Trunc(argc, args, c.index), c.trunc) << c.index;
    EXPECT_EQ(Bool(argc, args, c.index), c.flag) << c.index;
  }
  EXPECT_EQ(Real(1, nullptr, 0), 0);
}

TEST_F(BuiltinArgs, RoundingEdges) {
  RValue args[] = {R(2.50000001), R(0.5), R(0.49999), R(3e9), R(std::numeric_limits<double>::quiet_NaN())};
  EXPECT_EQ(Nearest(5, args, 0), 3);
  EXPECT_EQ(Nearest32(5, args, 0), 2);  // narrowed to the float 2.5 first, then halves to even
  EXPECT_TRUE(Bool(5, args, 1));
  EXPECT_FALSE(Bool(5, args, 2));
  EXPECT_EQ(Nearest(5, args, 3), std::numeric_limits<int32_t>::min());
  EXPECT_EQ(Trunc(5, args, 4), std::numeric_limits<int32_t>::min());
  // Whole numbers, halves to even and the ends of the 32-bit range.
  constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
  struct Case {
    double value;
    int32_t nearest;
  } cases[] = {{7, 7},
               {-7, -7},
               {-0.0, 0},
               {2.5, 2},
               {3.5, 4},
               {-2.5, -2},
               {-0.5, 0},
               {1.0000001, 1},
               {2147483647, 2147483647},
               {2147483647.4, 2147483647},
               {2147483647.5, kMin},
               {-2147483648.0, kMin},
               {-2147483648.5, kMin},
               {-2147483648.6, kMin},
               {std::numeric_limits<double>::infinity(), kMin},
               {-std::numeric_limits<double>::infinity(), kMin}};
  for (const Case& c : cases) {
    RValue v = R(c.value);
    EXPECT_EQ(Nearest(1, &v, 0), c.nearest) << c.value;
  }
}

TEST_F(BuiltinArgs, TextsOfArguments) {
  RValue noText{};
  noText.kind = VALUE_STRING;
  RValue args[] = {BorrowedText("abc"), R(1), noText};
  EXPECT_STREQ(TextArg(3, args, 0), "abc");
  EXPECT_EQ(TextArg(3, args, 1), nullptr);
  EXPECT_STREQ(TextArg(3, args, 2), "");
  EXPECT_EQ(TextArg(1, args, 2), nullptr);  // not passed
  EXPECT_STREQ(Text(args[1]), "");
}

// CheckArgs compares the low 24 bits (a marked real passes as a number); CheckArgTypes compares
// the whole kind word. Both check the count first and report the first fault only.
TEST_F(BuiltinArgs, KindChecksReportCountThenFirstWrongKind) {
  RValue good[] = {R(1), BorrowedText("a"), R(0)};
  RValue marked[] = {Marked(2, KIND_LIST_MARK), BorrowedText("a"), R(0)};
  RValue swapped[] = {BorrowedText("a"), R(1), BorrowedText("b")};
  // kinds: the letters of CheckArgs, or null for CheckArgTypes of (real, string).
  struct Case {
    const char* kinds;
    int argc;
    RValue* args;
    bool ok;
    const char* report;
  } cases[] = {
      {"NT*", 3, good, true, nullptr},
      {"NT*", 3, marked, true, nullptr},
      {"NT*", 2, good, false, "Illegal argument count"},
      {"NT*", 3, swapped, false, "Illegal argument type"},
      {nullptr, 2, good, true, nullptr},
      {nullptr, 1, good, false, "Illegal argument count"},
      {nullptr, 2, swapped, false, "Illegal argument type"},
      {nullptr, 2, marked, false, "Illegal argument type"},  // a marked real is not a plain real
  };
  const uint32_t types[2] = {VALUE_REAL, VALUE_STRING};
  for (const Case& c : cases) {
    Reports().clear();
    const std::string what = std::string(c.kinds ? c.kinds : "types") + " argc " + std::to_string(c.argc);
    bool ok = c.kinds != nullptr ? CheckArgs(c.argc, c.args, c.kinds) : CheckArgTypes(c.argc, c.args, 2, types);
    EXPECT_EQ(ok, c.ok) << what;
    if (c.report == nullptr) {
      EXPECT_TRUE(Reports().empty()) << what;
    } else {
      ASSERT_EQ(Reports().size(), 1u) << what;  // one report, for the first fault only
      EXPECT_EQ(Reports()[0], c.report) << what;
    }
  }
}

// Writers replace what the result held; a string may be made from the result's own text.
TEST_F(BuiltinArgs, ResultsReplaceWhatTheyHeld) {
  RValue r = testvalues::OwnedText("hello");
  SetString(r, r.str + 1, 3);
  ASSERT_EQ(RValue_GetKind(&r), VALUE_STRING);
  EXPECT_STREQ(r.str, "ell");
  SetReal(r, 4.5);
  EXPECT_EQ(r.kind, static_cast<uint32_t>(VALUE_REAL));
  EXPECT_EQ(r.val, 4.5);
  SetString(r, nullptr);
  EXPECT_STREQ(r.str, "");
  SetOwnedString(r, nullptr);
  EXPECT_EQ(RValue_GetKind(&r), VALUE_STRING);
  EXPECT_EQ(r.str, nullptr);
  RValue_Free(&r);
}

}  // namespace
