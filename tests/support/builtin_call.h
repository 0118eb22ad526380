// Calling a registered built-in the way the engine does, for tests of built-in groups.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/memory_manager.h"
#include "script/function_table.h"
#include "script/rvalue.h"

namespace testvalues {

// Calls the built-in `name` with `args` into `result`: the old result is released and the new
// one starts as the real `preset`, so a built-in that leaves its result alone shows. A name
// that is not registered fails the test and leaves the preset.
inline RValue& CallBuiltin(RValue& result, double preset, const char* name,
                           std::vector<RValue>& args, ScriptInstance* self = nullptr) {
  int id = -1;
  EXPECT_TRUE(Function_Find(name, &id)) << name;
  RValue_Free(&result);
  result = RValue{};
  result.val = preset;
  if (id < 0) return result;
  Function_Record(id)->function(result, self, nullptr, static_cast<int>(args.size()),
                                args.data());
  return result;
}

// The text of a result, with markers for a non-string and for a string without text.
inline std::string ResultText(const RValue& r) {
  if (RValue_GetKind(&r) != VALUE_STRING) return "<not a string>";
  return r.str ? r.str : "<no text>";
}

// The body of a test's printing built-in: the text of every argument appended to `out`, with a
// space before each one when `out` already holds text; the result is the real 0.
inline void AppendArgumentTexts(std::string* out, RValue& result, int argc, RValue* args) {
  for (int i = 0; i < argc; ++i) {
    char* text = RValue_ToText(&args[i]);
    if (!out->empty()) *out += ' ';
    *out += text;
    QX_FREE(text);
  }
  result.kind = VALUE_REAL;
  result.val = 0;
}

}  // namespace testvalues
