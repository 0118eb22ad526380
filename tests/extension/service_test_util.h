// The fixture of the service built-in tests: the families registered once, the reports and
// console lines of each call captured, and calls by name with a result preset to real 0.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/builtin_families.h"
#include "script/builtin_args.h"
#include "script/function_table.h"
#include "support/builtin_call.h"
#include "support/captured_messages.h"

namespace exttest {

class ServiceTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    int id;
    if (!Function_Find("url_open", &id)) Builtins_RegisterAll();
  }
  void SetUp() override { testvalues::StartCapture(Builtin_SetErrorSink); }
  void TearDown() override {
    testvalues::StopCapture(Builtin_SetErrorSink);
    RValue_Free(&result_);
  }
  RValue& Call(const char* name, std::vector<RValue> args) {
    return testvalues::CallBuiltin(result_, 0, name, args);
  }
  std::vector<std::string>& Reports() { return testvalues::CapturedReports(); }
  std::vector<std::string>& Console() { return testvalues::CapturedConsoleLines(); }
  std::string Joined(const std::vector<std::string>& lines) {
    std::string all;
    for (const std::string& l : lines) all += l;
    return all;
  }

  RValue result_{};
};

}  // namespace exttest
