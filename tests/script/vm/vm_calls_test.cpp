// Calls: built-in functions, scripts with frames and argument slots, extension functions,
// ret and exit, and deep recursion without native recursion.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "script/arguments.h"
#include "script/vm/vm.h"
#include "script/vm/vm_call_path.h"
#include "support/vm_test_host.h"

namespace {

// The start of a recursion down to zero: argument0 (built-in 5 gives it) <= 0 returns 0, any
// other goes on at `recurse` with argument0 - 1 pushed.
const char* const kDownToZero = R"(
      call.i 5 0
      push.e 0
      sle.i.v
      bf recurse
      push.e 0
      conv.i.v
      ret.v
    recurse:
      call.i 5 0
      push.e 1
      sub.i.v
)";

// Script 1: f(n) = n <= 0 ? 0 : n + f(n - 1).
const std::string kSumDown = std::string(kDownToZero) + R"(
      call.i 100001 1
      call.i 5 0
      add.v.v
      ret.v
)";

class VMCalls : public VMTestHost {
 protected:
  void SetUp() override {
    VMTestHost::SetUp();
    // 1: sum of the arguments; 2: records its arguments' reals; 3: leaves the result alone.
    AddBuiltin(1, [](RValue& r, ScriptInstance*, ScriptInstance*, int argc, RValue* args) {
      double s = 0;
      for (int i = 0; i < argc; ++i) s += args[i].val;
      r.val = s;
    });
    AddBuiltin(2, [this](RValue& r, ScriptInstance*, ScriptInstance*, int argc, RValue* args) {
      seen.clear();
      for (int i = 0; i < argc; ++i) seen.push_back(args[i].val);
    });
    AddBuiltin(3, [](RValue&, ScriptInstance*, ScriptInstance*, int, RValue*) {});
    // 4: the current argument slots and count, as a text.
    AddBuiltin(4, [](RValue& r, ScriptInstance*, ScriptInstance*, int, RValue*) {
      std::string s = std::to_string(g_ArgumentCount) + ":";
      for (const RValue& a : g_Arguments) s += std::to_string(static_cast<int>(a.val)) + ",";
      r.str = VM_StrDup(s.c_str());
      r.kind = VALUE_STRING;
    });
    // The slots and their count as a run outside any script finds them, whatever a test before
    // this one left there.
    for (RValue& a : g_Arguments) {
      a.val = 0;
      a.kind = VALUE_REAL;
    }
    g_ArgumentCount = 0;
  }
  std::vector<double> seen;
};

TEST_F(VMCalls, BuiltinGetsArgumentZeroOnTop) {
  RValue r = Run("push.e 2\nconv.i.v\npush.e 1\nconv.i.v\ncall.i 2 2\npopz.v\ncall.i 3 0");
  EXPECT_EQ(seen, (std::vector<double>{1, 2}));
  EXPECT_EQ(RealOf(r), 0);  // an untouched result is real 0
  // Misaligned argument block (an int below it): still read correctly.
  r = Run("push.e 9\npush.e 5\nconv.i.v\npush.e 6\nconv.i.v\ncall.i 1 2\npopz.v\nconv.i.v");
  EXPECT_EQ(RealOf(r), 9);
}

TEST_F(VMCalls, ScriptSeesItsArgumentsAndCallerGetsThemBack) {
  AddScript(0, "call.i 4 0\nret.v");
  RValue r = Run(R"(
      push.e 8
      conv.i.v
      push.e 7
      conv.i.v
      call.i 100000 2
      popz.v
      push.e 3
      conv.i.v
      push.e 2
      conv.i.v
      push.e 1
      conv.i.v
      call.i 100000 3
      call.i 4 0
      add.v.v
  )");
  EXPECT_EQ(TextOf(r), "3:1,2,3,0,0,0,0,0,0,0,0,0,0,0,0,0,0:0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,");
}

TEST_F(VMCalls, ScriptWithoutReturnGivesRealZeroAndExitReturnsToCaller) {
  AddScript(0, "push.e 5\npopz.i");
  AddScript(1, "exit.i\npush.e 1\nconv.i.v\nret.v");
  AddScript(2, "push.s \"r\"\nconv.s.v\nret.v");
  EXPECT_EQ(RealOf(Run("call.i 100000 0\npush.e 4\nconv.i.v\nadd.v.v")), 4);
  EXPECT_EQ(RealOf(Run("call.i 100001 0\npush.e 6\nconv.i.v\nadd.v.v")), 6);
  RValue r = Run("call.i 100002 0\npush.s \"s\"\nconv.s.v\nadd.v.v");
  EXPECT_EQ(TextOf(r), "rs");
}

TEST_F(VMCalls, RecursionThousandsDeepKeepsEachLevel) {
  // f(n) = n <= 0 ? 0 : n + f(n - 1), keeping self and other: 2000 levels need far more than
  // one stack block.
  int wrongInstances = 0;
  AddBuiltin(5, [&](RValue& r, ScriptInstance* self, ScriptInstance* other, int, RValue*) {
    r.val = g_Arguments[0].val;
    if (self != FakeInstance(1) || other != FakeInstance(2)) ++wrongInstances;
  });
  AddScript(1, kSumDown);
  RValue r = Run("push.i 2000\nconv.i.v\ncall.i 100001 1", FakeInstance(1), FakeInstance(2));
  EXPECT_EQ(RealOf(r), 2000.0 * 2001 / 2);
  EXPECT_EQ(Error(), "");
  EXPECT_EQ(wrongInstances, 0);
}

TEST_F(VMCalls, MissingScriptAndBadCallTypeReport) {
  Run("call.i 100077 0");
  EXPECT_EQ(Error(), "call to non-existent script\n");
  Run(".word 0xda040000\n.word 0x00000001");  // call.b
  EXPECT_EQ(Error(), "DoCall :: Execution Engine type error");
}

TEST_F(VMCalls, IdsFrom500000AreExtensionFunctions) {
  int calledIndex = -1;
  static int* s_index;
  s_index = &calledIndex;
  g_VMLinks.callExtension = [](int32_t index, int argc, RValue* args, RValue* result) {
    *s_index = index;
    result->val = argc * 10 + args[0].val;
    return true;
  };
  RValue r = Run("push.e 4\nconv.i.v\ncall.i 500000 1");
  EXPECT_EQ(calledIndex, 0);
  EXPECT_EQ(RealOf(r), 14);
  Run("push.e 4\nconv.i.v\ncall.i 500003 1");
  EXPECT_EQ(calledIndex, 3);
}

}  // namespace

namespace {

TEST_F(VMCalls, EndlessRecursionReportsStackOverflowAndUnwinds) {
  AddScript(0, "push.e 1\nconv.i.v\ncall.i 100000 1\nret.v");
  g_Arguments[0].val = 5;
  g_ArgumentCount = 2;
  Run("call.i 100000 0");
  EXPECT_EQ(Error(), "Stack overflow...");
  EXPECT_EQ(g_Arguments[0].val, 5);
  EXPECT_EQ(g_ArgumentCount, 2);
  EXPECT_EQ(RealOf(Run("push.e 2\nconv.i.v")), 2);  // the next run is fine
}

}  // namespace

#include "script/error.h"
#include "script/vm/vm_error_hooks.h"

namespace {

TEST_F(VMCalls, ErrorReportSeesTheRunningCodeAndItsCallFrames) {
  VM_InstallErrorHooks();
  std::string seen;
  AddBuiltin(9, [&](RValue&, ScriptInstance*, ScriptInstance*, int, RValue*) {
    ErrorCodeFrame current;
    ASSERT_TRUE(g_ErrorHooks.currentCode(&current));
    seen = std::string(current.name) + " depth " + std::to_string(g_ErrorHooks.callDepth());
    ErrorCodeFrame frame;
    for (int i = 0; g_ErrorHooks.callFrame(i, &frame); ++i) seen += std::string(" < ") + frame.name;
  });
  AddScript(0, "call.i 9 0\nret.v");
  AddScript(1, "call.i 100000 0\nret.v");
  Run("call.i 100001 0");
  EXPECT_EQ(seen, "test_script depth 2 < test_script < test");
  ErrorCodeFrame none;
  EXPECT_FALSE(g_ErrorHooks.currentCode(&none));  // outside a run
}

}  // namespace

#include <pthread.h>

namespace {

// Script calls do not recurse on the native stack: 20,000 nested calls run on a thread whose
// native stack (512 KB) could not hold a fraction of that many native frames.
TEST_F(VMCalls, DeepRecursionRunsOnASmallNativeStack) {
  AddBuiltin(5, [](RValue& r, ScriptInstance*, ScriptInstance*, int, RValue*) { r.val = g_Arguments[0].val; });
  AddScript(1, kSumDown);
  struct Job {
    VMCalls* test;
    double result = -1;
  } job{this};
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstacksize(&attr, 512 * 1024);
  pthread_t thread;
  ASSERT_EQ(pthread_create(&thread, &attr, [](void* p) -> void* {
              auto* j = static_cast<Job*>(p);
              RValue r = j->test->Run("push.i 20000\nconv.i.v\ncall.i 100001 1");
              j->result = r.val;
              return nullptr;
            }, &job), 0);
  pthread_join(thread, nullptr);
  pthread_attr_destroy(&attr);
  EXPECT_EQ(job.result, 20000.0 * 20001 / 2);
  EXPECT_EQ(Error(), "");
}

}  // namespace

namespace {

// A script whose last value is returned at once (a push of a real straight before ret) and
// calls entered through the run loop's quick path (the callee already found in the same run)
// give what the general handlers give: the value, the caller's arguments and its stack.
TEST_F(VMCalls, QuickCallsAndReturnsMatchTheGeneralHandlers) {
  // Script 0: local = argument0 * 2 (through built-in 5), then returns the local; the words
  // after ret are never reached.
  AddBuiltin(5, [](RValue& r, ScriptInstance*, ScriptInstance*, int, RValue*) { r.val = g_Arguments[0].val; });
  AddScript(0, R"(
      call.i 5 0
      push.e 2
      mul.i.v
      pop.v.v -7:100001
      push.v -7:100001
      ret.v
      push.e 0
      popz.i
      push.e 0
      popz.i
  )");
  // Script 1: returns script 0 of its argument plus 1.
  AddScript(1, R"(
      call.i 5 0
      call.i 100000 1
      push.e 1
      add.i.v
      ret.v
  )");
  const char* program = R"(
      push.e 9
      push.e 4
      conv.i.v
      call.i 100001 1
      push.e 5
      conv.i.v
      call.i 100001 1
      add.v.v
      call.i 4 0
      popz.v
      conv.v.i
      add.i.i
      conv.i.v
  )";
  const int countBefore = g_ArgumentCount;
  RValue fast = Run(program);
  g_VMGeneralDispatchOnly = true;
  RValue general = Run(program);
  g_VMGeneralDispatchOnly = false;
  EXPECT_EQ(Error(), "");
  EXPECT_EQ(RealOf(fast), 9 + (4 * 2 + 1) + (5 * 2 + 1));
  EXPECT_EQ(RealOf(general), RealOf(fast));
  EXPECT_EQ(g_ArgumentCount, countBefore);
}

}  // namespace

namespace {

// Each script call has its own locals, taken from the pool only when the call stores one: a
// level that stores its local after its inner calls returned, one that stores it before, and a
// call that stores none all keep what is theirs.
TEST_F(VMCalls, EachCallKeepsItsOwnLocals) {
  AddBuiltin(5, [](RValue& r, ScriptInstance*, ScriptInstance*, int, RValue*) { r.val = g_Arguments[0].val; });
  // Script 1 (n): n <= 0 gives 0; else local a = n before the inner call, local b = 10 * n after
  // it, reads of an unset local give 0; returns inner + a + b.
  AddScript(1, R"(
      call.i 5 0
      push.e 0
      sle.i.v
      bf recurse
      push.v -7:100009
      ret.v
    recurse:
      call.i 5 0
      pop.v.v -7:100001
      call.i 5 0
      push.e 1
      sub.i.v
      call.i 100001 1
      call.i 5 0
      push.e 10
      mul.i.v
      pop.v.v -7:100002
      push.v -7:100001
      add.v.v
      push.v -7:100002
      add.v.v
      ret.v
  )");
  const size_t poolDepth = g_VMLocalDepth;
  RValue r = Run("push.e 7\npop.v.i -7:100001\npush.e 30\nconv.i.v\ncall.i 100001 1\npush.v -7:100001\nadd.v.v");
  EXPECT_EQ(Error(), "");
  EXPECT_EQ(RealOf(r), 11.0 * 30 * 31 / 2 + 7);
  EXPECT_EQ(g_VMLocalDepth, poolDepth);

  // An error caught three calls deep, with locals taken on the way: every list goes back.
  AddScript(2, "push.e 1\npop.v.i -7:100001\ncall.i 100003 0\nret.v");
  AddScript(3, "call.i 100004 0\npush.e 2\npop.v.i -7:100001\nret.v");
  AddScript(4, "push.e 3\npop.v.i -7:100001\npush.e 1\npush.e 0\ndiv.i.i");
  g_VMErrorsCaught = true;
  Run("push.e 4\npop.v.i -7:100001\ncall.i 100002 0");
  g_VMErrorsCaught = false;
  EXPECT_TRUE(g_VMErrorOccurred);
  EXPECT_EQ(g_VMLocalDepth, poolDepth);
}

// A script's locals live in a list taken per call and cleared on return, whose nodes any later
// list may reuse: reads and writes of the same code's locals across many calls, at several
// depths, each see their own call's variables.
TEST_F(VMCalls, LocalsOfRepeatedAndNestedCallsStayApart) {
  AddBuiltin(5, [](RValue& r, ScriptInstance*, ScriptInstance*, int, RValue*) { r.val = g_Arguments[0].val; });
  // Script 2: local 100001 = argument0 * 10; if argument0 > 0, local 100001 += f(argument0 - 1);
  // returns local 100001 + local 100002 (never stored: 0).
  AddScript(2, R"(
      call.i 5 0
      push.e 10
      mul.i.v
      pop.v.v -7:100001
      call.i 5 0
      push.e 0
      sle.i.v
      bt leaf
      push.v -7:100001
      call.i 5 0
      push.e 1
      sub.i.v
      call.i 100002 1
      add.v.v
      pop.v.v -7:100001
    leaf:
      push.v -7:100001
      push.v -7:100002
      add.v.v
      pop.v.v -7:100001
      push.v -7:100001
      ret.v
  )");
  // Main: the sum of f(3) over 50 calls, with a local of its own between them.
  RValue r = Run(R"(
      push.e 0
      pop.v.i -7:100001
      push.e 0
      pop.v.i -7:100003
    top:
      push.v -7:100003
      push.e 50
      sge.i.v
      bt done
      push.v -7:100001
      push.e 3
      conv.i.v
      call.i 100002 1
      add.v.v
      pop.v.v -7:100001
      push.v -7:100003
      push.e 1
      add.i.v
      pop.v.v -7:100003
      b top
    done:
      push.v -7:100001)");
  EXPECT_EQ(Error(), "");
  EXPECT_EQ(RealOf(r), 50 * (30 + 20 + 10 + 0));
}

// A call keeps the nodes of its locals in a row of its own: each case runs through the decoded
// form and through the general handlers alone, then once more after an error caught deep in
// calls that had taken locals, and must give the expected value every time.
struct LocalsCase {
  const char* name;
  const char* scripts[2];  // scripts 1 and 2 (100001, 100002)
  const char* program;
  double real;
};

TEST_F(VMCalls, LocalsKeepTheirCallsRowThroughCallsAndErrors) {
  AddBuiltin(5, [](RValue& r, ScriptInstance*, ScriptInstance*, int, RValue*) { r.val = g_Arguments[0].val; });
  // f(n): a = n; if n <= 0 return 0; r = f(n - 1); r += a; return r (locals read after the call).
  const char* const recursive = R"(
      call.i 5 0
      pop.v.v -7:100001
      push.v -7:100001
      push.e 0
      sle.i.v
      bf recurse
      push.e 0
      conv.i.v
      ret.v
    recurse:
      push.v -7:100001
      push.e 1
      sub.i.v
      call.i 100001 1
      pop.v.v -7:100002
      push.v -7:100002
      push.v -7:100001
      add.v.v
      pop.v.v -7:100002
      push.v -7:100002
      ret.v
  )";
  // g(): its own local 100001 = 7, returns it twice over.
  const char* const ownLocal = R"(
      push.e 7
      conv.i.v
      pop.v.v -7:100001
      push.v -7:100001
      push.v -7:100001
      add.v.v
      ret.v
  )";
  const LocalsCase cases[] = {
      {"RecursionWithLocals", {recursive, ownLocal}, "push.e 60\nconv.i.v\ncall.i 100001 1",
       60.0 * 61 / 2},
      // The caller reads its local before any list exists, calls g, and only then stores it.
      {"LocalFirstStoredAfterANestedCall", {recursive, ownLocal}, R"(
          push.v -7:100001
          call.i 100002 0
          add.v.v
          push.e 5
          conv.i.v
          pop.v.v -7:100001
          push.v -7:100001
          add.v.v)", 19},
      // The caller's local is read (missing, so 0) and first stored inside a loop, each
      // iteration after a call whose own local of the same id takes a list first.
      {"LocalFirstStoredInsideALoopAfterANestedCall", {recursive, ownLocal}, R"(
          push.e 0
          conv.i.v
          pop.v.v -7:100003
        again:
          call.i 100002 0
          push.v -7:100001
          push.e 1
          add.i.v
          pop.v.v -7:100001
          push.v -7:100001
          add.v.v
          pop.v.v -7:100004
          push.v -7:100003
          push.e 1
          add.i.v
          pop.v.v -7:100003
          push.v -7:100003
          push.e 5
          slt.i.v
          bt again
          push.v -7:100001
          push.v -7:100004
          add.v.v)", 5 + 14 + 5},
      // The caller's locals around a recursive call and a call with a local of the same id.
      {"CallerLocalsAroundCalls", {recursive, ownLocal}, R"(
          push.e 3
          conv.i.v
          pop.v.v -7:100001
          push.e 10
          conv.i.v
          call.i 100001 1
          call.i 100002 0
          add.v.v
          push.v -7:100001
          push.v -7:100001
          mul.v.v
          add.v.v)", 55 + 14 + 9},
  };
  for (int round = 0; round < 3; ++round) {
    g_VMGeneralDispatchOnly = round == 1;
    for (const LocalsCase& c : cases) {
      SCOPED_TRACE(std::string(c.name) + " round " + std::to_string(round));
      AddScript(1, c.scripts[0]);
      AddScript(2, c.scripts[1]);
      RValue r = Run(c.program);
      EXPECT_EQ(Error(), "");
      EXPECT_EQ(RealOf(r), c.real);
    }
    g_VMGeneralDispatchOnly = false;
    if (round == 1) {
      // An error caught three calls deep, each with a local: the next run starts clean.
      AddScript(3, "push.e 1\npop.v.i -7:100001\ncall.i 100004 0\nret.v");
      AddScript(4, "push.e 3\npop.v.i -7:100001\npush.e 1\npush.e 0\ndiv.i.i");
      g_VMErrorsCaught = true;
      Run("push.e 4\npop.v.i -7:100001\ncall.i 100003 0");
      g_VMErrorsCaught = false;
      EXPECT_TRUE(g_VMErrorOccurred);
    }
  }
}

}  // namespace

namespace {

// A script call from decoded code starts the callee's form kept in the call path's cache entry
// once the form is ready; freeing any decoded form in between (the epoch moves on) makes the
// next call look the form up again. Both give what the general handlers give.
struct KeptFormCase {
  const char* name;
  const char* prefix;  // words before the recursive body of script 1
  int n;
  bool kept;  // the cache entry holds a good form once the outer call has returned
};

TEST_F(VMCalls, CalleeFormKeptByTheCallPathMatchesTheGeneralHandlers) {
  AddBuiltin(5, [](RValue& r, ScriptInstance*, ScriptInstance*, int, RValue*) { r.val = g_Arguments[0].val; });
  // 6: decodes and frees a throwaway form, as freeing a code object's form does.
  AddBuiltin(6, [](RValue&, ScriptInstance*, ScriptInstance*, int, RValue*) {
    static const VMAssembly throwaway = VM_Assemble("push.e 1\npopz.i\n");
    VM_FreeDecoded(VM_Decode(throwaway.bytes(), throwaway.size()));
  });
  // 7: whether the call path holds a good form of script 1 at this point of the run.
  bool kept = false;
  AddBuiltin(7, [&kept](RValue&, ScriptInstance*, ScriptInstance*, int, RValue*) {
    kept = VM_KeptForm(g_VMScriptCache[1]) != nullptr;
  });
  const KeptFormCase cases[] = {
      {"plain recursion", "", 60, true},
      {"a form freed on every call", "call.i 6 0\npopz.v\n", 60, false},
      {"one call", "", 0, false},
  };
  for (const KeptFormCase& c : cases) {
    SCOPED_TRACE(c.name);
    DropScriptForms();
    AddScript(1, std::string(c.prefix) + kSumDown);
    const std::string program =
        "push.e " + std::to_string(c.n) + "\nconv.i.v\ncall.i 100001 1\ncall.i 7 0\npopz.v\n";
    kept = !c.kept;
    RValue fast = Run(program);
    EXPECT_EQ(kept, c.kept);
    g_VMGeneralDispatchOnly = true;
    RValue general = Run(program);
    g_VMGeneralDispatchOnly = false;
    EXPECT_EQ(Error(), "");
    EXPECT_EQ(RealOf(fast), c.n * (c.n + 1) / 2);
    EXPECT_EQ(RealOf(general), RealOf(fast));
  }
}

}  // namespace

namespace {

// The pushes of `count` arguments with values first, first + 1, ... (argument0 on top).
std::string PushArguments(int count, int first) {
  std::string text;
  for (int i = count - 1; i >= 0; --i) text += "push.e " + std::to_string(first + i) + "\nconv.i.v\n";
  return text;
}

// The argument slots as built-in 4 shows them: `count` values from `first`, the rest 0.
std::string SlotsText(int count, int first) {
  std::string s = std::to_string(count) + ":";
  for (int i = 0; i < SCRIPT_ARGUMENT_COUNT; ++i) s += std::to_string(i < count ? first + i : 0) + ",";
  return s;
}

struct SlotsCase {
  const char* name;
  int callerCount;  // the middle script's arguments
  int calleeCount;  // the arguments it passes to the inner script
};

// A frame record keeps the caller's first slots itself and the others beside it: whatever the
// counts on either side, the caller finds its slots as they were once the callee returned, and
// the callee saw only its own.
TEST_F(VMCalls, CallerSlotsComeBackForEveryCountOnEitherSide) {
  const SlotsCase cases[] = {
      {"none around three", 0, 3}, {"three around none", 3, 0}, {"five around one", 5, 1},
      {"one around five", 1, 5},   {"two around two", 2, 2},    {"four around four", 4, 4},
      {"all around all", 16, 16},  {"all around none", 16, 0},  {"three around all", 3, 16},
  };
  // Script 0 gives the slots it sees; script 1 calls it with its own count of values from 40
  // and gives that text followed by its own slots after the return.
  AddScript(0, "call.i 4 0\nret.v");
  for (const SlotsCase& c : cases) {
    SCOPED_TRACE(c.name);
    AddScript(1, PushArguments(c.calleeCount, 40) + "call.i 100000 " + std::to_string(c.calleeCount) +
                     "\ncall.i 4 0\npush.s \"|\"\nconv.s.v\nadd.v.v\nadd.v.v\nret.v");
    const std::string program =
        PushArguments(c.callerCount, 1) + "call.i 100001 " + std::to_string(c.callerCount);
    const std::string expected = SlotsText(c.calleeCount, 40) + SlotsText(c.callerCount, 1) + "|";
    RValue fast = Run(program);
    EXPECT_EQ(Error(), "");
    EXPECT_EQ(TextOf(fast), expected);
    g_VMGeneralDispatchOnly = true;
    RValue general = Run(program);
    g_VMGeneralDispatchOnly = false;
    EXPECT_EQ(TextOf(general), expected);
  }
}

// Each level of a recursion with four arguments keeps its own fourth one (kept beside the frame
// records, whose store grows while the outer levels wait), and an error deep inside gives the
// slots written before the run back.
TEST_F(VMCalls, SlotsBeyondTheFrameRecordSurviveRecursionAndUnwind) {
  AddBuiltin(5, [](RValue& r, ScriptInstance*, ScriptInstance*, int, RValue*) { r.val = g_Arguments[0].val; });
  AddBuiltin(6, [](RValue& r, ScriptInstance*, ScriptInstance*, int, RValue*) { r.val = g_Arguments[3].val; });
  // f(n, 0, 0, n) = n <= 0 ? 0 : f(n - 1, 0, 0, n - 1) + argument3.
  AddScript(1, std::string(kDownToZero) + R"(
      push.e 0
      conv.i.v
      push.e 0
      conv.i.v
      call.i 5 0
      push.e 1
      sub.i.v
      call.i 100001 4
      call.i 6 0
      add.v.v
      ret.v
  )");
  const char* program = "push.e 300\nconv.i.v\npush.e 0\nconv.i.v\npush.e 0\nconv.i.v\n"
                        "push.e 300\nconv.i.v\ncall.i 100001 4";
  EXPECT_EQ(RealOf(Run(program)), 300.0 * 301 / 2);
  EXPECT_EQ(Error(), "");
  g_VMGeneralDispatchOnly = true;
  EXPECT_EQ(RealOf(Run(program)), 300.0 * 301 / 2);
  g_VMGeneralDispatchOnly = false;

  // Endless recursion with three arguments under a caller that had written five slots.
  AddScript(0, PushArguments(3, 7) + "call.i 100000 3\nret.v");
  for (int i = 0; i < 5; ++i) g_Arguments[i].val = 20 + i;
  g_ArgumentCount = 5;
  Run("call.i 100000 0");
  EXPECT_EQ(Error(), "Stack overflow...");
  for (int i = 0; i < 5; ++i) EXPECT_EQ(g_Arguments[i].val, 20 + i) << i;
  EXPECT_EQ(g_Arguments[5].val, 0);
  EXPECT_EQ(g_ArgumentCount, 5);
}

}  // namespace
