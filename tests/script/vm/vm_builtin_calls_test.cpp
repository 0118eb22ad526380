// Built-in calls from bytecode through the function table's own call (made inline by the
// machine) and through any other hook: the same arguments, results, releases and reports.
#include <gtest/gtest.h>

#include <string>

#include "base/memory_manager.h"
#include "script/builtin_args.h"
#include "script/function_table.h"
#include "script/vm/vm.h"
#include "support/capture_console.h"
#include "support/vm_test_host.h"

namespace {

// Joins its arguments as text: reals as whole numbers, strings as they are ("3|ab|").
void Join(RValue& result, ScriptInstance*, ScriptInstance*, int argc, RValue* args) {
  std::string text;
  for (int i = 0; i < argc; ++i) {
    if (builtin_args::IsString(args[i])) text += builtin_args::Text(args[i]);
    else text += std::to_string(static_cast<long>(args[i].val));
    text += "|";
  }
  builtin_args::SetString(result, text.c_str());
}

// The number of arguments plus the first as a real (a result written as a real).
void CountPlusFirst(RValue& result, ScriptInstance*, ScriptInstance*, int argc, RValue* args) {
  builtin_args::SetReal(result, argc + builtin_args::Real(argc, args, 0));
}

class VMBuiltinCalls : public VMTestHost, public ::testing::WithParamInterface<bool> {
 protected:
  void SetUp() override {
    VMTestHost::SetUp();
    joinId = Function_Count();
    Function_Add("test_join", Join, -1);
    countId = Function_Count();
    Function_Add("test_count_plus_first", CountPlusFirst, -1);
    if (GetParam()) {
      // The table's own call, as the game world installs it.
      g_VMLinks.callBuiltin = Function_CallBuiltin;
      g_VMLinks.builtinName = [](int32_t id) -> const char* {
        const BuiltinFunction* record = Function_Record(id);
        return record != nullptr ? record->name : nullptr;
      };
    } else {
      // Another hook: the same routines, reached through the fake host.
      AddBuiltin(joinId, Join);
      AddBuiltin(countId, CountPlusFirst);
    }
  }
  std::string Call(int id, const std::string& pushes, int count) {
    return pushes + "call.i " + std::to_string(id) + " " + std::to_string(count) + "\n";
  }
  int joinId = 0;
  int countId = 0;
};

TEST_P(VMBuiltinCalls, ArgumentsResultsAndReleases) {
  const std::string two = "push.s \"ab\"\nconv.s.v\npush.e 3\nconv.i.v\n";  // 3 on top: argument 0
  struct Case {
    const char* name;
    std::string code;
    bool isText;
    std::string text;
    double real;
  } cases[] = {
      {"string result", Call(joinId, two, 2), true, "3|ab|", 0},
      {"no arguments", Call(joinId, "", 0), true, "", 0},
      {"real result, string argument released", Call(countId, two, 2), false, "", 5},
      // An int below the values puts them off the 8-byte boundary; the int survives the call.
      {"misaligned", "push.e 9\n" + Call(joinId, two, 2) + "popz.v\nconv.i.v\n", false, "", 9},
      {"misaligned real result", "push.e 9\n" + Call(countId, two, 2) + "popz.v\nconv.i.v\n", false, "", 9},
      {"result used twice", Call(joinId, two, 2) + "dup.v 0\nadd.v.v\n", true, "3|ab|3|ab|", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RValue warm = Run(c.code);  // the run's stack blocks are kept from the first run on
    RValue_Free(&warm);
    const int64_t blocks = MemoryManager::BlocksInUse();
    RValue r = Run(c.code);
    ASSERT_EQ(Error(), "");
    if (c.isText) EXPECT_EQ(TextOf(r), c.text);
    else EXPECT_EQ(RealOf(r), c.real);
    // Every argument and every result released exactly once.
    EXPECT_EQ(MemoryManager::BlocksInUse(), blocks);
  }
}

TEST_P(VMBuiltinCalls, AStringAmongRealsIsReleasedAtEveryPositionAndCount) {
  // One to five values, one of them a text made by a call (a block of its own, so a release
  // missed or made twice shows in the count of blocks), the others the reals 1, 2, ...
  for (int count = 1; count <= 5; ++count) {
    for (int position = 0; position < count; ++position) {
      SCOPED_TRACE("count " + std::to_string(count) + ", string at " + std::to_string(position));
      std::string pushes;
      for (int i = count - 1; i >= 0; --i) {  // argument 0 is pushed last
        if (i == position) pushes += Call(joinId, "push.s \"ab\"\nconv.s.v\n", 1);
        else pushes += "push.e " + std::to_string(i + 1) + "\nconv.i.v\n";
      }
      const std::string code = Call(countId, pushes, count);
      RValue warm = Run(code);
      RValue_Free(&warm);
      const int64_t blocks = MemoryManager::BlocksInUse();
      RValue r = Run(code);
      ASSERT_EQ(Error(), "");
      EXPECT_EQ(RealOf(r), count + (position == 0 ? 0 : 1));
      EXPECT_EQ(MemoryManager::BlocksInUse(), blocks);
    }
  }
}

TEST_P(VMBuiltinCalls, UnknownIdReportsAndGivesRealZero) {
  // Beyond the table, below it, and a record without a routine.
  const int withoutRoutine = Function_Count();
  Function_Add("test_without_routine", nullptr, 1);
  for (int id : {Function_Count() + 40, -5, withoutRoutine}) {
    SCOPED_TRACE(id);
    DebugConsoleCapture capture;
    RValue r = Run(Call(id, "push.s \"x\"\nconv.s.v\n", 1));
    EXPECT_EQ(RealOf(r), 0);
    const std::string expected = "call to non-existent function " + std::to_string(id) + "\n";
    EXPECT_EQ(capture.console.text, expected);
  }
}

TEST_P(VMBuiltinCalls, CallTraceNamesEachBuiltin) {
  DebugConsoleCapture capture;
  g_VMCallTrace = true;
  RValue r = Run(Call(countId, "push.e 4\nconv.i.v\n", 1));
  g_VMCallTrace = false;
  EXPECT_EQ(RealOf(r), 5);
  const std::string name = GetParam() ? "test_count_plus_first" : "test_builtin";
  EXPECT_EQ(capture.console.text, "script = test\nfunc call = " + name + "\n");
}

INSTANTIATE_TEST_SUITE_P(Hooks, VMBuiltinCalls, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return info.param ? "TableCall" : "OtherHook";
                         });

class VMExtensionCalls : public VMTestHost {};

TEST_F(VMExtensionCalls, StringArgumentsReleasedOnBothAlignments) {
  g_VMLinks.callExtension = [](int32_t, int argc, RValue* args, RValue* result) {
    builtin_args::SetReal(*result, argc * 10 + static_cast<double>(builtin_args::IsString(args[0])));
    return true;
  };
  for (const char* prefix : {"", "push.e 9\n"}) {
    SCOPED_TRACE(prefix);
    const std::string code = std::string(prefix) + "push.s \"abc\"\nconv.s.v\ncall.i 500000 1\n";
    RValue warm = Run(code);
    RValue_Free(&warm);
    const int64_t blocks = MemoryManager::BlocksInUse();
    RValue r = Run(code);
    EXPECT_EQ(RealOf(r), 11);
    EXPECT_EQ(MemoryManager::BlocksInUse(), blocks);
  }
}

}  // namespace
