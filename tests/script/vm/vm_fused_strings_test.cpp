// String values in decoded code: string elements read sharing their text, stored into
// variables by the read's own entry, tested by a switch's chain of case tests, and string
// variables pushed sharing their text. Each program runs through the decoded form and through
// the general handlers alone; both must give the same value, error and branch count.
#include <gtest/gtest.h>

#include "support/fused_forms_check.h"

namespace {

using fused_forms::Case;

class VMFusedStrings : public fused_forms::VMFusedForms {};

TEST_P(VMFusedStrings, SameOutcomeAsTheGeneralHandlers) { CheckSameOutcome(GetParam()); }

// Local ids: 100001 i, 100003 s, 100004 j, 100010 a, 100011 b, 100013 k, 100014 k2, 100015 c2,
// 100016 an array never set.
const Case kCases[] = {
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
        )" FUSED_STEP("-7:100001", "4", "top") R"(
        push.e 0
        pop.v.i -7:100004
        )" FUSED_INDEX("-7:100004") R"(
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
        )" FUSED_INDEX("-7:100001") R"(
        pop.v.v stack:100010[]
        )" FUSED_INDEX("-7:100001") R"(
        push.v stack:100010[])", 5, false},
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
        )" FUSED_STEP("-7:100001", "12", "top") R"(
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
        )" FUSED_INDEX("-7:100001") R"(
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
        )" FUSED_INDEX("-7:100001") R"(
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

INSTANTIATE_TEST_SUITE_P(Strings, VMFusedStrings,
                         ::testing::ValuesIn(fused_forms::WithTails(kCases)),
                         testnames::RowName<fused_forms::Case>);

}  // namespace
