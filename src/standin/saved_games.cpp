// Saved-game stand-in: without the saved-game format nothing is saved or loaded, but the checks
// that need no format (a missing file, a missing buffer) warn as the real ones do.
#include "standin/saved_games.h"

#include "base/console.h"
#include "base/files.h"
#include "script/buffer/buffer.h"

void Run_SaveGameFile(const char*) {
  g_pDebugConsole->Output("game_save: saving games not implemented.\n");
}

void Run_LoadGameFile(const char* name) {
  if (!LoadSave_SaveFileExists(name) && !LoadSave_BundleFileExists(name)) {
    g_pDebugConsole->Output("WARNING: Game load failed, %s not found\n", name);
    return;
  }
  g_pDebugConsole->Output("game_load: loading games not implemented.\n");
}

void Run_SaveGameBuffer(int buffer) {
  if (Buffer_Get(buffer) == nullptr) return;
  g_pDebugConsole->Output("game_save_buffer: saving games not implemented.\n");
}

void Run_QueueLoadGame(int buffer) {
  if (Buffer_Get(buffer) == nullptr) {
    g_pDebugConsole->Output("WARNING: No buffer available for %d\n", buffer);
    return;
  }
  g_pDebugConsole->Output("game_load_buffer: loading games not implemented.\n");
}

bool Run_DoLoadGame() { return false; }
