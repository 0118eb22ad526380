/*
 * Sets g_fUseVM when a code table exists, so a repeat call logs nothing.
 */
#include "script/interpreter/engine_choice.h"

#include "base/console.h"
#include "script/code.h"

bool Code_ChooseEngine() {
  if (!g_fUseVM && CodeTable_Present()) {
    g_pDebugConsole->Output("-oldexec ignored: the game carries bytecode\n");
    g_fUseVM = true;
  }
  return g_fUseVM;
}
