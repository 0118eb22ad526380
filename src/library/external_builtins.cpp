// The external_* built-ins: defining, calling and freeing functions of external libraries.
// The definitions and calls themselves belong to the extension layer (DLL_Define, DLL_Call,
// DLL_Free); these built-ins check their arguments and report. In Steam mode the built-ins are
// not registered at all.
#include "base/game_config.h"
#include "base/number.h"
#include "library/library_builtins.h"
#include "script/builtin_args.h"
#include "script/function_table.h"
#include "extension/external_calls.h"

using namespace builtin_args;

namespace {

constexpr int kMaxArgs = 16;

// Defines and reports a failure; the result is the id (-1 on failure).
void Define(RValue& result, const char* dll, const char* name, int callType, int argCount,
            const int* argTypes, int resultType) {
  int id = DLL_Define(dll, name, callType, argCount, argTypes, resultType);
  SetReal(result, id);
  if (id == -1) Builtin_ReportRuntime("Error defining an external function.", false);
}

// external_define(dll, name, calltype, restype, argnumb, argtype1 .. argtypeN)
BUILTIN(external_define) {
  if (argc < 5 || Nearest(arg[4]) != argc - 5) {
    Builtin_ReportRuntime("Wrong number of arguments to external_define()", false);
    return;
  }
  int count = argc - 5;
  if (count > kMaxArgs) {
    Builtin_ReportRuntime("DLL functions can have at most 16 arguments", false);
    return;
  }
  int types[kMaxArgs];
  for (int i = 0; i < count; ++i) {
    int type = Nearest(arg[5 + i]);
    if (count > 4 && type != 0) {
      Builtin_ReportRuntime("DLL functions with more than 4 arguments cannot have string arguments",
                            false);
      return;
    }
    types[i] = type == 1 ? 1 : 0;
  }
  int resultType = Nearest(arg[3]) == 1 ? 1 : 0;
  Define(Result, Text(arg[0]), Text(arg[1]), Nearest(arg[2]), count, types,
         resultType);
}

// external_defineN(dll, name, argtype1 .. argtypeN, restype) for N = 0 to 4.
void DefineShort(RValue& result, int argc, RValue* arg, int count) {
  if (argc < count + 3) return;
  int types[4] = {0, 0, 0, 0};
  for (int i = 0; i < count; ++i)
    types[i] = Nearest(arg[2 + i]) == 1 ? 1 : 0;
  int resultType = Nearest(arg[2 + count]) == 1 ? 1 : 0;
  Define(result, Text(arg[0]), Text(arg[1]), 0, count, types, resultType);
}

// external_defineN(dll, name, restype) for N = 5 to 8: real arguments only.
void DefineReals(RValue& result, int argc, RValue* arg, int count) {
  if (argc < 3) return;
  int types[8] = {0, 0, 0, 0, 0, 0, 0, 0};
  int resultType = Nearest(arg[2]) == 1 ? 1 : 0;
  Define(result, Text(arg[0]), Text(arg[1]), 0, count, types, resultType);
}

BUILTIN(external_define0) { DefineShort(Result, argc, arg, 0); }
BUILTIN(external_define1) { DefineShort(Result, argc, arg, 1); }
BUILTIN(external_define2) { DefineShort(Result, argc, arg, 2); }
BUILTIN(external_define3) { DefineShort(Result, argc, arg, 3); }
BUILTIN(external_define4) { DefineShort(Result, argc, arg, 4); }
BUILTIN(external_define5) { DefineReals(Result, argc, arg, 5); }
BUILTIN(external_define6) { DefineReals(Result, argc, arg, 6); }
BUILTIN(external_define7) { DefineReals(Result, argc, arg, 7); }
BUILTIN(external_define8) { DefineReals(Result, argc, arg, 8); }

// external_call(id, arguments...): the arguments are passed as they stand.
BUILTIN(external_call) {
  if (argc < 1) return;
  DLL_Call(Nearest(arg[0]), argc - 1, arg + 1, &Result);
}

// external_callN(id, arg1 .. argN): copies of the arguments, released after the call.
BUILTIN(external_callN) {
  if (argc < 1) return;
  RValue copies[kMaxArgs] = {};
  int count = argc - 1 > kMaxArgs ? kMaxArgs : argc - 1;
  for (int i = 0; i < count; ++i) RValue_Copy(&copies[i], &arg[1 + i]);
  DLL_Call(Nearest(arg[0]), count, copies, &Result);
  for (int i = 0; i < count; ++i) RValue_Free(&copies[i]);
}

BUILTIN(external_free) {
  if (argc >= 1) DLL_Free(Text(arg[0]));
}

// external_call0 .. external_call8 share one function: N arguments after the id.
const BuiltinSpec kExternalBuiltins[] = {
    {"external_define", F_external_define, -1},
    {"external_call", F_external_call, -1},
    {"external_free", F_external_free, 1},
    {"external_define0", F_external_define0, 3},
    {"external_define1", F_external_define1, 4},
    {"external_define2", F_external_define2, 5},
    {"external_define3", F_external_define3, 6},
    {"external_define4", F_external_define4, 7},
    {"external_define5", F_external_define5, 3},
    {"external_define6", F_external_define6, 3},
    {"external_define7", F_external_define7, 3},
    {"external_define8", F_external_define8, 3},
    {"external_call0", F_external_callN, 1},
    {"external_call1", F_external_callN, 2},
    {"external_call2", F_external_callN, 3},
    {"external_call3", F_external_callN, 4},
    {"external_call4", F_external_callN, 5},
    {"external_call5", F_external_callN, 6},
    {"external_call6", F_external_callN, 7},
    {"external_call7", F_external_callN, 8},
    {"external_call8", F_external_callN, 9},
};

}  // namespace

// Steam mode leaves the whole family out.
void Misc_RegisterExternal() {
  if (g_CommandLineFlags.steam == 0) Function_AddAll(kExternalBuiltins);
}
