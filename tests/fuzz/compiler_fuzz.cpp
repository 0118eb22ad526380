// Fuzz target: any byte string as script source, compiled to bytecode. The compiler must report
// an error or produce code, never crash, hang or read outside the text.
#include <cstdint>
#include <string>

#include "script/code.h"
#include "script/function_table.h"
#include "script/variables/constants.h"
#include "script/variables/variables.h"
#include "world/script_links.h"

namespace {

void Nothing(RValue& result, ScriptInstance*, ScriptInstance*, int, RValue*) {
  result.kind = VALUE_REAL;
  result.val = 0;
}

// Built-in variables and constants as the player has them, and a few functions to call.
void SetUpOnce() {
  static bool done = false;
  if (done) return;
  done = true;
  World_InstallScriptLinks();
  Variable_BuiltIn_Init();
  Variable_Global_Init();
  Code_Constant_Init();
  Function_Add("f0", Nothing, 0);
  Function_Add("f1", Nothing, 1);
  Function_Add("fany", Nothing, -1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 16)) return 0;
  SetUpOnce();
  const std::string text(reinterpret_cast<const char*>(data), size);
  // Byte 0 chooses a program or an expression; the text outlives the code that points at it.
  CCode code(text.c_str(), size > 0 && (data[0] & 1) ? 1 : 0);
  code.Compile("fuzz");
  return 0;
}
