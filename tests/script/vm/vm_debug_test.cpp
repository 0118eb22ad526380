// Run-time errors (fatal and caught), the array-index check, breakpoints and single stepping.
#include <gtest/gtest.h>

#include <vector>

#include "base/memory_manager.h"
#include "script/arguments.h"
#include "script/vm/instruction.h"
#include "script/vm/vm.h"
#include "script/vm/vm_debug.h"
#include "script/vm/vm_strings.h"
#include "support/vm_test_host.h"

namespace {

class VMDebug : public VMTestHost {
 protected:
  void SetUp() override {
    VMTestHost::SetUp();
    VM_Init();
  }
  void TearDown() override {
    VM_ClearAllBreakpoints();
    g_VMSingleStep = false;
    g_VMBreakPending = false;
    VMTestHost::TearDown();
  }
  RValue RunWords(std::vector<uint32_t>& words, const int32_t* lines = nullptr, int lineCount = 0,
                  VMDecodedCode** decoded = nullptr) {
    RValue r{};
    VMCodeRef code;
    code.decoded = decoded;
    code.words = reinterpret_cast<const uint8_t*>(words.data());
    code.size = static_cast<int32_t>(words.size() * 4);
    code.lines = lines;
    code.lineCount = lineCount;
    code.source = &words;
    VM_ExecCode(code, nullptr, nullptr, &r);
    return r;
  }
};

TEST_F(VMDebug, ArrayIndexCheck) {
  Run("push.i 32000\nbreak 0xffff");
  EXPECT_EQ(Error(), "Array index must be < 32000");
  Run("push.i -1\nbreak 0xffff");
  EXPECT_EQ(Error(), "Array index must be +'ve");
  EXPECT_EQ(RealOf(Run("push.i 31999\nbreak 0xffff\nconv.i.v")), 31999);
  EXPECT_EQ(Error(), "");
  EXPECT_EQ(RealOf(Run("push.e 3\nbreak 7\nconv.i.v")), 3);  // other codes do nothing
}

TEST_F(VMDebug, CaughtErrorStopsOnlyThatRunAndUnwindsFrames) {
  g_VMErrorsCaught = true;
  RValue r = Run("push.e 1\npush.e 0\ndiv.i.i\nconv.i.v");
  EXPECT_TRUE(g_VMErrorOccurred);
  EXPECT_EQ(Error(), "");  // nothing shown
  EXPECT_STREQ(VM_LastError(), "DoDiv :: Divide by zero");
  EXPECT_EQ(RealOf(r), 0);  // result untouched

  // An error two script calls deep: the caller's arguments and count come back, the strings
  // the run left on its stack are freed.
  AddScript(0, "push.s \"left\"\npush.s \"over\"\npush.e 1\nconv.i.v\ncall.i 100001 1");
  AddScript(1, "push.s \"more\"\npush.e 1\npush.e 0\nmod.i.i");
  g_Arguments[0].val = 42;
  g_Arguments[0].kind = VALUE_REAL;
  g_ArgumentCount = 3;
  uint32_t live = VMString_LiveCount();
  g_VMErrorOccurred = false;
  Run("push.s \"x\"\npush.e 5\nconv.i.v\ncall.i 100000 1\npopz.v");
  EXPECT_TRUE(g_VMErrorOccurred);
  EXPECT_EQ(g_Arguments[0].val, 42);
  EXPECT_EQ(g_ArgumentCount, 3);
  EXPECT_EQ(VMString_LiveCount(), live);
  g_VMErrorsCaught = false;
  // The next run works normally.
  EXPECT_EQ(RealOf(Run("push.e 2\nconv.i.v")), 2);
}

// A caught error frees the variable values the run left on its stack: a string read from a
// variable (its text shared with the variable) must not outlive the variable. Measured by the
// memory manager's blocks in use, which a leaked text keeps above the level before the run.
TEST_F(VMDebug, CaughtErrorFreesVariableValuesLeftOnTheStack) {
  // Each run stores a made text into a local, leaves copies of it on the stack, then fails.
  AddScript(0, R"(
      push.s "in"
      push.s "ner"
      add.s.s
      pop.v.s -7:100021
      push.v -7:100021
      push.e 1
      push.e 0
      div.i.i
  )");
  // A script between: its own copy of a made text waits under its call of the failing script.
  AddScript(2, R"(
      push.s "x"
      push.s "y"
      add.s.s
      pop.v.s -7:100022
      push.v -7:100022
      push.e 1
      conv.i.v
      call.i 100000 1
      add.v.v
      ret.v
  )");
  const struct {
    const char* name;
    const char* program;
  } cases[] = {
      {"two copies, then a division by zero", R"(
          push.s "ab"
          push.s "cd"
          add.s.s
          pop.v.s -7:100020
          push.v -7:100020
          push.e 2
          push.v -7:100020
          push.e 1
          push.e 0
          div.i.i
      )"},
      {"a copy under a failing call", R"(
          push.s "ab"
          push.s "cd"
          add.s.s
          pop.v.s -7:100020
          push.v -7:100020
          push.e 3
          conv.i.v
          call.i 100000 1
          popz.v
      )"},
      {"copies at three call depths", R"(
          push.s "ab"
          push.s "cd"
          add.s.s
          pop.v.s -7:100020
          push.v -7:100020
          push.e 4
          conv.i.v
          call.i 100002 1
          popz.v
      )"},
  };
  g_VMErrorsCaught = true;
  for (const auto& c : cases) {
    Run(c.program);  // the first run takes the blocks kept for reuse (stack, local lists)
    g_VMErrorOccurred = false;
    const int64_t blocks = MemoryManager::BlocksInUse();
    const uint32_t live = VMString_LiveCount();
    Run(c.program);
    EXPECT_TRUE(g_VMErrorOccurred) << c.name;
    EXPECT_EQ(MemoryManager::BlocksInUse(), blocks) << c.name;
    EXPECT_EQ(VMString_LiveCount(), live) << c.name;
  }
  g_VMErrorsCaught = false;
  // The next run works normally.
  EXPECT_EQ(RealOf(Run("push.e 2\nconv.i.v")), 2);
}

TEST_F(VMDebug, BreakpointTable) {
  std::vector<uint32_t> words(300, 0);
  for (int i = 0; i < 255; ++i) EXPECT_EQ(VM_AddBreakpoint(&words[i]), i);
  EXPECT_EQ(VM_AddBreakpoint(&words[299]), VM_BREAKPOINT_NONE);  // the 256th
  EXPECT_EQ(VM_BreakpointAddress(255), nullptr);
  EXPECT_EQ(VM_AddBreakpoint(&words[3]), 3);  // already set: same entry
  EXPECT_EQ(VM_DeleteBreakpoint(&words[3]), 3);
  EXPECT_EQ(VM_DeleteBreakpoint(&words[3]), VM_BREAKPOINT_NONE);
  EXPECT_EQ(VM_AddBreakpoint(&words[299]), 3);  // the freed entry is reused
  VM_ClearAllBreakpoints();
  EXPECT_EQ(VM_BreakpointAddress(0), nullptr);
}

// Deleting or clearing breakpoints while they are written into the code puts the instructions
// back: a break word left behind would stand in for its instruction for good.
TEST_F(VMDebug, DeletingOrClearingWrittenBreakpointsRestoresTheCode) {
  VMAssembly a = VM_Assemble("push.e 1\npush.d 2.5\nconv.d.v\nadd.v.i");
  std::vector<uint32_t> words = a.words;
  const std::vector<uint32_t> original = words;
  for (bool clearAll : {false, true}) {
    VM_AddBreakpoint(&words[0]);
    VM_AddBreakpoint(&words[1]);
    VM_InsertBreakpoints();
    ASSERT_EQ(words[1], VM_BREAKPOINT_WORD);
    if (clearAll) {
      VM_ClearAllBreakpoints();
      EXPECT_EQ(words, original);
    } else {
      VM_DeleteBreakpoint(&words[1]);
      EXPECT_EQ(words[1], original[1]);
      EXPECT_EQ(words[0], VM_BREAKPOINT_WORD);  // still set
      VM_RemoveBreakpoints();
      VM_ClearAllBreakpoints();
      EXPECT_EQ(words, original);
    }
    EXPECT_EQ(RealOf(RunWords(words)), 3.5);
  }
}

TEST_F(VMDebug, BreakpointPausesThenRunsTheWholeInstruction) {
  VMAssembly a = VM_Assemble("push.e 1\npush.d 2.5\nconv.d.v\nadd.v.i");
  std::vector<uint32_t> words = a.words;
  uint32_t original = words[1];
  EXPECT_EQ(VM_AddBreakpoint(&words[1]), 0);  // on the 12-byte push.d
  VM_InsertBreakpoints();
  EXPECT_EQ(words[1], VM_BREAKPOINT_WORD);
  debuggerConnected = true;
  uint32_t seenWord = 0;
  onPause = [&] { seenWord = words[1]; };
  RValue r = RunWords(words);
  EXPECT_EQ(pauseCount, 1);
  EXPECT_EQ(seenWord, original);  // taken out while paused
  EXPECT_EQ(words[1], VM_BREAKPOINT_WORD);  // and back afterwards
  EXPECT_EQ(RealOf(r), 3.5);
  VM_RemoveBreakpoints();
  EXPECT_EQ(words[1], original);
  // Without a debugger the instruction just runs.
  debuggerConnected = false;
  VM_InsertBreakpoints();
  EXPECT_EQ(RealOf(RunWords(words)), 3.5);
  EXPECT_EQ(pauseCount, 1);
  VM_RemoveBreakpoints();  // before the words go
}

TEST_F(VMDebug, SingleStepBreaksAtTheFirstInstructionOfTheNextLine) {
  // Line 1: offsets 0-7, line 2: from 8, line 3: from 20.
  VMAssembly a = VM_Assemble("push.e 1\npush.e 2\npush.d 4\npop.e.d 0 0\nconv.d.v\nadd.v.i\nadd.v.i");
  std::vector<uint32_t> words = a.words;
  const int32_t lines[] = {0, 1, 8, 2, 20, 3};
  debuggerConnected = true;
  int32_t pcAtPause = -1;
  onPause = [&] {
    VM_CurrentPosition(nullptr, nullptr, nullptr, &pcAtPause);
  };
  VM_StartSingleStep(&words, 1);
  RValue r = RunWords(words, lines, 3);
  EXPECT_EQ(pauseCount, 1);
  EXPECT_EQ(pcAtPause, 8);
  EXPECT_FALSE(g_VMSingleStep);
  EXPECT_EQ(RealOf(r), 7);
}

// A loop whose statements run from the code's decoded form: sums 0 .. 9999 into local 100002.
const char* const kSumLoop = R"(
    push.e 0
    pop.v.i -7:100001
    push.e 0
    pop.v.i -7:100002
  top:
    push.v -7:100001
    push.i 10000
    slt.i.v
    bf done
    push.v -7:100002
    push.v -7:100001
    add.v.v
    pop.v.v -7:100002
    push.v -7:100001
    push.e 1
    conv.i.v
    add.v.v
    pop.v.v -7:100001
    b top
  done:
    push.v -7:100002)";

// The word index of the loop body's add.v.v.
size_t AddWordOf(const std::vector<uint32_t>& words) {
  for (size_t i = 0; i < words.size(); ++i)
    if (words[i] == VM_Encode(OP_ADD, VMT_VAR, VMT_VAR)) return i;
  return 0;
}

TEST_F(VMDebug, BreakpointInsideAFusedStatementPausesOnEveryPass) {
  VMAssembly a = VM_Assemble(kSumLoop);
  ASSERT_TRUE(a.ok()) << a.error;
  std::vector<uint32_t> words = a.words;
  VMDecodedCode* form = nullptr;
  EXPECT_EQ(RealOf(RunWords(words, nullptr, 0, &form)), 49995000);
  ASSERT_NE(form, nullptr);  // built by the first run, kept for the next
  // On a word in the middle of the statement: the words run, and pause there on every pass.
  EXPECT_EQ(VM_AddBreakpoint(&words[AddWordOf(words)]), 0);
  VM_InsertBreakpoints();
  debuggerConnected = true;
  EXPECT_EQ(RealOf(RunWords(words, nullptr, 0, &form)), 49995000);
  EXPECT_EQ(pauseCount, 10000);
  // Taken out again: the form runs, nothing pauses.
  VM_RemoveBreakpoints();
  EXPECT_EQ(RealOf(RunWords(words, nullptr, 0, &form)), 49995000);
  EXPECT_EQ(pauseCount, 10000);
  VM_FreeDecoded(form);
}

TEST_F(VMDebug, BreakpointWrittenByThePumpStopsTheDecodedForm) {
  // The pump (every 4096 branches) writes the breakpoint in while the loop runs from its run
  // form: from then on every pass pauses, exactly as when every word runs on its own.
  VMAssembly a = VM_Assemble(kSumLoop);
  ASSERT_TRUE(a.ok()) << a.error;
  std::vector<uint32_t> words = a.words;
  debuggerConnected = true;
  g_VMLinks.processMessages = [] { VM_InsertBreakpoints(); };
  auto pausesOfOneRun = [&](bool general) {
    VM_AddBreakpoint(&words[AddWordOf(words)]);
    g_VMBranchCount = 0;
    pauseCount = 0;
    g_VMGeneralDispatchOnly = general;
    VMDecodedCode* form = nullptr;
    EXPECT_EQ(RealOf(RunWords(words, nullptr, 0, &form)), 49995000);
    g_VMGeneralDispatchOnly = false;
    VM_RemoveBreakpoints();
    VM_ClearAllBreakpoints();
    VM_FreeDecoded(form);
    return pauseCount;
  };
  const int fast = pausesOfOneRun(false);
  EXPECT_GT(fast, 0);
  EXPECT_LT(fast, 10000);
  EXPECT_EQ(fast, pausesOfOneRun(true));
}

}  // namespace

#include <string>

#include "base/console.h"

namespace {

std::string g_Captured;

TEST_F(VMDebug, InstructionAndCallTraceWriteTheirLines) {
  g_Captured.clear();
  Console_SetCaptureSink([](const char* text) { g_Captured += text; });
  VM_SetInstructionTrace(true);
  g_VMCallTrace = true;
  AddScript(0, "push.e 2\nconv.i.v\nret.v");
  RValue r = Run("call.i 100000 0");
  VM_SetInstructionTrace(false);
  g_VMCallTrace = false;
  Console_SetCaptureSink(nullptr);
  EXPECT_EQ(RealOf(r), 2);
  EXPECT_NE(g_Captured.find("script = test\n"), std::string::npos);
  EXPECT_NE(g_Captured.find("script call = test_script\n"), std::string::npos);
  EXPECT_NE(g_Captured.find("SP=00000010  "), std::string::npos);
  EXPECT_NE(g_Captured.find("push.e"), std::string::npos);
  EXPECT_NE(g_Captured.find("call.i"), std::string::npos);
}

TEST_F(VMDebug, GuardZoneReadsAsZerosInTheNextRun) {
  // Malformed code writes above the stack's top: a result where the stack ended empty (the
  // guard's first bytes), or, as its last instruction, a comparison of two values read from
  // the guard whose bool lands 28 bytes up with the stack pointer left outside. The next run
  // (on the same block) must read zeros there; the trace shows the 32 bytes from the top.
  const char* const dirtying[] = {
      "popz.i\npopz.i\npopz.i\npopz.i\npush.e 9\nadd.i.i",
      "popz.i\npopz.i\npopz.i\npopz.i\nsle.v.v",
  };
  for (const char* text : dirtying) {
    Run(text);
    g_Captured.clear();
    Console_SetCaptureSink([](const char* line) { g_Captured += line; });
    VM_SetInstructionTrace(true);
    Run("popz.i\npopz.i\npopz.i\npopz.i\npush.e 0\npopz.i");
    VM_SetInstructionTrace(false);
    Console_SetCaptureSink(nullptr);
    EXPECT_NE(g_Captured.find("SP=00000000  00000000:00000000:00000000:00000000:00000000:00000000:"
                              "00000000:00000000\n"),
              std::string::npos)
        << text << "\n" << g_Captured;
  }
}

}  // namespace

namespace {

TEST_F(VMDebug, BreakpointOnABranchAfterAComparisonStillPauses) {
  VMAssembly a = VM_Assemble("push.e 1\npush.e 2\nslt.i.i\nbt +2\npush.e 5\npush.e 9\nconv.i.v");
  std::vector<uint32_t> words = a.words;
  EXPECT_EQ(VM_AddBreakpoint(&words[3]), 0);  // the bt
  VM_InsertBreakpoints();
  debuggerConnected = true;
  RValue r = RunWords(words);
  EXPECT_EQ(pauseCount, 1);
  EXPECT_EQ(RealOf(r), 9);  // 1 < 2: the branch skipped push.e 5
  VM_RemoveBreakpoints();
}

}  // namespace

namespace {

// A script call made from decoded code keeps the entry its caller goes on at. What the callee
// does to the caller's code meanwhile must be seen on the return: a breakpoint written into the
// caller pauses there, and a caller's form freed is not gone on at.
TEST_F(VMDebug, ReturnSeesWhatTheCalleeDidToTheCallersCode) {
  VMAssembly a = VM_Assemble(
      "call.i 100000 0\npopz.v\ncall.i 100000 0\npush.e 1\nconv.i.v\nadd.v.v");
  ASSERT_TRUE(a.ok()) << a.error;
  AddScript(0, "call.i 7 0\nret.v");
  struct Case {
    const char* what;
    bool writeBreakpoint;  // else: free the caller's form
    int pauses;
  };
  const Case cases[] = {{"breakpoint written", true, 1}, {"caller's form freed", false, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<uint32_t> words = a.words;
    VMDecodedCode* form = nullptr;
    int calls = 0;
    AddBuiltin(7, [&](RValue&, ScriptInstance*, ScriptInstance*, int, RValue*) {
      if (++calls != 2) return;  // the second call is entered from the decoded form
      if (c.writeBreakpoint) {
        VM_InsertBreakpoints();
      } else {
        VM_FreeDecoded(form);
        form = nullptr;
      }
    });
    if (c.writeBreakpoint) VM_AddBreakpoint(&words[5]);  // the push.e after the second call
    debuggerConnected = true;
    pauseCount = 0;
    EXPECT_EQ(RealOf(RunWords(words, nullptr, 0, &form)), 1);
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(pauseCount, c.pauses);
    VM_RemoveBreakpoints();
    VM_ClearAllBreakpoints();
    VM_FreeDecoded(form);
  }
}

}  // namespace
