// show_debug_message: the game's own log line, written to the program-output console (the one
// that also receives run-time error lines), never to the player's debug console.
#include "base/console.h"
#include "base/memory_manager.h"
#include "script/function_table.h"
#include "script/rvalue.h"

namespace {

void F_show_debug_message(RValue& result, CInstance*, CInstance*, int argc, RValue* arg) {
  (void)result;
  if (argc < 1 || arg == nullptr) return;
  // Any value is accepted: numbers and arrays are shown in their usual text form.
  char* text = RValue_ToText(&arg[0]);
  g_pOutputConsole->Output("%s\n", text);
  QX_FREE(text);
}

}  // namespace

void Debug_Builtins_Register() { Function_Add("show_debug_message", F_show_debug_message, 1); }
