// Element reads and writes of local arrays fused with their index: the scope, the index (a
// simple variable, a constant, or any expression's result), its conversion and range check and
// the element in one entry. Each program runs through the decoded form and through the general
// handlers alone; both must give the same value, error and branch count. The programs fill and
// read arrays in loops, so the first pass grows an array and later ones write in place.
#include <gtest/gtest.h>

#include "support/fused_forms_check.h"

namespace {

using fused_forms::Case;

class VMFusedElements : public fused_forms::VMFusedForms {};

TEST_P(VMFusedElements, SameOutcomeAsTheGeneralHandlers) { CheckSameOutcome(GetParam()); }

// One step of a counting loop: var += 1, then back to `label` while var < limit.
#define STEP(var, limit, label)                                                         \
  "push.v " var "\npush.e 1\nadd.i.v\npop.v.v " var "\npush.v " var "\npush.e " limit \
  "\nslt.i.v\nbt " label "\n"
// A local array's scope and an index from a variable, converted and checked.
#define INDEX(var) "push.e -7\npush.v " var "\nconv.v.i\nbreak -1\n"

// Local ids: 100001 i, 100002 r, 100003 s, 100004 j, 100010 a, 100011 b, 100012 c, 100013 k,
// 100014 k2, 100015 c2, 100016 an array never set.
const Case kCases[] = {
    // a[i] = i + r for two passes (grown, then overwritten in place), then the sum of a[i].
    {"FilledInALoopThenSummed", R"(
        push.e 0
        pop.v.i -7:100002
      pass:
        push.e 0
        pop.v.i -7:100001
      fill:
        push.v -7:100001
        push.v -7:100002
        add.v.v
        )" INDEX("-7:100001") R"(
        pop.v.v stack:100010[]
        )" STEP("-7:100001", "10", "fill")
        STEP("-7:100002", "2", "pass") R"(
        push.e 0
        pop.v.i -7:100003
        push.e 0
        pop.v.i -7:100001
      sum:
        push.v -7:100003
        )" INDEX("-7:100001") R"(
        push.v stack:100010[]
        add.v.v
        pop.v.v -7:100003
        )" STEP("-7:100001", "10", "sum") R"(
        push.v -7:100003)", 55, false},
    // Constant indices, checked: a[2] = 5 grows the row (a[0] and a[1] read as 0), a[0] = 7.
    {"ConstantIndices", R"(
        push.e 5
        conv.i.v
        push.e -7
        push.e 2
        break -1
        pop.v.v stack:100010[]
        push.e 7
        conv.i.v
        push.e -7
        push.i 0
        break -1
        pop.v.v stack:100010[]
        push.e -7
        push.e 2
        break -1
        push.v stack:100010[]
        push.e -7
        push.e 0
        break -1
        push.v stack:100010[]
        add.v.v
        push.e -7
        push.e 1
        break -1
        push.v stack:100010[]
        add.v.v)", 12, false},
    // a[i mod 3] = i for i < 6, then a[(i + 1) mod 3] summed for i < 3: an expression's
    // result as the index.
    {"ExpressionIndices", R"(
        push.e 0
        pop.v.i -7:100001
      fill:
        push.v -7:100001
        push.e -7
        push.v -7:100001
        push.e 3
        mod.i.v
        conv.v.i
        break -1
        pop.v.v stack:100010[]
        )" STEP("-7:100001", "6", "fill") R"(
        push.e 0
        pop.v.i -7:100003
        push.e 0
        pop.v.i -7:100001
      sum:
        push.v -7:100003
        push.e -7
        push.v -7:100001
        push.e 1
        add.i.v
        push.e 3
        mod.i.v
        conv.v.i
        break -1
        push.v stack:100010[]
        add.v.v
        pop.v.v -7:100003
        )" STEP("-7:100001", "3", "sum") R"(
        push.v -7:100003)", 12, false},
    // The index variable holds a fraction: truncated as the conversion truncates.
    {"FractionalIndex", R"(
        push.e 4
        conv.i.v
        push.e -7
        push.e 2
        break -1
        pop.v.v stack:100010[]
        push.d 2.75
        pop.v.d -7:100001
        )" INDEX("-7:100001") R"(
        push.v stack:100010[])", 4, false},
    // An element of a local that was never set reads as 0 (the general body's rule).
    {"ElementOfAMissingLocal", R"(
        push.e 3
        pop.v.i -7:100001
        )" INDEX("-7:100001") R"(
        push.v stack:100011[])", 0, false},
    {"ElementPastTheEndOfTheRow", R"(
        push.e 1
        conv.i.v
        push.e -7
        push.e 0
        break -1
        pop.v.v stack:100010[]
        push.e 5
        pop.v.i -7:100001
        )" INDEX("-7:100001") R"(
        push.v stack:100010[])", 0, true},
    {"NegativeVariableIndexWritten", R"(
        push.e -1
        pop.v.i -7:100001
        push.e 1
        conv.i.v
        )" INDEX("-7:100001") R"(
        pop.v.v stack:100010[])", 0, true},
    {"NegativeExpressionIndexRead", R"(
        push.e 1
        conv.i.v
        push.e -7
        push.e 0
        break -1
        pop.v.v stack:100010[]
        push.e 1
        pop.v.i -7:100001
        push.e -7
        push.v -7:100001
        push.e 3
        sub.i.v
        conv.v.i
        break -1
        push.v stack:100010[])", 0, true},
    {"ExpressionIndexPastTheLimit", R"(
        push.i 31999
        pop.v.i -7:100001
        push.e 1
        conv.i.v
        push.e -7
        push.v -7:100001
        push.e 1
        add.i.v
        conv.v.i
        break -1
        pop.v.v stack:100010[])", 0, true},
    // a[i, j] = i * 10 + j for i < 3, j < 4 (variables), then a[2, 3] (constants) and the sum
    // of a[1, j].
    {"TwoDimensional", R"(
        push.e 0
        pop.v.i -7:100001
      rows:
        push.e 0
        pop.v.i -7:100004
      columns:
        push.v -7:100001
        push.e 10
        mul.i.v
        push.v -7:100004
        add.v.v
        )" INDEX("-7:100001") R"(
        push.i 32000
        mul.i.i
        push.v -7:100004
        conv.v.i
        break -1
        add.i.i
        pop.v.v stack:100010[]
        )" STEP("-7:100004", "4", "columns")
        STEP("-7:100001", "3", "rows") R"(
        push.e -7
        push.e 2
        break -1
        push.i 32000
        mul.i.i
        push.e 3
        break -1
        add.i.i
        push.v stack:100010[]
        pop.v.v -7:100003
        push.e 0
        pop.v.i -7:100004
      sum:
        push.v -7:100003
        push.e -7
        push.e 1
        break -1
        push.i 32000
        mul.i.i
        push.v -7:100004
        conv.v.i
        break -1
        add.i.i
        push.v stack:100010[]
        add.v.v
        pop.v.v -7:100003
        )" STEP("-7:100004", "4", "sum") R"(
        push.v -7:100003)", 23 + 46, false},
    {"TwoDimensionalMissingRow", R"(
        push.e 1
        conv.i.v
        push.e -7
        push.e 0
        break -1
        pop.v.v stack:100010[]
        push.e 5
        pop.v.i -7:100001
        )" INDEX("-7:100001") R"(
        push.i 32000
        mul.i.i
        push.e 0
        break -1
        add.i.i
        push.v stack:100010[])", 0, true},
    // Another row stride: row * 10 + column, the element found by its flat index (34: row 0).
    {"OtherStride", R"(
        push.e 3
        pop.v.i -7:100001
        push.e 4
        pop.v.i -7:100004
        push.e 9
        conv.i.v
        )" INDEX("-7:100001") R"(
        push.i 10
        mul.i.i
        push.v -7:100004
        conv.v.i
        break -1
        add.i.i
        pop.v.v stack:100010[]
        push.e -7
        push.i 34
        break -1
        push.v stack:100010[])", 9, false},
    // A stride whose product leaves the int range: the plain instructions decide.
    {"StrideOverflow", R"(
        push.e 2
        pop.v.i -7:100001
        push.e 9
        conv.i.v
        )" INDEX("-7:100001") R"(
        push.i 1500000000
        mul.i.i
        push.e 0
        break -1
        add.i.i
        pop.v.v stack:100010[])", 0, true},
    // String elements read by a variable and by an expression index and tested as a switch
    // tests them: names[i mod 2] == "walk" for i < 4, names[j] == "idle" for j = 0.
    {"StringElements", R"(
        push.s "idle"
        push.e -7
        push.e 0
        break -1
        pop.v.s stack:100010[]
        push.s "walk"
        push.e -7
        push.e 1
        break -1
        pop.v.s stack:100010[]
        push.e 0
        pop.v.i -7:100003
        push.e 0
        pop.v.i -7:100001
      top:
        push.e -7
        push.v -7:100001
        push.e 2
        mod.i.v
        conv.v.i
        break -1
        push.v stack:100010[]
        pop.v.v -7:100013
        push.v -7:100013
        dup.v
        push.s "walk"
        seq.s.v
        bt walk
        popz.v
        b next
      walk:
        popz.v
        push.v -7:100003
        push.e 1
        add.i.v
        pop.v.v -7:100003
      next:
        )" STEP("-7:100001", "4", "top") R"(
        push.e 0
        pop.v.i -7:100004
        )" INDEX("-7:100004") R"(
        push.v stack:100010[]
        push.s "idle"
        seq.s.v
        conv.b.v
        push.v -7:100003
        add.v.v)", 3, false},
    // A string element overwritten by a real, then read.
    {"StringElementTakesAReal", R"(
        push.s "x"
        push.e -7
        push.e 0
        break -1
        pop.v.s stack:100010[]
        push.e 0
        pop.v.i -7:100001
        push.e 5
        conv.i.v
        )" INDEX("-7:100001") R"(
        pop.v.v stack:100010[]
        )" INDEX("-7:100001") R"(
        push.v stack:100010[])", 5, false},
    // b = a shares the block: b[i] = 10 for i < 3 gives b a block of its own and a stays 1, 2,
    // 3; then c = a, and a[0] = 50 through the block's owner writes the block c shares:
    // a[0..2] + b[0..2] + c[0] = (50 + 2 + 3) + 30 + 50.
    {"SharedArraysWrittenAfterACopy", R"(
        push.e 0
        pop.v.i -7:100001
      fill:
        push.v -7:100001
        push.e 1
        add.i.v
        )" INDEX("-7:100001") R"(
        pop.v.v stack:100010[]
        )" STEP("-7:100001", "3", "fill") R"(
        push.v -7:100010
        pop.v.v -7:100011
        push.e 0
        pop.v.i -7:100001
      write:
        push.e 10
        conv.i.v
        )" INDEX("-7:100001") R"(
        pop.v.v stack:100011[]
        )" STEP("-7:100001", "3", "write") R"(
        push.v -7:100010
        pop.v.v -7:100012
        push.e 0
        pop.v.i -7:100001
        push.e 50
        conv.i.v
        )" INDEX("-7:100001") R"(
        pop.v.v stack:100010[]
        push.e 0
        pop.v.i -7:100003
        push.e 0
        pop.v.i -7:100001
      sum:
        push.v -7:100003
        )" INDEX("-7:100001") R"(
        push.v stack:100010[]
        add.v.v
        )" INDEX("-7:100001") R"(
        push.v stack:100011[]
        add.v.v
        pop.v.v -7:100003
        )" STEP("-7:100001", "3", "sum") R"(
        push.v -7:100003
        push.e -7
        push.e 0
        break -1
        push.v stack:100012[]
        add.v.v)", 50 + 2 + 3 + 30 + 50, false},
    // Elements as the right operand of an operator, the result stored or pushed: a = 6, 0,
    // 2.5; s = ((100 - a[0]) * a[2]) mod a[0] = 1; t (a string) = x + a[0] = 7; u = "a" + b[0]
    // ("b") tested against "ab"; then s + a[2] pushed: 1 + 7 + 1 + 3.5.
    {"ElementsAsRightOperands", R"(
        push.e 6
        conv.i.v
        push.e -7
        push.e 0
        break -1
        pop.v.v stack:100010[]
        push.e 0
        conv.i.v
        push.e -7
        push.e 1
        break -1
        pop.v.v stack:100010[]
        push.d 2.5
        conv.d.v
        push.e -7
        push.e 2
        break -1
        pop.v.v stack:100010[]
        push.e 0
        pop.v.i -7:100001
        push.e 100
        pop.v.i -7:100003
        push.v -7:100003
        )" INDEX("-7:100001") R"(
        push.v stack:100010[]
        sub.v.v
        pop.v.v -7:100003
        push.v -7:100003
        push.e -7
        push.e 2
        break -1
        push.v stack:100010[]
        mul.v.v
        pop.v.v -7:100003
        push.v -7:100003
        )" INDEX("-7:100001") R"(
        push.v stack:100010[]
        mod.v.v
        pop.v.v -7:100003
        push.s "str"
        pop.v.s -7:100013
        push.e 1
        conv.i.v
        )" INDEX("-7:100001") R"(
        push.v stack:100010[]
        add.v.v
        pop.v.v -7:100013
        push.s "b"
        push.e -7
        push.e 0
        break -1
        pop.v.s stack:100011[]
        push.s "a"
        pop.v.s -7:100014
        push.v -7:100014
        )" INDEX("-7:100001") R"(
        push.v stack:100011[]
        add.v.v
        push.s "ab"
        seq.s.v
        conv.b.v
        push.v -7:100013
        add.v.v
        push.v -7:100003
        add.v.v
        push.v -7:100003
        push.e -7
        push.e 2
        break -1
        push.v stack:100010[]
        add.v.v
        add.v.v)", 1 + 7 + 1 + 3.5, false},
    {"ElementZeroDivisor", R"(
        push.e 0
        conv.i.v
        push.e -7
        push.e 0
        break -1
        pop.v.v stack:100010[]
        push.e 0
        pop.v.i -7:100001
        push.e 5
        pop.v.i -7:100003
        push.v -7:100003
        )" INDEX("-7:100001") R"(
        push.v stack:100010[]
        div.v.v
        pop.v.v -7:100003)", 0, true},
    // Chains of case tests on a number and on a string, with a relation other than equality
    // among them: i mod 6 is 0 (+1), 1 (+10), >= 4 (+100), 2 (+1000) or else (+10000);
    // names[i mod 3] is "x" (+10^5), "y" (+10^6), not "w" (+10^7) or else (+10^8); i < 12.
    {"CaseTestChains", R"(
        push.s "x"
        push.e -7
        push.e 0
        break -1
        pop.v.s stack:100010[]
        push.s "y"
        push.e -7
        push.e 1
        break -1
        pop.v.s stack:100010[]
        push.s "z"
        push.e -7
        push.e 2
        break -1
        pop.v.s stack:100010[]
        push.e 0
        pop.v.i -7:100003
        push.e 0
        pop.v.i -7:100001
      top:
        push.v -7:100001
        push.e 6
        mod.i.v
        dup.v
        push.e 0
        seq.i.v
        bt c0
        dup.v
        push.e 1
        seq.i.v
        bt c1
        dup.v
        push.e 4
        sge.i.v
        bt big
        dup.v
        push.e 2
        seq.i.v
        bt c2
        b other
      c0:
        push.v -7:100003
        push.i 1
        add.i.v
        pop.v.v -7:100003
        b numbers
      c1:
        push.v -7:100003
        push.i 10
        add.i.v
        pop.v.v -7:100003
        b numbers
      big:
        push.v -7:100003
        push.i 100
        add.i.v
        pop.v.v -7:100003
        b numbers
      c2:
        push.v -7:100003
        push.i 1000
        add.i.v
        pop.v.v -7:100003
        b numbers
      other:
        push.v -7:100003
        push.i 10000
        add.i.v
        pop.v.v -7:100003
      numbers:
        popz.v
        push.e -7
        push.v -7:100001
        push.e 3
        mod.i.v
        conv.v.i
        break -1
        push.v stack:100010[]
        dup.v
        push.s "x"
        seq.s.v
        bt sx
        dup.v
        push.s "y"
        seq.s.v
        bt sy
        dup.v
        push.s "w"
        sne.s.v
        bt sz
        b none
      sx:
        push.v -7:100003
        push.i 100000
        add.i.v
        pop.v.v -7:100003
        b strings
      sy:
        push.v -7:100003
        push.i 1000000
        add.i.v
        pop.v.v -7:100003
        b strings
      sz:
        push.v -7:100003
        push.i 10000000
        add.i.v
        pop.v.v -7:100003
        b strings
      none:
        push.v -7:100003
        push.i 100000000
        add.i.v
        pop.v.v -7:100003
      strings:
        popz.v
        )" STEP("-7:100001", "12", "top") R"(
        push.v -7:100003)", 22422 + 44400000, false},
    // Elements stored into variables at once: a real into a real (s), a string into a real (k)
    // and into a string (k2), an element into the array itself (b = b[1]: the array becomes the
    // real), into a local never set (c2), an element of an array never set, and a store
    // followed by a jump back (j = a[i mod 3]: 0, 2.5, "q", 0). s = 0 + 1 + 2 + 3, k = "q",
    // k2 = "q", b = 7, c2 = 2.5.
    {"ElementsStoredIntoVariables", R"(
        push.s "q"
        push.e -7
        push.e 0
        break -1
        pop.v.s stack:100010[]
        push.e 7
        conv.i.v
        push.e -7
        push.e 1
        break -1
        pop.v.v stack:100011[]
        push.d 2.5
        conv.d.v
        push.e -7
        push.e 2
        break -1
        pop.v.v stack:100010[]
        push.e 0
        pop.v.i -7:100001
        push.e 0
        pop.v.i -7:100003
        push.e 0
        pop.v.i -7:100013
        push.s "old"
        pop.v.s -7:100014
        push.e -7
        push.v -7:100001
        conv.v.i
        break -1
        push.v stack:100010[]
        pop.v.v -7:100013
        push.e -7
        push.v -7:100001
        push.e 3
        mod.i.v
        conv.v.i
        break -1
        push.v stack:100010[]
        pop.v.v -7:100014
        push.e -7
        push.e 1
        break -1
        push.v stack:100011[]
        pop.v.v -7:100011
        push.e -7
        push.e 2
        break -1
        push.v stack:100010[]
        pop.v.v -7:100015
      top:
        push.v -7:100001
        push.e 4
        sge.i.v
        bt done
        push.v -7:100003
        push.v -7:100001
        add.v.v
        pop.v.v -7:100003
        push.v -7:100001
        push.e 1
        add.i.v
        pop.v.v -7:100001
        push.e -7
        push.v -7:100001
        conv.v.i
        break -1
        push.v stack:100016[]
        pop.v.v -7:100004
        push.e -7
        push.v -7:100001
        push.e 3
        mod.i.v
        conv.v.i
        break -1
        push.v stack:100010[]
        pop.v.v -7:100004
        b top
      done:
        push.v -7:100013
        push.s "q"
        seq.s.v
        conv.b.v
        push.v -7:100014
        push.s "q"
        seq.s.v
        conv.b.v
        add.v.v
        push.v -7:100011
        add.v.v
        push.v -7:100015
        add.v.v
        push.v -7:100003
        add.v.v
        push.v -7:100004
        add.v.v)", 1 + 1 + 7 + 2.5 + 6, false},
    // A string variable pushed shares its text: s2 = s1 keeps "abc" after s1 becomes "x",
    // and the pushed copies dropped leave both texts whole.
    {"StringVariablesShareTheirText", R"(
        push.s "ab"
        conv.s.v
        push.s "c"
        add.s.v
        pop.v.v -7:100013
        push.v -7:100013
        pop.v.v -7:100014
        push.v -7:100013
        popz.v
        push.s "x"
        pop.v.s -7:100013
        push.v -7:100014
        dup.v
        popz.v
        push.s "abc"
        seq.s.v
        conv.b.v
        push.v -7:100013
        push.s "x"
        seq.s.v
        conv.b.v
        add.v.v)", 2, false},
};

#undef STEP
#undef INDEX

INSTANTIATE_TEST_SUITE_P(Elements, VMFusedElements,
                         ::testing::ValuesIn(fused_forms::WithTails(kCases)),
                         fused_forms::CaseName);

}  // namespace
