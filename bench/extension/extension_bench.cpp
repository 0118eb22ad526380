// External-call speed: 1,000,000 calls of a two-real library function through external_call
// against 1,000,000 calls of a two-argument script, both from a script loop on the virtual
// machine, in the same run. Prints both times and the ratio (library / script; bar 2.0).
// Run: build/release/bench/bench_extension [path of extsiglib.so]
// (default: extsiglib.so in the build directory, beside the bench/ folder of this program).
#include <chrono>
#include <cstdio>
#include <string>

#include "app/builtin_families.h"
#include "base/files.h"
#include "extension/external_calls.h"
#include "script/code.h"
#include "script/error.h"
#include "script/function_table.h"
#include "script/script.h"
#include "script/variables/constants.h"
#include "script/variables/variables.h"
#include "world/instance.h"
#include "world/instance_table.h"
#include "world/script_links.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kRuns = 5;

double g_Sum = 0;

void Out(RValue& result, ScriptInstance*, ScriptInstance*, int argc, RValue* args) {
  g_Sum = argc > 0 ? args[0].val : 0;
  result.kind = VALUE_REAL;
  result.val = 0;
}

// Compiles and runs `main` on the virtual machine; returns the run time in seconds (the best of
// a few runs), -1 when it does not compile or the loop's sum is wrong.
double Run(const std::string& main, CInstance* self) {
  CCode code(main.c_str(), 0);
  if (!code.Compile("bench")) {
    std::fprintf(stderr, "compile error: %s\n", Code_Error_LastText());
    return -1;
  }
  double best = 1e30;
  for (int run = 0; run < kRuns; ++run) {
    RValue result{};
    g_Sum = 0;
    const auto start = Clock::now();
    Code_Execute(self, self, &code, &result);
    const double t = std::chrono::duration<double>(Clock::now() - start).count();
    RValue_Free(&result);
    if (g_Sum != 1000000) {
      std::fprintf(stderr, "wrong sum %.0f\n", g_Sum);
      return -1;
    }
    if (t < best) best = t;
  }
  return best;
}

}  // namespace

int main(int argc, char** argv) {
  std::string library;
  if (argc > 1) {
    library = argv[1];
  } else {
    std::string exe = GetExePath();
    library = exe.substr(0, exe.find_last_of('/')) + "/../extsiglib.so";
  }
  Builtins_RegisterAll();
  World_InstallScriptLinks();
  Variable_BuiltIn_Init();
  Variable_Global_Init();
  Code_Constant_Init();
  Function_Add("out", Out, -1);
  g_ShowErrorForm = false;
  CInstance* self = new CInstance(0, 0, 100001, -1, false);
  Instance_Hash_Add(self);

  Script_Add("add2", "return argument0 + argument1;", -1);
  if (!Script_Compile()) return 1;
  const std::string scripts =
      "var s, i; s = 0; for (i = 0; i < 1000000; i += 1) { s = add2(s, 1); } out(s);";
  const std::string external = "var fn, s, i; fn = external_define(\"" + library +
                               "\", \"ext_add\", dll_cdecl, ty_real, 2, ty_real, ty_real);"
                               " s = 0; for (i = 0; i < 1000000; i += 1) { s = external_call(fn, s, 1); } out(s);";
  const double script = Run(scripts, self);
  const double call = Run(external, self);
  if (script <= 0 || call <= 0) {
    std::fprintf(stderr, "a run failed (is %s built?)\n", library.c_str());
    return 1;
  }
  std::printf("1,000,000 calls: external_call %.4f s, script %.4f s, ratio %.2f (bar 2.0)\n", call, script,
              call / script);
  return 0;
}
