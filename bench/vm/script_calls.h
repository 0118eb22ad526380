// The two built-ins the script benchmarks register: out(...) appends its arguments to
// g_BenchOutput (whole reals without a fraction), bench_strlen(s) gives the byte length of a
// string. Included by one source of each benchmark program.
#pragma once

#include <cstdio>
#include <cstring>
#include <string>

#include "base/memory_manager.h"
#include "script/function_table.h"
#include "script/rvalue.h"

inline std::string g_BenchOutput;

inline void BenchOut(RValue& result, ScriptInstance*, ScriptInstance*, int argc, RValue* args) {
  for (int i = 0; i < argc; ++i) {
    if ((args[i].kind & KIND_MASK) == VALUE_REAL) {
      char text[64];
      std::snprintf(text, sizeof text, "%.0f", args[i].val);
      g_BenchOutput += text;
    } else {
      char* text = RValue_ToText(&args[i]);
      g_BenchOutput += text;
      QX_FREE(text);
    }
  }
  result.kind = VALUE_REAL;
  result.val = 0;
}

inline void BenchStrLen(RValue& result, ScriptInstance*, ScriptInstance*, int argc, RValue* args) {
  const bool text = argc > 0 && (args[0].kind & KIND_MASK) == VALUE_STRING && args[0].str;
  result.kind = VALUE_REAL;
  result.val = text ? static_cast<double>(std::strlen(args[0].str)) : 0.0;
}

// Registers both under their script names.
inline void BenchRegisterScriptCalls() {
  Function_Add("out", BenchOut, -1);
  Function_Add("bench_strlen", BenchStrLen, 1);
}
