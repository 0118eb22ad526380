// The external_* built-ins: defining, calling and freeing functions of external libraries.
// The definitions and calls themselves belong to the extension layer (DLL_Define, DLL_Call,
// DLL_Free); these built-ins check their arguments and report. In Steam mode the built-ins are
// not registered at all.
#include "library/library_builtins.h"
#include "library/library_report.h"
#include "base/game_config.h"
#include "base/number.h"
#include "script/function_table.h"
#include "standin/external_calls.h"

namespace {

#define EXT_BUILTIN(name) \
  void F_##name(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg)

constexpr int kMaxArgs = 16;

const char* Text(const RValue& v) { return Library_Text(v); }

// Defines and reports a failure; the result is the id (-1 on failure).
void Define(RValue& result, const char* dll, const char* name, int callType, int argCount,
            const int* argTypes, int resultType) {
  int id = DLL_Define(dll, name, callType, argCount, argTypes, resultType);
  result.kind = VALUE_REAL;
  result.val = id;
  if (id == -1) Library_ReportRuntime("Error defining an external function.", false);
}

// external_define(dll, name, calltype, restype, argnumb, argtype1 .. argtypeN)
EXT_BUILTIN(external_define) {
  if (argc < 5 || Real_RoundToInt32(Library_Real(arg[4])) != argc - 5) {
    Library_ReportRuntime("Wrong number of arguments to external_define()", false);
    return;
  }
  int count = argc - 5;
  if (count > kMaxArgs) {
    Library_ReportRuntime("DLL functions can have at most 16 arguments", false);
    return;
  }
  int types[kMaxArgs];
  for (int i = 0; i < count; ++i) {
    int type = Real_RoundToInt32(Library_Real(arg[5 + i]));
    if (count > 4 && type != 0) {
      Library_ReportRuntime("DLL functions with more than 4 arguments cannot have string arguments",
                            false);
      return;
    }
    types[i] = type == 1 ? 1 : 0;
  }
  int resultType = Real_RoundToInt32(Library_Real(arg[3])) == 1 ? 1 : 0;
  Define(Result, Text(arg[0]), Text(arg[1]), Real_RoundToInt32(Library_Real(arg[2])), count, types,
         resultType);
}

// external_defineN(dll, name, argtype1 .. argtypeN, restype) for N = 0 to 4.
void DefineShort(RValue& result, int argc, RValue* arg, int count) {
  if (argc < count + 3) return;
  int types[4] = {0, 0, 0, 0};
  for (int i = 0; i < count; ++i)
    types[i] = Real_RoundToInt32(Library_Real(arg[2 + i])) == 1 ? 1 : 0;
  int resultType = Real_RoundToInt32(Library_Real(arg[2 + count])) == 1 ? 1 : 0;
  Define(result, Text(arg[0]), Text(arg[1]), 0, count, types, resultType);
}

// external_defineN(dll, name, restype) for N = 5 to 8: real arguments only.
void DefineReals(RValue& result, int argc, RValue* arg, int count) {
  if (argc < 3) return;
  int types[8] = {0, 0, 0, 0, 0, 0, 0, 0};
  int resultType = Real_RoundToInt32(Library_Real(arg[2])) == 1 ? 1 : 0;
  Define(result, Text(arg[0]), Text(arg[1]), 0, count, types, resultType);
}

EXT_BUILTIN(external_define0) { DefineShort(Result, argc, arg, 0); }
EXT_BUILTIN(external_define1) { DefineShort(Result, argc, arg, 1); }
EXT_BUILTIN(external_define2) { DefineShort(Result, argc, arg, 2); }
EXT_BUILTIN(external_define3) { DefineShort(Result, argc, arg, 3); }
EXT_BUILTIN(external_define4) { DefineShort(Result, argc, arg, 4); }
EXT_BUILTIN(external_define5) { DefineReals(Result, argc, arg, 5); }
EXT_BUILTIN(external_define6) { DefineReals(Result, argc, arg, 6); }
EXT_BUILTIN(external_define7) { DefineReals(Result, argc, arg, 7); }
EXT_BUILTIN(external_define8) { DefineReals(Result, argc, arg, 8); }

// external_call(id, arguments...): the arguments are passed as they stand.
EXT_BUILTIN(external_call) {
  if (argc < 1) return;
  DLL_Call(Real_RoundToInt32(Library_Real(arg[0])), argc - 1, arg + 1, &Result);
}

// external_callN(id, arg1 .. argN): copies of the arguments, released after the call.
EXT_BUILTIN(external_callN) {
  if (argc < 1) return;
  RValue copies[kMaxArgs] = {};
  int count = argc - 1 > kMaxArgs ? kMaxArgs : argc - 1;
  for (int i = 0; i < count; ++i) RValue_Copy(&copies[i], &arg[1 + i]);
  DLL_Call(Real_RoundToInt32(Library_Real(arg[0])), count, copies, &Result);
  for (int i = 0; i < count; ++i) RValue_Free(&copies[i]);
}

EXT_BUILTIN(external_free) {
  (void)Result;
  if (argc >= 1) DLL_Free(Text(arg[0]));
}

}  // namespace

void Misc_RegisterExternal() {
  if (g_CommandLineFlags.steam != 0) return;
  Function_Add("external_define", F_external_define, -1);
  Function_Add("external_call", F_external_call, -1);
  Function_Add("external_free", F_external_free, 1);
  Function_Add("external_define0", F_external_define0, 3);
  Function_Add("external_define1", F_external_define1, 4);
  Function_Add("external_define2", F_external_define2, 5);
  Function_Add("external_define3", F_external_define3, 6);
  Function_Add("external_define4", F_external_define4, 7);
  Function_Add("external_define5", F_external_define5, 3);
  Function_Add("external_define6", F_external_define6, 3);
  Function_Add("external_define7", F_external_define7, 3);
  Function_Add("external_define8", F_external_define8, 3);
  static const char* const kCallNames[9] = {"external_call0", "external_call1", "external_call2",
                                            "external_call3", "external_call4", "external_call5",
                                            "external_call6", "external_call7", "external_call8"};
  for (int n = 0; n <= 8; ++n) Function_Add(kCallNames[n], F_external_callN, n + 1);
}
