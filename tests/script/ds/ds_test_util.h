// Helpers of the data-structure tests: values, built-in calls and captured reports.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/console.h"
#include "platform/memory_manager.h"
#include "script/ds/ds.h"
#include "script/ds/ds_report.h"
#include "script/function_table.h"

namespace dstest {

inline RValue R(double d) {
  RValue v{};
  v.val = d;
  return v;
}

// Borrows the text: such values are never released by the tests.
inline RValue T(const char* s) {
  RValue v{};
  v.kind = VALUE_STRING;
  v.str = const_cast<char*>(s);
  return v;
}

// An owned copy of a text (for values stored and released by the code under test).
inline RValue OwnedText(const char* s) {
  RValue v{};
  v.kind = VALUE_STRING;
  size_t n = std::char_traits<char>::length(s);
  v.str = static_cast<char*>(QX_ALLOC(static_cast<uint32_t>(n + 1), false));
  std::char_traits<char>::copy(v.str, s, n + 1);
  return v;
}

inline std::vector<std::string>& Reports() {
  static std::vector<std::string> r;
  return r;
}
inline std::vector<std::string>& ConsoleLines() {
  static std::vector<std::string> r;
  return r;
}

class DSBuiltins : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    int id;
    if (!Function_Find("ds_list_create", &id)) DS_Register();
  }
  void SetUp() override {
    DS_DestroyAll();
    Reports().clear();
    ConsoleLines().clear();
    DS_SetErrorSink([](const char* m, bool fatal) {
      Reports().push_back(std::string(fatal ? "FATAL:" : "") + m);
    });
    Console_SetCaptureSink([](const char* text) { ConsoleLines().push_back(text); });
  }
  void TearDown() override {
    DS_SetErrorSink(nullptr);
    Console_SetCaptureSink(nullptr);
    RValue_Free(&m_Result);
    DS_DestroyAll();
  }
  // Calls a registered built-in; the result starts as the real -777 so that "unchanged" shows.
  RValue& Call(const char* name, std::vector<RValue> args) {
    int id = -1;
    EXPECT_TRUE(Function_Find(name, &id)) << name;
    RValue_Free(&m_Result);
    m_Result = RValue{};
    m_Result.val = -777;
    if (id < 0) return m_Result;
    Function_Record(id)->function(m_Result, nullptr, nullptr, static_cast<int>(args.size()),
                                  args.data());
    return m_Result;
  }
  double Num(const char* name, std::vector<RValue> args) { return Call(name, std::move(args)).val; }
  std::string Str(const char* name, std::vector<RValue> args) {
    RValue& r = Call(name, std::move(args));
    if (RValue_GetKind(&r) != VALUE_STRING) return "<not a string>";
    return r.str ? r.str : "<no text>";
  }
  RValue m_Result{};
};

}  // namespace dstest
