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

// a[i] = i for i = 0, 1, 2, then b = a (b shares a's block); i is left at 3.
#define FILLED_THEN_COPIED                                                                  \
  "push.e 0\npop.v.i -7:100001\nfill:\npush.v -7:100001\n" FUSED_INDEX("-7:100001")         \
  "pop.v.v stack:100010[]\n" FUSED_STEP("-7:100001", "3", "fill")                           \
  "push.v -7:100010\npop.v.v -7:100011\n"

// Local ids: 100001 i, 100002 r, 100003 s, 100004 j, 100005 z, 100010 a, 100011 b, 100012 c,
// 100013 t, 100014 u.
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
        )" FUSED_INDEX("-7:100001") R"(
        pop.v.v stack:100010[]
        )" FUSED_STEP("-7:100001", "10", "fill")
        FUSED_STEP("-7:100002", "2", "pass") R"(
        push.e 0
        pop.v.i -7:100003
        push.e 0
        pop.v.i -7:100001
      sum:
        push.v -7:100003
        )" FUSED_INDEX("-7:100001") R"(
        push.v stack:100010[]
        add.v.v
        pop.v.v -7:100003
        )" FUSED_STEP("-7:100001", "10", "sum") R"(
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
        )" FUSED_STEP("-7:100001", "6", "fill") R"(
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
        )" FUSED_STEP("-7:100001", "3", "sum") R"(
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
        )" FUSED_INDEX("-7:100001") R"(
        push.v stack:100010[])", 4, false},
    // An element of a local that was never set reads as 0 (the general body's rule).
    {"ElementOfAMissingLocal", R"(
        push.e 3
        pop.v.i -7:100001
        )" FUSED_INDEX("-7:100001") R"(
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
        )" FUSED_INDEX("-7:100001") R"(
        push.v stack:100010[])", 0, true},
    {"NegativeVariableIndexWritten", R"(
        push.e -1
        pop.v.i -7:100001
        push.e 1
        conv.i.v
        )" FUSED_INDEX("-7:100001") R"(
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
        )" FUSED_INDEX("-7:100001") R"(
        push.i 32000
        mul.i.i
        push.v -7:100004
        conv.v.i
        break -1
        add.i.i
        pop.v.v stack:100010[]
        )" FUSED_STEP("-7:100004", "4", "columns")
        FUSED_STEP("-7:100001", "3", "rows") R"(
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
        )" FUSED_STEP("-7:100004", "4", "sum") R"(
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
        )" FUSED_INDEX("-7:100001") R"(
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
        )" FUSED_INDEX("-7:100001") R"(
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
        )" FUSED_INDEX("-7:100001") R"(
        push.i 1500000000
        mul.i.i
        push.e 0
        break -1
        add.i.i
        pop.v.v stack:100010[])", 0, true},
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
        )" FUSED_INDEX("-7:100001") R"(
        pop.v.v stack:100010[]
        )" FUSED_STEP("-7:100001", "3", "fill") R"(
        push.v -7:100010
        pop.v.v -7:100011
        push.e 0
        pop.v.i -7:100001
      write:
        push.e 10
        conv.i.v
        )" FUSED_INDEX("-7:100001") R"(
        pop.v.v stack:100011[]
        )" FUSED_STEP("-7:100001", "3", "write") R"(
        push.v -7:100010
        pop.v.v -7:100012
        push.e 0
        pop.v.i -7:100001
        push.e 50
        conv.i.v
        )" FUSED_INDEX("-7:100001") R"(
        pop.v.v stack:100010[]
        push.e 0
        pop.v.i -7:100003
        push.e 0
        pop.v.i -7:100001
      sum:
        push.v -7:100003
        )" FUSED_INDEX("-7:100001") R"(
        push.v stack:100010[]
        add.v.v
        )" FUSED_INDEX("-7:100001") R"(
        push.v stack:100011[]
        add.v.v
        pop.v.v -7:100003
        )" FUSED_STEP("-7:100001", "3", "sum") R"(
        push.v -7:100003
        push.e -7
        push.e 0
        break -1
        push.v stack:100012[]
        add.v.v)", 50 + 2 + 3 + 30 + 50, false},
    // Appended past the end of a row the copy b shares: b[3] = 9 gives b its own block, then
    // a[3] = 4 is appended to a's; a[3] * 10 + b[3] = 49.
    {"AppendedToASharedRow", FILLED_THEN_COPIED R"(
        push.e 9
        conv.i.v
        )" FUSED_INDEX("-7:100001") R"(
        pop.v.v stack:100011[]
        push.e 4
        conv.i.v
        )" FUSED_INDEX("-7:100001") R"(
        pop.v.v stack:100010[]
        )" FUSED_INDEX("-7:100001") R"(
        push.v stack:100010[]
        push.e 10
        mul.i.v
        )" FUSED_INDEX("-7:100001") R"(
        push.v stack:100011[]
        add.v.v)", 49, false},
    // a[3] = 4 appended by the owner while the copy b shares its block: the owner writes in
    // place, so b[3] reads 4.
    {"AppendedWhileACopySharesTheRow", FILLED_THEN_COPIED R"(
        push.e 4
        conv.i.v
        )" FUSED_INDEX("-7:100001") R"(
        pop.v.v stack:100010[]
        )" FUSED_INDEX("-7:100001") R"(
        push.v stack:100011[])", 4, false},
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
        )" FUSED_INDEX("-7:100001") R"(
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
        )" FUSED_INDEX("-7:100001") R"(
        push.v stack:100010[]
        mod.v.v
        pop.v.v -7:100003
        push.s "str"
        pop.v.s -7:100013
        push.e 1
        conv.i.v
        )" FUSED_INDEX("-7:100001") R"(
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
        )" FUSED_INDEX("-7:100001") R"(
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
        )" FUSED_INDEX("-7:100001") R"(
        push.v stack:100010[]
        div.v.v
        pop.v.v -7:100003)", 0, true},
    // An operator's result written straight into an element: a[i] = i * r (two variables)
    // for two passes (grown, then overwritten), b[i] = i - 2.5 (a constant); then s += a[i]
    // and s -= b[i] with s read by the element's entry: (0 + 3 + 6 + 9) - (-4).
    {"OperatorsIntoElements", R"(
        push.e 1
        pop.v.i -7:100002
      pass:
        push.e 0
        pop.v.i -7:100001
      fill:
        push.v -7:100001
        push.v -7:100002
        mul.v.v
        )" FUSED_INDEX("-7:100001") R"(
        pop.v.v stack:100010[]
        push.v -7:100001
        push.d 2.5
        sub.d.v
        )" FUSED_INDEX("-7:100001") R"(
        pop.v.v stack:100011[]
        )" FUSED_STEP("-7:100001", "4", "fill")
        FUSED_STEP("-7:100002", "4", "pass") R"(
        push.e 0
        pop.v.i -7:100003
        push.e 0
        pop.v.i -7:100001
      sum:
        push.v -7:100003
        )" FUSED_INDEX("-7:100001") R"(
        push.v stack:100010[]
        add.v.v
        pop.v.v -7:100003
        push.v -7:100003
        )" FUSED_INDEX("-7:100001") R"(
        push.v stack:100011[]
        sub.v.v
        pop.v.v -7:100003
        )" FUSED_STEP("-7:100001", "4", "sum") R"(
        push.v -7:100003)", 18 + 4, false},
    // a[i, j] = i + j for i < 3, j < 4, then s += a[2, j]: 2 + 3 + 4 + 5.
    {"OperatorIntoTwoDimensionalElement", R"(
        push.e 0
        pop.v.i -7:100001
      rows:
        push.e 0
        pop.v.i -7:100004
      columns:
        push.v -7:100001
        push.v -7:100004
        add.v.v
        )" FUSED_INDEX("-7:100001") R"(
        push.i 32000
        mul.i.i
        push.v -7:100004
        conv.v.i
        break -1
        add.i.i
        pop.v.v stack:100010[]
        )" FUSED_STEP("-7:100004", "4", "columns")
        FUSED_STEP("-7:100001", "3", "rows") R"(
        push.e 2
        pop.v.i -7:100001
        push.e 0
        pop.v.i -7:100003
        push.e 0
        pop.v.i -7:100004
      sum:
        push.v -7:100003
        )" FUSED_INDEX("-7:100001") R"(
        push.i 32000
        mul.i.i
        push.v -7:100004
        conv.v.i
        break -1
        add.i.i
        push.v stack:100010[]
        add.v.v
        pop.v.v -7:100003
        )" FUSED_STEP("-7:100004", "4", "sum") R"(
        push.v -7:100003)", 14, false},
    // Two strings joined into an element (the plain words do it): a[0] = "ab" + "c".
    {"StringsJoinedIntoAnElement", R"(
        push.s "ab"
        pop.v.s -7:100013
        push.s "c"
        pop.v.s -7:100014
        push.e 0
        pop.v.i -7:100001
        push.v -7:100013
        push.v -7:100014
        add.v.v
        )" FUSED_INDEX("-7:100001") R"(
        pop.v.v stack:100010[]
        )" FUSED_INDEX("-7:100001") R"(
        push.v stack:100010[]
        push.s "abc"
        seq.s.v
        conv.b.v)", 1, false},
    {"ZeroDivisorIntoAnElement", R"(
        push.e 0
        pop.v.i -7:100001
        push.e 3
        pop.v.i -7:100002
        push.e 0
        pop.v.i -7:100005
        push.v -7:100002
        push.v -7:100005
        div.v.v
        )" FUSED_INDEX("-7:100001") R"(
        pop.v.v stack:100010[])", 0, true},
    {"OperatorIntoANegativeIndex", R"(
        push.e -1
        pop.v.i -7:100001
        push.e 3
        pop.v.i -7:100002
        push.v -7:100001
        push.v -7:100002
        add.v.v
        )" FUSED_INDEX("-7:100001") R"(
        pop.v.v stack:100010[])", 0, true},
    // s + a[5] with the row one element long, s read by the element's entry.
    {"VariablePlusAMissingElement", R"(
        push.e 1
        conv.i.v
        push.e -7
        push.e 0
        break -1
        pop.v.v stack:100010[]
        push.e 5
        pop.v.i -7:100001
        push.e 2
        pop.v.i -7:100003
        push.v -7:100003
        )" FUSED_INDEX("-7:100001") R"(
        push.v stack:100010[]
        add.v.v
        pop.v.v -7:100003)", 0, true},
};

INSTANTIATE_TEST_SUITE_P(Elements, VMFusedElements,
                         ::testing::ValuesIn(fused_forms::WithTails(kCases)),
                         testnames::RowName<fused_forms::Case>);

}  // namespace
