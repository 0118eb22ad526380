// show_debug_message: the game's own log line, written to the program-output console (the one
// that also receives run-time error lines), never to the player's debug console.
#include "base/console.h"
#include "base/memory_manager.h"
#include "library/library_builtins.h"
#include "script/builtin_args.h"

namespace {

BUILTIN(show_debug_message) {
  if (argc < 1 || arg == nullptr) return;
  // Any value is accepted: numbers and arrays are shown in their usual text form.
  char* text = RValue_ToText(&arg[0]);
  g_pOutputConsole->Output("%s\n", text);
  QX_FREE(text);
}

const BuiltinSpec kDebugBuiltins[] = {
    {"show_debug_message", F_show_debug_message, 1},
};

}  // namespace

void Debug_Builtins_Register() { Function_AddAll(kDebugBuiltins); }
