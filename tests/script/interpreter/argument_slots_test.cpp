// What every argument slot reads inside and after nested script calls with different argument
// counts, on both engines: a call sees its own values and cleared slots above them, whatever
// its caller had written there (also above the caller's own count); a return gives the caller
// back exactly what it had, strings and arrays included.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "engine_test_host.h"
#include "script/arguments.h"
#include "support/test_names.h"

namespace {

using Scripts = std::vector<std::pair<std::string, std::string>>;

// Prints the count and all sixteen slots of the running code.
std::string Dump() {
  // Two prints: one call takes at most sixteen values.
  std::string text = "out(argument_count";
  for (int i = 0; i < 8; ++i) text += ", argument" + std::to_string(i);
  text += "); out(argument8";
  for (int i = 9; i < 16; ++i) text += ", argument" + std::to_string(i);
  return text + ");";
}

struct SlotCase {
  const char* name;
  Scripts scripts;
  std::string program;
  std::string output;
};

std::vector<SlotCase> Cases() {
  const std::string d = Dump();
  return {
      {"MainSlotsHiddenFromCallAndBack",
       {{"show", d}},
       "argument2 = 5; argument9 = 'q'; show(1); " + d,
       "1 1 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 "
       "0 0 0 5 0 0 0 0 0 0 q 0 0 0 0 0 0"},
      {"NestedCountsDownAndUp",
       {{"a", "argument10 = 4; " + d + " b(7); " + d},
        {"b", d + " c(); " + d + " e(1, 2, 3, 4, 5, 6); " + d},
        {"c", d + " argument12 = 'z'; argument0 = 3; " + d},
        {"e", d + " argument5 = 'y'; argument15 = 1; " + d}},
       "a(1, 2, 3); " + d,
       // a: three values and slot 10
       "3 1 2 3 0 0 0 0 0 0 0 4 0 0 0 0 0 "
       // b: one value
       "1 7 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 "
       // c: nothing, then its own writes
       "0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 "
       "0 3 0 0 0 0 0 0 0 0 0 0 0 z 0 0 0 "
       // b again, untouched
       "1 7 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 "
       // e: six values, then its writes
       "6 1 2 3 4 5 6 0 0 0 0 0 0 0 0 0 0 "
       "6 1 2 3 4 5 y 0 0 0 0 0 0 0 0 0 1 "
       // b, then a, then the main code
       "1 7 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 "
       "3 1 2 3 0 0 0 0 0 0 0 4 0 0 0 0 0 "
       "0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0"},
      {"ArraysInSlotsComeBack",
       {{"outer", "argument3[2] = 8; argument0[1] = 'w'; inner(1, 2, 3, 'x', 5); "
                  "out(argument3[2], argument3[0], argument0[1], argument0, argument_count)"},
        {"inner", "argument3[1] = 6; out(argument3, argument3[1], argument4); argument14[0] = 1"}},
       "outer(9); " + d,
       // the string in slot 3 becomes an array; the real in slot 0 gives way to one
       "{ 0,6 } 6 5 8 0 w { 0,w } 1 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0"},
      {"RecursionWithGrowingCounts",
       {{"r", "if argument0 <= 0 { " + d + " return 0 } argument[argument0 + 3] = argument0; "
              "switch argument0 { case 3: r(2, 'a', 'b', 'c', 'd'); break; "
              "case 2: r(1, 'e'); break; default: r(0, 1, 2, 3, 4, 5, 6, 7, 8) } " + d}},
       "r(3, 9, 9); out(argument_count)",
       "9 0 1 2 3 4 5 6 7 8 0 0 0 0 0 0 0 "
       "2 1 e 0 0 1 0 0 0 0 0 0 0 0 0 0 0 "
       "5 2 a b c d 2 0 0 0 0 0 0 0 0 0 0 "
       "3 3 9 9 0 0 0 3 0 0 0 0 0 0 0 0 0 0"},
  };
}

// The main code's own writes stay in the slots after a run (it has no caller to restore):
// every test starts from cleared slots.
class SlotTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    for (RValue& slot : g_Arguments) {
      RValue_Free(&slot);
      slot = RValue{};
    }
    g_ArgumentCount = 0;
  }
};

class ArgumentSlots : public SlotTest, public ::testing::WithParamInterface<SlotCase> {};

TEST_P(ArgumentSlots, SameOnBothEngines) {
  EXPECT_EQ(RunBoth(GetParam().program, GetParam().scripts), GetParam().output);
}

INSTANTIATE_TEST_SUITE_P(Calls, ArgumentSlots, ::testing::ValuesIn(Cases()),
                         testnames::RowName<SlotCase>);

// A run that stops on an error deep inside calls leaves the slots of the code that started
// it as they were.
TEST_F(SlotTest, ErrorInsideCallsLeavesOuterSlots) {
  const char* kAfter = "out(argument_count, argument4, argument7, argument9, argument0)";
  const Scripts scripts = {{"deep", "argument7 = 'k'; deeper(1, 2)"},
                           {"deeper", "argument9 = 3; s = 'x'; a = -s"}};
  // The host catches the machine's errors: they end only the run.
  EXPECT_EQ(Run("argument4 = 2; deep(5, 6, 7)", true, scripts).rfind("run error", 0), 0u);
  EXPECT_EQ(Run(kAfter, true), "0 2 0 0 0");

  EXPECT_EQ(Run("argument4 = 3; deep(5, 6, 7)", false, scripts).rfind("run error", 0), 0u);
  EXPECT_EQ(Run(kAfter, false), "0 3 0 0 0");
}

}  // namespace
