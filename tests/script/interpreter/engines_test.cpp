// The same programs on the virtual machine and on the tree interpreter give the same output.
#include <gtest/gtest.h>

#include "engine_test_host.h"
#include "support/test_names.h"

namespace {

struct ProgramCase {
  const char* program;
  // Everything the program prints, with values of separate out calls joined by a space just like
  // values of one call: out(2) then out(3) gives "2 3".
  const char* output;
};

// Some rows turn on fine rules. -7 div 2 truncates toward zero to -3, and 7 mod -2 is 1 because
// the remainder takes the sign of the left side. "repeat 2.5" runs its body twice. A default in
// the middle of a switch falls into the case after it, so 7 prints "9 2". A continue inside a
// switch acts on the loop around it: with i = 2 nothing is printed, which leaves "1 3 4". In the
// row that builds u, 'a' adds "a", then 'bc' adds "+" and falls through to add "bc", giving
// "a+bc".
const ProgramCase kPrograms[] = {
    // Arithmetic, strings and comparisons.
    {"out(1 + 2 * 3, 7 div 2, -7 div 2, 7 mod -2, 2.5 * 2, 10 / 4)", "7 3 -3 1 5 2.50"},
    {"a = 'ab'; out(a + 'cd', a == 'ab', a < 'b', 3 * a)", "abcd 1 1 ababab"},
    {"a = 5; b = 2; out(a div b, a mod b, a / b, a | b, a & b, a ^ b, a << b, a >> 1, ~a)",
     "2 1 2.50 7 0 7 20 2 -6"},
    {"a = 0.75; out(a && 1, a || 0, 0 ^^ 1, !a, -a, a == 0.75, a != 0.75)", "1 1 1 0 -0.75 1 0"},
    // Bitwise not of a truth value complements 0 or 1 (not a logical not); minus negates it.
    {"b = 1; out(~(b && 1), ~(b > 5), ~b)", "-2 -1 -2"},
    {"b = 1; out(-(b > 0), -(b < 0), +(b > 0), (b > 0) + (b > 0), (b > 0) == (b < 5))",
     "-1 0 1 2 1"},
    {"a = 1; a += a > 0; b = 5; b &= (b > 0); out(a, b)", "2 1"},
    {"a = 2; a *= 'ab'; s = 'x'; s += 'y'; out(a, s, s == 'xy', s > 'xa')", "abab xy 1 1"},
    {"a = 10; b = 3; out(a mod b, -a mod b, a mod -b, 5.5 mod b, a div b)", "1 -1 1 2.50 3"},
    {"a = 10000000000; b = a + 1; out(b - a, -a / 2)", "1 -5000000000.00"},
    // Assignments.
    {"a = 1; a += 2; a *= 3; a -= 1; a /= 2; out(a); b = 6; b |= 1; b &= 5; b ^= 4; out(b)",
     "4 1"},
    // Control flow.
    {"if 0.5 out(1) else out(2); if 0.6 out(3) else out(4)", "2 3"},
    {"a = 0; if a ;; else out(5); if !a ; else out(6)", "5"},
    {"i = 0; while i < 3 { i += 1; out(i) }", "1 2 3"},
    {"i = 0; do { i += 1; if i == 2 continue; out(i) } until i >= 4", "1 3 4"},
    {"for (i = 0; i < 5; i += 1) { if i == 1 continue; if i == 3 break; out(i) }", "0 2"},
    {"n = 0; repeat 4 { n += 1; if n == 2 continue; out(n) }", "1 3 4"},
    {"repeat 0 out(1); repeat -2 out(2); repeat 2.5 out(3)", "3 3"},
    {"repeat 3 { out(1); break }", "1"},
    {"n = 0; repeat 3 { repeat 2 { n += 1; if n mod 2 continue; } } out(n)", "6"},
    {"i = 0; do { i += 1; if i < 3 continue; break } until false; out(i)", "3"},
    {"n = 0; while true { n += 1; switch n { case 5: out(n); exit } }", "5"},
    {"switch 2 { case 1: out(1); case 2: out(2); case 3: out(3); break; default: out(9) }",
     "2 3"},
    {"switch 7 { case 1: out(1); default: out(9); case 2: out(2) }", "9 2"},
    {"switch 'b' { case 'a': out(1); break; case 'b': out(2); break }", "2"},
    {"switch 1 { case 1: }; out(5)", "5"},
    {"a = 3; switch (a) { case 3: switch (a + 1) { case 4: out(4); break } out(5) }", "4 5"},
    {"a = 1.5; switch a { case 1.5: out(1); break; case 1: out(2) }", "1"},
    {"i = 0; while i < 4 { i += 1; switch i { case 2: continue; default: out(i) } }", "1 3 4"},
    {"i = 0; repeat 3 { i += 1; switch i { case 2: continue } out(i) }", "1 3"},
    {"exit; out(1)", ""},
    // Variables: locals, globals, arrays.
    {"var a; a = 3; out(a); globalvar g; g = 4; out(g, global.g)", "3 4 4"},
    // Unscoped stores: a name declared global goes to the global, any other to self.
    {"globalvar gq; gq = 1; hq = 2; for (i = 0; i < 3; i += 1) { gq += i; hq = hq * 2 } "
     "out(gq, global.gq, hq, self.hq)",
     "4 4 16 16"},
    {"sq = 'a'; sq = sq + 'b'; out(sq); sq = 3; sq = 'c'; out(sq, self.sq)", "ab c c"},
    {"var i; out(i); i += 2; out(i)", "0 2"},
    {"a[2] = 5; a[0] = 1; out(a[2], a[0], a[1]); b[1, 2] = 7; out(b[1, 2])", "5 1 0 7"},
    {"var t, u, k; t[0] = 'a'; t[1] = 'bc'; t[2] = 3; u = ''; "
     "for (k = 0; k < 2; k += 1) { switch t[k] { case 'bc': u += '+'; case 'a': u += t[k]; } } "
     "out(u, t[2], t[1] == 'bc')",
     "a+bc 3 1"},
    {"self.a = 1; other.a = 2; out(a, other.a, (100002).a)", "1 2 2"},
    // with over self, other, an instance, an object's instances and noone.
    {"with (other) out(id(), other_id())", "100002 100001"},
    {"with (100003) out(id())", "100003"},
    {"with (0) out(id())", "100003 100002 100001"},
    {"with (noone) out(1); out(2)", "2"},
    {"with (0) { out(id()); break }; out(id())", "100003 100001"},
    {"with (0) { if id() == 100002 continue; out(id()) }", "100003 100001"},
    {"with (0) a = id(); out(a, other.a, (100003).a)", "100001 100002 100003"},
};

class Engines : public EngineTest, public ::testing::WithParamInterface<ProgramCase> {};

// RunBoth only proves that the engines agree, so the literal is needed to catch a wrong output
// they share. It is compared with the text of the virtual machine, which is the one RunBoth
// returns.
TEST_P(Engines, SameOutput) { EXPECT_EQ(RunBoth(GetParam().program), GetParam().output); }

// Tests are named after the program and not the output, because several rows share an output such
// as "5" and googletest needs distinct names.
INSTANTIATE_TEST_SUITE_P(Interpreter, Engines, ::testing::ValuesIn(kPrograms),
                         testnames::ForRows(kPrograms, &ProgramCase::program));

using Scripts = std::vector<std::pair<std::string, std::string>>;

TEST_F(EngineTest, ScriptCallsAndReturns) {
  const Scripts scripts = {
      {"add", "return argument0 + argument1"},
      {"fib", "if argument0 < 2 return argument0; return fib(argument0 - 1) + fib(argument0 - 2)"},
      {"early", "repeat 3 { with (other) { switch 1 { case 1: return id() } } } return -1"},
      {"quit", "repeat 2 { exit } return 5"},
      {"count", "return argument_count"},
  };
  // In early, id() is evaluated inside the with, so it gives 100002, and the return leaves the
  // with, the switch and the repeat at once; the -1 behind them is not reached. In quit, exit ends
  // the whole script and not just the repeat, so the call gives 0 instead of 5. count sees the
  // three values passed to it.
  EXPECT_EQ(RunBoth("out(add(2, 3), fib(10), early(), quit(), count(1, 2, 3))", scripts),
            "5 55 100002 0 3");
}

TEST_F(EngineTest, ReturnInsideConstructsLeavesThemClean) {
  // A script that returns from inside a repeat, a switch and a with, called in a loop: the
  // caller's self, other and loop state are intact afterwards.
  const Scripts scripts = {
      {"deep", "repeat 5 { switch argument0 { case 1: with (100003) return id() } } return 0"},
  };
  // Each of the three calls returns 100003 from inside the with. The loop variable i is unscoped
  // and so belongs to self: a with left open by the return would make the loop read i from another
  // instance. The last two values check the same thing directly, as id() would then print 100003
  // instead of 100001.
  EXPECT_EQ(RunBoth("for (i = 0; i < 3; i += 1) out(deep(1)); out(id(), other_id())", scripts),
            "100003 100003 100003 100001 100002");
}

}  // namespace
