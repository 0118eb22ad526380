// Stand-ins for the extension calls and saved games that the built-in library calls (weak: the
// real subsystems replace them). Without an extension layer no external function can be
// defined or called. Without the saved-game format nothing is saved or loaded, but the checks
// that need no format (a missing file, a missing buffer) warn as the real ones do.
#include "base/console.h"
#include "base/files.h"
#include "script/buffer/buffer.h"
#include "standin/library_services.h"

#define QX_STANDIN __attribute__((weak))

QX_STANDIN int DLL_Define(const char*, const char*, int, int, const int*, int) { return -1; }
QX_STANDIN bool DLL_Call(int, int, RValue*, RValue*) { return false; }
QX_STANDIN void DLL_Free(const char*) {}

QX_STANDIN bool Execute_Shell(const char*, const char*, const char*) { return false; }
QX_STANDIN bool Execute_Program(const char*, const char*, const char*, bool) { return false; }

QX_STANDIN void Run_SaveGameFile(const char*) {
  g_pDebugConsole->Output("game_save: saving games not implemented.\n");
}

QX_STANDIN void Run_LoadGameFile(const char* name) {
  if (!LoadSave_SaveFileExists(name) && !LoadSave_BundleFileExists(name)) {
    g_pDebugConsole->Output("WARNING: Game load failed, %s not found\n", name);
    return;
  }
  g_pDebugConsole->Output("game_load: loading games not implemented.\n");
}

QX_STANDIN void Run_SaveGameBuffer(int buffer) {
  if (Buffer_Get(buffer) == nullptr) return;
  g_pDebugConsole->Output("game_save_buffer: saving games not implemented.\n");
}

QX_STANDIN void Run_QueueLoadGame(int buffer) {
  if (Buffer_Get(buffer) == nullptr) {
    g_pDebugConsole->Output("WARNING: No buffer available for %d\n", buffer);
    return;
  }
  g_pDebugConsole->Output("game_load_buffer: loading games not implemented.\n");
}
