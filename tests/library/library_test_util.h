// Helpers of the library tests: values, built-in calls by name and captured reports.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/builtin_families.h"
#include "base/console.h"
#include "base/memory_manager.h"
#include "script/builtin_args.h"
#include "script/function_table.h"
#include "support/builtin_call.h"
#include "support/captured_messages.h"
#include "support/test_values.h"

namespace libtest {

inline RValue R(double d) { return testvalues::Real(d); }
// Borrows the text: such values are never released by the tests.
inline RValue T(const char* s) { return testvalues::BorrowedText(s); }

inline std::vector<std::string>& Reports() { return testvalues::CapturedReports(); }
inline std::vector<std::string>& ConsoleLines() { return testvalues::CapturedConsoleLines(); }

// Registers the built-in families once per test program.
inline void RegisterLibraryOnce() {
  int id;
  if (Function_Find("string_copy", &id)) return;
  Builtins_RegisterAll();
}

class LibraryTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { RegisterLibraryOnce(); }
  void SetUp() override { testvalues::StartCapture(Builtin_SetErrorSink); }
  void TearDown() override {
    testvalues::StopCapture(Builtin_SetErrorSink);
    RValue_Free(&m_Result);
  }
  // Calls a registered built-in with a zeroed result (real 0), as the engine does.
  RValue& Call(const char* name, std::vector<RValue> args, ScriptInstance* self = nullptr) {
    return testvalues::CallBuiltin(m_Result, 0, name, args, self);
  }
  double Num(const char* name, std::vector<RValue> args) {
    RValue& r = Call(name, std::move(args));
    EXPECT_EQ(r.kind, static_cast<uint32_t>(VALUE_REAL)) << name;
    return r.val;
  }
  std::string Str(const char* name, std::vector<RValue> args) {
    return testvalues::ResultText(Call(name, std::move(args)));
  }
  int ArgCount(const char* name) {
    int id = -1;
    if (!Function_Find(name, &id)) return -999;
    return Function_GetArgCount(id);
  }
  RValue m_Result{};
};

// Bit pattern of a double, to compare single-precision results exactly.
inline uint64_t Bits(double d) {
  uint64_t b;
  memcpy(&b, &d, sizeof b);
  return b;
}

}  // namespace libtest
