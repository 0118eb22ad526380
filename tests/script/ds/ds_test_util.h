// Helpers of the data-structure tests: values, built-in calls and captured reports.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/console.h"
#include "base/memory_manager.h"
#include "script/ds/ds.h"
#include "script/builtin_args.h"
#include "script/function_table.h"
#include "support/builtin_call.h"
#include "support/captured_messages.h"
#include "support/test_values.h"

namespace dstest {

inline RValue R(double d) { return testvalues::Real(d); }
// Borrows the text: such values are never released by the tests.
inline RValue T(const char* s) { return testvalues::BorrowedText(s); }
// An owned copy of a text (for values stored and released by the code under test).
using testvalues::OwnedText;

// The text of a block returned by a WriteToString, which is then freed.
inline std::string Take(char* text) {
  std::string s = text ? text : "";
  QX_FREE(text);
  return s;
}

inline std::vector<std::string>& Reports() { return testvalues::CapturedReports(); }
inline std::vector<std::string>& ConsoleLines() { return testvalues::CapturedConsoleLines(); }

class DSBuiltins : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    int id;
    if (!Function_Find("ds_list_create", &id)) DS_Register();
  }
  void SetUp() override {
    DS_DestroyAll();
    testvalues::StartCapture(Builtin_SetErrorSink);
  }
  void TearDown() override {
    testvalues::StopCapture(Builtin_SetErrorSink);
    RValue_Free(&m_Result);
    DS_DestroyAll();
  }
  // Calls a registered built-in; the result starts as the real -777 so that "unchanged" shows.
  RValue& Call(const char* name, std::vector<RValue> args) {
    return testvalues::CallBuiltin(m_Result, -777, name, args);
  }
  double Num(const char* name, std::vector<RValue> args) { return Call(name, std::move(args)).val; }
  std::string Str(const char* name, std::vector<RValue> args) {
    return testvalues::ResultText(Call(name, std::move(args)));
  }
  RValue m_Result{};
};

}  // namespace dstest
