// The run loop runs code from its decoded form, where pushes of constants and simple variables,
// operators, stores and tests are fused with their neighbours (x += k, x op= y, a test and its
// branch, a switch's case test), and reads and writes real elements of local arrays directly.
// Each program here runs through the decoded form and through the general handlers alone;
// both must give the same value, error and branch count.
// Loop counters step through unfused forms, so a fault in a fused form fails rather than hangs.
#include <gtest/gtest.h>

#include <string>

#include "script/script_instance.h"
#include "script/variables/variable_list.h"
#include "script/vm/vm.h"
#include "support/fused_forms_check.h"
#include "support/vm_test_host.h"

namespace {

using fused_forms::Case;
using fused_forms::VMFusedForms;

TEST_P(VMFusedForms, SameOutcomeAsTheGeneralHandlers) { CheckSameOutcome(GetParam()); }

const Case kCases[] = {
    {"CountingLoop", R"(
        push.e 0
        pop.v.i -7:100001
      top:
        push.v -7:100001
        push.e 10000
        slt.i.v
        bf done
        push.v -7:100001
        push.e 1
        conv.i.v
        add.v.v
        pop.v.v -7:100001
        b top
      done:
        push.v -7:100001)", 10000, false},
    {"SumOfVariables", R"(
        push.e 0
        pop.v.i -7:100001
        push.e 0
        pop.v.i -7:100002
        push.e 100
        pop.v.i -7:100003
      top:
        push.v -7:100002
        push.v -7:100003
        sge.v.v
        bt done
        push.v -7:100001
        push.v -7:100002
        add.v.v
        pop.v.v -7:100001
        push.v -7:100002
        push.e 1
        conv.i.v
        add.v.v
        pop.v.v -7:100002
        b top
      done:
        push.v -7:100001)", 4950, false},
    {"MulThenSub", R"(
        push.e 3
        pop.v.i -7:100001
        push.e 5
        pop.v.i -7:100002
        push.v -7:100001
        push.v -7:100002
        mul.v.v
        pop.v.v -7:100001
        push.v -7:100001
        push.v -7:100002
        sub.v.v
        pop.v.v -7:100001
        push.v -7:100001
        push.e 4
        sub.i.v
        pop.v.v -7:100001
        push.v -7:100001
        push.e -3
        sub.i.v
        pop.v.v -7:100001
        push.v -7:100001
        push.e 2
        add.i.v
        pop.v.v -7:100001
        push.v -7:100001)", 11, false},
    // The pop names another variable: the first keeps its value.
    {"StoreIntoAnotherVariable", R"(
        push.e 7
        pop.v.i -7:100001
        push.v -7:100001
        push.e 1
        add.i.v
        pop.v.v -7:100002
        push.v -7:100001
        push.v -7:100002
        push.v -7:100001
        add.v.v
        pop.v.v -7:100003
        push.v -7:100003
        add.v.v)", 22, false},
    // Two pushes that no operator follows at once.
    {"TwoPushesThenOtherWork", R"(
        push.e 9
        pop.v.i -7:100001
        push.e 4
        pop.v.i -7:100002
        push.v -7:100001
        push.v -7:100002
        push.e 2
        conv.i.v
        mul.v.v
        sub.v.v)", 1, false},
    // Each comparison with a taken and a not-taken branch: 1 + 2 + 4 + 8 + 16 + 32.
    {"EveryComparison", R"(
        push.e 2
        pop.v.i -7:100001
        push.e 0
        pop.v.i -7:100009
        push.v -7:100001
        push.e 3
        slt.i.v
        bf a
        push.e 1
        pop.v.i -7:100009
      a:
        push.v -7:100001
        push.e 2
        sle.i.v
        bf b
        push.v -7:100009
        push.e 2
        add.i.v
        pop.v.v -7:100009
      b:
        push.v -7:100001
        push.e 2
        seq.i.v
        bf c
        push.v -7:100009
        push.e 4
        add.i.v
        pop.v.v -7:100009
      c:
        push.v -7:100001
        push.e 1
        sne.i.v
        bf d
        push.v -7:100009
        push.e 8
        add.i.v
        pop.v.v -7:100009
      d:
        push.v -7:100001
        push.e 2
        sge.i.v
        bf e
        push.v -7:100009
        push.e 16
        add.i.v
        pop.v.v -7:100009
      e:
        push.v -7:100001
        push.e 1
        sgt.i.v
        bt f
        push.v -7:100009
        push.e 64
        add.i.v
        pop.v.v -7:100009
      f:
        push.v -7:100001
        push.e 2
        sgt.i.v
        bt g
        push.v -7:100009
        push.e 32
        add.i.v
        pop.v.v -7:100009
      g:
        push.v -7:100009)", 63, false},
    // The second variable holds a string: the general path adds and reports as before.
    {"StringOperandTakesTheGeneralPath", R"(
        push.e 1
        pop.v.i -7:100001
        push.s "a"
        pop.v.s -7:100002
        push.v -7:100001
        push.v -7:100002
        add.v.v
        pop.v.v -7:100001
        push.v -7:100001)", 0, true},
    // The pushed variable itself holds a string.
    {"StringVariableFirst", R"(
        push.s "a"
        pop.v.s -7:100001
        push.v -7:100001
        push.e 1
        slt.i.v
        bf done
      done:
        push.e 5
        conv.i.v)", 0, true},
    // Int immediates with their own operand word, results pushed rather than stored, and short
    // immediates converted to values at once.
    {"WideImmediatesAndPushedResults", R"(
        push.e 0
        pop.v.i -7:100001
      top:
        push.v -7:100001
        push.i 40000
        sge.i.v
        bt done
        push.v -7:100001
        push.i 10000
        add.i.v
        pop.v.v -7:100001
        b top
      done:
        push.v -7:100001
        push.i 70000
        sub.i.v
        push.v -7:100001
        push.e 3
        mul.i.v
        add.v.v
        push.v -7:100001
        push.v -7:100001
        mul.v.v
        push.e 2
        conv.i.v
        push.v -7:100001
        sub.v.v
        add.v.v
        add.v.v
        push.v -7:100001
        push.e -5
        conv.i.v
        sub.v.v
        add.v.v)", 40000 - 70000 + 120000 + 1600000000.0 + 2 - 40000 + 40005, false},
    // Elements of a local array by popped scope and index: grown, overwritten in place, read.
    {"ArrayElementsWrittenAndRead", R"(
        push.e 1
        conv.i.v
        push.e -7
        push.e 0
        pop.v.v stack:100001[]
        push.e 2
        conv.i.v
        push.e -7
        push.e 1
        pop.v.v stack:100001[]
        push.e 4
        conv.i.v
        push.e -7
        push.i 32002
        pop.v.v stack:100001[]
        push.e 8
        conv.i.v
        push.e -7
        push.e 1
        pop.v.v stack:100001[]
        push.e -7
        push.e 0
        push.v stack:100001[]
        push.e -7
        push.e 1
        push.v stack:100001[]
        add.v.v
        push.e -7
        push.i 32002
        push.v stack:100001[]
        add.v.v)", 13, false},
    // Indices converted from variables and checked, in range and out of it.
    {"ConvertedIndices", R"(
        push.e 6
        pop.v.i -7:100001
        push.e 7
        conv.i.v
        push.e -7
        push.v -7:100001
        conv.v.i
        break -1
        pop.v.v stack:100002[]
        push.e -7
        push.v -7:100001
        conv.v.i
        break -1
        push.v stack:100002[]
        push.v -7:100001
        conv.v.i
        conv.i.v
        add.v.v)", 13, false},
    // A repeat loop's int counter taken as a bool and tested at once.
    {"IntCounterTestedAsABool", R"(
        push.e 0
        pop.v.i -7:100001
        push.i 5
      again:
        push.v -7:100001
        push.e 3
        add.i.v
        pop.v.v -7:100001
        push.i 1
        sub.i.i
        dup.i
        conv.i.b
        bt again
        popz.i
        push.i 0
        conv.i.b
        bf zero
        push.e 100
        pop.v.i -7:100001
      zero:
        push.v -7:100001)", 15, false},
    // A negated test: a loop that runs while a counter is not yet 4.
    {"NegatedTestInALoop", R"(
        push.e 0
        pop.v.i -7:100001
      again:
        push.v -7:100001
        push.e 4
        seq.i.v
        not.b
        bf done
        push.v -7:100001
        push.e 1
        add.i.v
        pop.v.v -7:100001
        b again
      done:
        push.i 0
        conv.i.b
        not.b
        conv.b.i
        conv.i.v
        push.v -7:100001
        add.v.v)", 5, false},
    // Ints against int constants: the operator and the constant fused, a test with its branch.
    {"IntsWithIntConstants", R"(
        push.i 0
        push.i 0
      again:
        push.i 3
        add.i.i
        dup.i
        push.i 7
        mul.i.i
        push.i -2147483648
        xor.i.i
        popz.i
        dup.i
        push.i 30
        slt.i.i
        bt again
        dup.i
        push.e 30
        seq.i.i
        bf wrong
        push.i 4
        rem.i.i
        conv.i.v
        b out
      wrong:
        conv.i.v
      out:)", 7, false},
    {"IntDivideByAZeroConstant", R"(
        push.i 5
        push.i 0
        mod.i.i
        conv.i.v)", 0, true},
    // An index converted from a variable and checked at once: out of range either way, the
    // check reports.
    {"ConvertedIndexPastTheEnd", R"(
        push.i 32000
        pop.v.i -7:100001
        push.e -7
        push.v -7:100001
        conv.v.i
        break -1
        push.v stack:100002[])", 0, true},
    {"ConvertedIndexNegative", R"(
        push.d -0.5
        pop.v.d -7:100001
        push.e -1
        pop.v.i -7:100003
        push.e -7
        push.v -7:100003
        conv.v.i
        break -1
        push.v stack:100002[])", 0, true},
    // A string index is converted by the general body (the element of an unset local
    // reads as 0).
    {"ConvertedIndexOfAString", R"(
        push.s "1"
        pop.v.s -7:100001
        push.e -7
        push.v -7:100001
        conv.v.i
        break -1
        push.v stack:100002[])", 0, false},
    // Row and column from variables: row * 32000 + column, as compiled element indices are.
    {"TwoDimensionalIndex", R"(
        push.e 2
        pop.v.i -7:100001
        push.e 5
        pop.v.i -7:100003
        push.e 9
        conv.i.v
        push.e -7
        push.v -7:100001
        conv.v.i
        break -1
        push.i 32000
        mul.i.i
        push.v -7:100003
        conv.v.i
        break -1
        add.i.i
        pop.v.v stack:100002[]
        push.e -7
        push.i 64005
        push.v stack:100002[]
        push.i 70000
        push.i 3
        sub.i.i
        push.i 2147483647
        add.i.i
        conv.i.v
        add.v.v)", 9 + (69997.0 + 2147483647.0 - 4294967296.0), false},
    {"ConvertedIndexOutOfRange", R"(
        push.e -2
        pop.v.i -7:100001
        push.e 7
        conv.i.v
        push.e -7
        push.v -7:100001
        conv.v.i
        break -1
        pop.v.v stack:100002[]
        push.e 1
        conv.i.v)", 0, true},
    // A copy shares the block; writing through the copy leaves the original as it was.
    {"WriteThroughACopyUnshares", R"(
        push.e 1
        conv.i.v
        push.e -7
        push.e 0
        pop.v.v stack:100001[]
        push.v -7:100001
        pop.v.v -7:100002
        push.e 9
        conv.i.v
        push.e -7
        push.e 0
        pop.v.v stack:100002[]
        push.e -7
        push.e 0
        push.v stack:100001[]
        push.e -7
        push.e 0
        push.v stack:100002[]
        push.e 10
        conv.i.v
        mul.v.v
        add.v.v)", 91, false},
    {"ElementReadOutOfRange", R"(
        push.e 1
        conv.i.v
        push.e -7
        push.e 0
        pop.v.v stack:100001[]
        push.e -7
        push.e 5
        push.v stack:100001[])", 0, true},
    {"ElementWriteAtANegativeIndex", R"(
        push.e 1
        conv.i.v
        push.e -7
        push.e 0
        pop.v.v stack:100001[]
        push.e 1
        conv.i.v
        push.e -7
        push.e -3
        pop.v.v stack:100001[]
        push.e 2
        conv.i.v)", 0, true},
    // The variable holds a real, not an array: the element read takes the general path.
    // Every fused statement inside a loop, with wide constants at the ends of the int range.
    {"FusedStatementsInALoop", R"(
        push.e 0
        pop.v.i -7:100001
        push.e 0
        pop.v.i -7:100002
        push.e 1
        pop.v.i -7:100003
        push.e 3
        pop.v.i -7:100004
      top:
        push.v -7:100001
        push.e 6
        sge.i.v
        bt done
        push.v -7:100002
        push.v -7:100001
        add.v.v
        pop.v.v -7:100002
        push.v -7:100003
        push.v -7:100004
        mul.v.v
        pop.v.v -7:100003
        push.v -7:100002
        push.i 2147483647
        add.i.v
        pop.v.v -7:100002
        push.v -7:100002
        push.i -2147483648
        sub.i.v
        pop.v.v -7:100002
        push.v -7:100002
        push.v -7:100004
        sub.v.v
        pop.v.v -7:100002
        push.v -7:100002
        push.e -7
        sub.i.v
        pop.v.v -7:100002
        push.v -7:100001
        push.e 1
        conv.i.v
        add.v.v
        pop.v.v -7:100001
        b top
      done:
        push.v -7:100002
        push.v -7:100003
        add.v.v)", 15 + 6 * (2147483647.0 + 2147483648.0 - 3 + 7) + 729, false},
    // Each relation against a constant (branch when false) and against a variable (branch when
    // true) for i = 0 .. 4 against 2; each relation counts with its own weight.
    {"FusedRelationsInALoop", R"(
        push.e 0
        pop.v.i -7:100001
        push.e 0
        pop.v.i -7:100002
        push.e 0
        pop.v.i -7:100003
        push.e 2
        pop.v.i -7:100004
      top:
        push.v -7:100001
        push.e 5
        slt.i.v
        bf done
        push.v -7:100001
        push.e 2
        slt.i.v
        bf k1
        push.v -7:100002
        push.e 1
        add.i.v
        pop.v.v -7:100002
      k1:
        push.v -7:100001
        push.e 2
        sle.i.v
        bf k2
        push.v -7:100002
        push.e 10
        add.i.v
        pop.v.v -7:100002
      k2:
        push.v -7:100001
        push.e 2
        seq.i.v
        bf k3
        push.v -7:100002
        push.e 100
        add.i.v
        pop.v.v -7:100002
      k3:
        push.v -7:100001
        push.e 2
        sne.i.v
        bf k4
        push.v -7:100002
        push.e 1000
        add.i.v
        pop.v.v -7:100002
      k4:
        push.v -7:100001
        push.e 2
        sge.i.v
        bf k5
        push.v -7:100002
        push.e 10000
        add.i.v
        pop.v.v -7:100002
      k5:
        push.v -7:100001
        push.e 2
        sgt.i.v
        bf v0
        push.v -7:100002
        push.i 100000
        add.i.v
        pop.v.v -7:100002
      v0:
        push.v -7:100001
        push.v -7:100004
        slt.v.v
        bt t0
        b v1
      t0:
        push.v -7:100003
        push.e 1
        add.i.v
        pop.v.v -7:100003
      v1:
        push.v -7:100001
        push.v -7:100004
        sle.v.v
        bt t1
        b v2
      t1:
        push.v -7:100003
        push.e 10
        add.i.v
        pop.v.v -7:100003
      v2:
        push.v -7:100001
        push.v -7:100004
        seq.v.v
        bt t2
        b v3
      t2:
        push.v -7:100003
        push.e 100
        add.i.v
        pop.v.v -7:100003
      v3:
        push.v -7:100001
        push.v -7:100004
        sne.v.v
        bt t3
        b v4
      t3:
        push.v -7:100003
        push.e 1000
        add.i.v
        pop.v.v -7:100003
      v4:
        push.v -7:100001
        push.v -7:100004
        sge.v.v
        bt t4
        b v5
      t4:
        push.v -7:100003
        push.e 10000
        add.i.v
        pop.v.v -7:100003
      v5:
        push.v -7:100001
        push.v -7:100004
        sgt.v.v
        bt t5
        b next
      t5:
        push.v -7:100003
        push.i 100000
        add.i.v
        pop.v.v -7:100003
      next:
        push.v -7:100001
        push.e 1
        conv.i.v
        add.v.v
        pop.v.v -7:100001
        b top
      done:
        push.v -7:100002
        push.i 1000000
        mul.i.v
        push.v -7:100003
        add.v.v)", 234132.0 * 1000000 + 234132, false},
    // Reals that differ by less than the epsilon are equal in a fused test as in the words.
    {"FusedTestUsesTheEpsilon", R"(
        push.e 0
        pop.v.i -7:100001
        push.d 1e-20
        conv.d.v
        pop.v.v -7:100002
        push.e 0
        pop.v.i -7:100003
        push.e 0
        pop.v.i -7:100004
      top:
        push.v -7:100001
        push.e 3
        slt.i.v
        bf done
        push.v -7:100002
        push.v -7:100003
        seq.v.v
        bf skip
        push.v -7:100004
        push.e 1
        add.i.v
        pop.v.v -7:100004
      skip:
        push.v -7:100001
        push.e 1
        conv.i.v
        add.v.v
        pop.v.v -7:100001
        b top
      done:
        push.v -7:100004)", 3, false},
    // A loop variable that turns into a string: its record runs the words, which report.
    {"FusedVariableTurnsIntoAString", R"(
        push.e 0
        pop.v.i -7:100001
      top:
        push.v -7:100001
        push.e 5
        slt.i.v
        bf done
        push.v -7:100001
        push.e 1
        conv.i.v
        add.v.v
        pop.v.v -7:100001
        push.v -7:100001
        push.e 3
        slt.i.v
        bt top
        push.s "x"
        pop.v.s -7:100001
        b top
      done:
        push.v -7:100001)", 0, true},
    // The second variable of a record is never set: its record runs the words, which read it as
    // they always do.
    {"FusedSecondVariableUnset", R"(
        push.e 0
        pop.v.i -7:100001
        push.e 0
        pop.v.i -7:100002
      top:
        push.v -7:100001
        push.e 4
        slt.i.v
        bf done
        push.v -7:100001
        push.e 2
        slt.i.v
        bt skip
        push.v -7:100002
        push.v -7:100005
        add.v.v
        pop.v.v -7:100002
      skip:
        push.v -7:100001
        push.e 1
        conv.i.v
        add.v.v
        pop.v.v -7:100001
        b top
      done:
        push.v -7:100002)", 0, false},
    // A 64-bit integer in the bound and the sum: those records run the words.
    {"FusedInt64Variables", R"(
        push.e 0
        pop.v.i -7:100001
        push.l 4
        conv.l.v
        pop.v.v -7:100002
        push.e 0
        pop.v.i -7:100003
      top:
        push.v -7:100001
        push.v -7:100002
        slt.v.v
        bf done
        push.v -7:100001
        push.e 1
        conv.i.v
        add.v.v
        pop.v.v -7:100001
        push.v -7:100003
        push.v -7:100001
        add.v.v
        pop.v.v -7:100003
        b top
      done:
        push.v -7:100003)", 10, false},
    // The loop bound is an array: the test's record runs the words, which report.
    {"FusedArrayInATest", R"(
        push.e 0
        pop.v.i -7:100001
        push.e 9
        pop.v.i -7:100002
      top:
        push.v -7:100001
        push.v -7:100002
        slt.v.v
        bf done
        push.v -7:100001
        push.e 1
        conv.i.v
        add.v.v
        pop.v.v -7:100001
        push.v -7:100001
        push.e 2
        slt.i.v
        bt top
        push.e 1
        conv.i.v
        push.e -7
        push.e 0
        pop.v.v stack:100002[]
        b top
      done:
        push.v -7:100001)", 0, true},
    // Every operator in each fused form of the decoded code: a variable and a constant (XK),
    // two variables (XY), a value and a constant (VK), each with its result stored at once, and
    // the plain forms on the stack (55, 52). Integral reals take mod, div and bit operations.
    {"EveryOperatorInEveryForm", R"(
        push.e 0
        pop.v.i -7:100001
        push.e 29
        pop.v.i -7:100002
        push.e 6
        pop.v.i -7:100003
        push.v -7:100002
        push.e 5
        mod.i.v
        pop.v.v -7:100004
        push.v -7:100002
        push.v -7:100003
        rem.v.v
        pop.v.v -7:100005
        push.v -7:100002
        push.v -7:100003
        and.v.v
        push.e 3
        shl.i.v
        push.v -7:100003
        or.v.v
        pop.v.v -7:100006
        push.v -7:100002
        push.e 2
        shr.i.v
        push.v -7:100003
        xor.v.v
        push.v -7:100004
        add.v.v
        push.v -7:100005
        mul.v.v
        push.v -7:100006
        sub.v.v
        push.v -7:100002
        push.v -7:100003
        div.v.v
        push.v -7:100003
        div.v.v
        mul.v.v
        push.e 7
        div.i.v
        pop.v.v -7:100001
        push.v -7:100001)", (((((29 >> 2) ^ 6) + 4) * 4 - (((29 & 6) << 3) | 6)) * (29.0 / 6 / 6)) / 7,
     false},
    // Negative and fractional operands of mod and div, and shifts by counts past 31.
    {"ModDivOfNegativesAndFractions", R"(
        push.d -7.5
        pop.v.d -7:100001
        push.e -3
        pop.v.i -7:100002
        push.v -7:100001
        push.v -7:100002
        mod.v.v
        push.v -7:100001
        push.e 2
        rem.i.v
        add.v.v
        push.v -7:100002
        push.e 33
        shl.i.v
        add.v.v
        pop.v.v -7:100003
        push.v -7:100003)", -1.5 + -3.0 + -6.0, false},
    // A division by zero in each fused form is the general body's error.
    {"DivideByZeroWithAConstant", R"(
        push.e 5
        pop.v.i -7:100001
        push.v -7:100001
        push.e 0
        mod.i.v
        pop.v.v -7:100001
        push.v -7:100001)", 0, true},
    {"DivideByZeroOfTwoVariables", R"(
        push.e 5
        pop.v.i -7:100001
        push.e 0
        pop.v.i -7:100002
        push.v -7:100001
        push.v -7:100002
        rem.v.v
        pop.v.v -7:100001
        push.v -7:100001)", 0, true},
    {"DivideByZeroOfAValue", R"(
        push.e 5
        conv.i.v
        push.e 0
        div.i.v)", 0, true},
    // A fused store whose variable holds a string: the value is pushed and stored the plain way.
    {"FusedStoreIntoAStringVariable", R"(
        push.e 4
        pop.v.i -7:100001
        push.s "text"
        pop.v.s -7:100002
        push.v -7:100001
        push.e 3
        add.i.v
        pop.v.v -7:100002
        push.v -7:100002)", 7, false},
    // A fused operand that holds a string: the plain push, then the operator's general body.
    {"FusedOperandHoldingAString", R"(
        push.s "a"
        pop.v.s -7:100001
        push.e 2
        pop.v.i -7:100002
        push.v -7:100001
        push.v -7:100002
        sub.v.v
        pop.v.v -7:100003
        push.v -7:100003)", 0, true},
    // Variables never stored read as 0 through every fused form.
    {"FusedOperandsNeverStored", R"(
        push.v -7:100001
        push.v -7:100002
        add.v.v
        push.v -7:100003
        push.e 5
        sub.i.v
        add.v.v
        pop.v.v -7:100004
        push.v -7:100004)", -5, false},
    // A local read in a fused pair before its first store (each read looks again), then
    // stored mid-loop and read from its slot.
    {"LocalReadBeforeItIsStoredInALoop", R"(
        push.e 0
        pop.v.i -7:100001
        push.e 0
        pop.v.i -7:100003
      top:
        push.v -7:100001
        push.e 6
        sge.i.v
        bt done
        push.v -7:100003
        push.v -7:100002
        add.v.v
        pop.v.v -7:100003
        push.v -7:100001
        push.e 3
        slt.i.v
        bt skip
        push.v -7:100001
        pop.v.v -7:100002
      skip:
        push.v -7:100001
        push.e 1
        conv.i.v
        add.v.v
        pop.v.v -7:100001
        b top
      done:
        push.v -7:100003)", 3 + 4, false},
    // Globals and unspecified names (self is none: the unspecified name must be a declared
    // global or take the general body) in fused forms.
    {"GlobalsInFusedForms", R"(
        push.e 2
        pop.v.i -5:100021
        push.e 0
        pop.v.i -5:100022
      top:
        push.v -5:100022
        push.e 100
        sge.i.v
        bt done
        push.v -5:100021
        push.v -5:100022
        add.v.v
        pop.v.v -5:100021
        push.v -5:100022
        push.e 1
        add.i.v
        pop.v.v -5:100022
        b top
      done:
        push.v -5:100021)", 2 + 4950, false},
    // A result stored back into the variable read first is written over at once; the same id
    // in another place is another variable, and a string there takes the plain way.
    {"StoreBackIntoTheVariableRead", R"(
        push.e 5
        pop.v.i -5:100021
        push.e 1
        pop.v.i -7:100021
        push.v -5:100021
        push.e 2
        add.i.v
        pop.v.v -7:100021
        push.v -7:100021
        push.v -5:100021
        mul.v.v
        pop.v.v -7:100021
        push.v -7:100021
        push.e 1
        add.i.v
        pop.v.v -7:100021
        push.v -5:100021
        push.e 100
        conv.i.v
        mul.v.v
        push.v -7:100021
        add.v.v)", 500 + 36, false},
    // A loop's step (`i += k`, then the jump back) makes the loop's test (`i < n`) at once,
    // whichever way the test branches; a step of another variable jumps back as before.
    {"ForLoopStepMakesTheTest", R"(
        push.e 0
        pop.v.i -7:100001
        push.e 0
        pop.v.i -7:100002
      top:
        push.v -7:100001
        push.e 100
        slt.i.v
        bf done
        push.v -7:100002
        push.v -7:100001
        add.v.v
        pop.v.v -7:100002
        push.v -7:100001
        push.e 1
        add.i.v
        pop.v.v -7:100001
        b top
      done:
        push.v -7:100002)", 4950, false},
    {"LoopTestThatBranchesIntoTheBody", R"(
        push.e 0
        pop.v.i -7:100001
        push.e 0
        pop.v.i -7:100002
      top:
        push.v -7:100001
        push.i 40000
        slt.i.v
        bt body
        b done
      body:
        push.v -7:100002
        push.e 3
        add.i.v
        pop.v.v -7:100002
        push.v -7:100001
        push.i 10000
        add.i.v
        pop.v.v -7:100001
        b top
      done:
        push.v -7:100001
        push.v -7:100002
        add.v.v)", 40000 + 12, false},
    {"LoopStepOfAnotherVariable", R"(
        push.e 0
        pop.v.i -7:100001
        push.e 0
        pop.v.i -7:100002
      top:
        push.v -7:100001
        push.e 10
        slt.i.v
        bf done
        push.v -7:100001
        push.e 2
        add.i.v
        pop.v.v -7:100001
        push.v -7:100002
        push.e 1
        add.i.v
        pop.v.v -7:100002
        b top
      done:
        push.v -7:100002)", 5, false},
    {"StoreBackIntoAStringVariable", R"(
        push.s "a"
        pop.v.s -7:100001
        push.v -7:100001
        push.e 1
        add.i.v
        pop.v.v -7:100001
        push.v -7:100001)", 0, true},
    // Two pushes of variables fused, one holding a string: both pushed the plain way.
    {"TwoPushesOneString", R"(
        push.s "x"
        pop.v.s -7:100001
        push.e 1
        pop.v.i -7:100002
        push.v -7:100002
        push.v -7:100001
        popz.v
        popz.v
        push.v -7:100002)", 1, false},
    // A switch's case tests on a number and on a string (the dup and the test fused): the value
    // tested stays on the stack.
    {"CaseTestsOnANumberAndAString", R"(
        push.e 0
        pop.v.i -7:100001
        push.e 0
        pop.v.i -7:100003
      top:
        push.v -7:100001
        push.e 30
        sge.i.v
        bt done
        push.v -7:100001
        push.e 3
        mod.i.v
        dup.v
        push.e 1
        seq.i.v
        bt one
        popz.v
        push.s "b"
        pop.v.s -7:100002
        b strings
      one:
        popz.v
        push.s "a"
        pop.v.s -7:100002
      strings:
        push.v -7:100002
        dup.v
        push.s "a"
        seq.s.v
        bt isA
        popz.v
        b next
      isA:
        popz.v
        push.v -7:100003
        push.e 1
        add.i.v
        pop.v.v -7:100003
      next:
        push.v -7:100001
        push.e 1
        add.i.v
        pop.v.v -7:100001
        b top
      done:
        push.v -7:100003)", 10, false},
    {"ElementOfANonArray", R"(
        push.e 1
        pop.v.i -7:100001
        push.e -7
        push.e 0
        push.v stack:100001[])", 0, true},
};

class VMFusedFormsOnInstances : public VMTestHost {};

INSTANTIATE_TEST_SUITE_P(Shapes, VMFusedForms, ::testing::ValuesIn(fused_forms::WithTails(kCases)),
                         testnames::RowName<fused_forms::Case>);

// A code with more locals than slots: the first locals used get slots, the rest keep the node
// cache, and fused forms mix both kinds (two slotted, slotted and not, neither) in a loop.
TEST_F(VMFusedFormsOnInstances, LocalsPastTheLastSlot) {
  constexpr int kLocals = 70;
  auto id = [](int k) { return std::to_string(100001 + k); };
  std::string program;
  for (int k = 0; k < kLocals; ++k)
    program += "push.e " + std::to_string(k) + "\npop.v.i -7:" + id(k) + "\n";
  auto sum = [&](int to, int a, int b) {
    program += "push.v -7:" + id(a) + "\npush.v -7:" + id(b) + "\nadd.v.v\npop.v.v -7:" + id(to) + "\n";
  };
  program += "push.e 0\npop.v.i -7:100200\ntop:\npush.v -7:100200\npush.e 10\nsge.i.v\nbt done\n";
  sum(1, 1, 2);    // both slotted
  sum(65, 65, 2);  // one slotted
  program += "push.v -7:" + id(66) + "\npush.e 1\nadd.i.v\npop.v.v -7:" + id(2) + "\n";
  sum(66, 66, 67);  // neither
  program += "push.v -7:100200\npush.e 1\nconv.i.v\nadd.v.v\npop.v.v -7:100200\nb top\ndone:\n";
  program += "push.v -7:" + id(1) + "\npush.v -7:" + id(65) + "\nadd.v.v\npush.v -7:" + id(2) +
             "\nadd.v.v\npush.v -7:" + id(66) + "\nadd.v.v\n";
  double l1 = 1, l2 = 2, l65 = 65, l66 = 66;
  for (int i = 0; i < 10; ++i) {
    l1 += l2;
    l65 += l2;
    l2 = l66 + 1;
    l66 += 67;
  }
  for (int general = 0; general < 2; ++general) {
    g_VMGeneralDispatchOnly = general == 1;
    RValue r = Run(program);
    g_VMGeneralDispatchOnly = false;
    EXPECT_EQ(Error(), "");
    EXPECT_EQ(RealOf(r), l1 + l65 + l2 + l66) << (general ? "general" : "decoded");
  }
}

// An instance with a variable list of its own (or none).
struct ListInstance : ScriptInstance {
  explicit ListInstance(bool withList) {
    if (withList) i_variables = new CVariableList();
  }
  ~ListInstance() { delete i_variables; }
  double Real(int id) {
    RValue v{};
    i_variables->GetVar(id, -1, &v);
    return v.val;
  }
};

// Self's and other's variables in fused forms, through the decoded code and the general
// handlers alike; an instance without a variable list takes the general bodies.
TEST_F(VMFusedFormsOnInstances, SelfAndOtherVariables) {
  const std::string program = R"(
      push.e 3
      pop.v.i -1:100001
      push.e 4
      pop.v.i -2:100001
      push.e 0
      pop.v.i -7:100009
    top:
      push.v -7:100009
      push.e 50
      sge.i.v
      bt done
      push.v -1:100001
      push.v -2:100001
      add.v.v
      pop.v.v -1:100001
      push.v -2:100001
      push.e 7
      mod.i.v
      pop.v.v -2:100002
      push.v -2:100001
      push.e 1
      add.i.v
      pop.v.v -2:100001
      push.v -7:100009
      push.e 1
      add.i.v
      pop.v.v -7:100009
      b top
    done:
      push.v -1:100001
      push.v -2:100002
      add.v.v
  )";
  double results[2];
  for (int general = 0; general < 2; ++general) {
    ListInstance self(true), other(true);
    g_VMGeneralDispatchOnly = general == 1;
    RValue r = Run(program, &self, &other);
    g_VMGeneralDispatchOnly = false;
    EXPECT_EQ(Error(), "");
    results[general] = RealOf(r);
    EXPECT_EQ(self.Real(100001), 3 + 4 * 50 + 49 * 50 / 2);
    EXPECT_EQ(other.Real(100001), 54);
  }
  EXPECT_EQ(results[0], results[1]);
  EXPECT_EQ(results[0], 3 + 4 * 50 + 49 * 50 / 2 + 53 % 7);
  // No list at all: the stores and reads are the general bodies' (which report or skip).
  ListInstance bare(false);
  RValue fast = Run("push.e 1\npop.v.i -1:100001\npush.v -1:100001\npush.e 2\nadd.i.v", &bare);
  const std::string fastError = Error();
  g_VMGeneralDispatchOnly = true;
  RValue general = Run("push.e 1\npop.v.i -1:100001\npush.v -1:100001\npush.e 2\nadd.i.v", &bare);
  g_VMGeneralDispatchOnly = false;
  EXPECT_EQ(fastError, Error());
  EXPECT_EQ(RValue_GetKind(&fast), RValue_GetKind(&general));
  RValue_Free(&fast);
  RValue_Free(&general);
}

// One script's decoded form run with a self that has no variable list, then with one that has,
// then without again: the entry that found no list must find the second self's variable, and
// the third run must report as the first did.
TEST_F(VMFusedFormsOnInstances, AFormRunWithAndWithoutAList) {
  AddScript(0, "push.v -1:100001\npush.e 2\nadd.i.v\nret.v");
  ListInstance bare(false), listed(true);
  RValue nine = RValue_MakeReal(9);
  listed.i_variables->SetVar(100001, -1, &nine);
  for (int general = 0; general < 2; ++general) {
    g_VMGeneralDispatchOnly = general == 1;
    RValue first = Run("call.i 100000 0", &bare);
    const std::string firstError = Error();
    RValue second = Run("call.i 100000 0", &listed);
    const std::string secondError = Error();
    RValue third = Run("call.i 100000 0", &bare);
    g_VMGeneralDispatchOnly = false;
    EXPECT_NE(firstError, "");
    EXPECT_EQ(secondError, "");
    EXPECT_EQ(RealOf(second), 11) << (general ? "general" : "decoded");
    EXPECT_EQ(Error(), firstError);
    RValue_Free(&first);
    RValue_Free(&third);
  }
}

}  // namespace
