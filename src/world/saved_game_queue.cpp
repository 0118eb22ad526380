// The queued load of a saved game: game_load and game_load_buffer name what to load, and the
// next step loads it before anything else. A buffer is kept by its index and looked up only
// when the load runs, so a buffer deleted in between fails the load instead of being read
// after it was freed.
#include <cstdint>

#include "base/console.h"
#include "base/files.h"
#include "base/memory_manager.h"
#include "script/buffer/buffer.h"
#include "world/saved_game.h"

namespace {

int g_Pending = -1;  // buffer index of the queued load, -1 when none
// The buffer game_load read its file into (-1 when none), freed after the load. Its object is
// kept too: only that buffer is freed, not one that took its index after the game deleted it.
int g_FileBuffer = -1;
IBuffer* g_FileBufferObject = nullptr;

void FreeFileBuffer() {
  if (g_FileBuffer >= 0 && Buffer_Get(g_FileBuffer) == g_FileBufferObject) Buffer_Delete(g_FileBuffer);
  g_FileBuffer = -1;
  g_FileBufferObject = nullptr;
}

}  // namespace

bool Run_QueueLoadGame(int index) {
  if (g_FileBuffer >= 0) {
    g_pDebugConsole->Output("WARNING: Load game being ignored due to load game already queued\n");
    return false;
  }
  if (Buffer_Get(index) == nullptr) {
    g_pDebugConsole->Output("WARNING: No buffer available for %d\n", index);
    return false;
  }
  g_Pending = index;
  return true;
}

bool Run_LoadGameFile(const char* name) {
  if (name == nullptr) name = "";
  uint32_t size = 0;
  uint8_t* data = LoadSave_ReadSaveFile(name, &size);
  if (data == nullptr) data = LoadSave_ReadBundleFile(name, &size);
  if (data != nullptr && size > static_cast<uint32_t>(INT32_MAX)) {
    QX_FREE(data);
    data = nullptr;
  }
  if (data == nullptr) {
    g_pDebugConsole->Output("WARNING: Game load failed, %s not found\n", name);
    return false;
  }
  auto* buffer = new Buffer_Standard(data, static_cast<int>(size), BUFFER_GROW, 1, true);
  int index = Buffer_Add(buffer);
  if (!Run_QueueLoadGame(index)) {
    // Refused (a file load is already queued): nobody else knows this buffer.
    Buffer_Delete(index);
    return false;
  }
  g_FileBuffer = index;
  g_FileBufferObject = buffer;
  return true;
}

bool Run_DoLoadGame() {
  if (g_Pending < 0) return false;
  int index = g_Pending;
  g_Pending = -1;
  bool ok = false;
  if (IBuffer* buffer = Buffer_Get(index))
    ok = SavedGame_Load(buffer);
  else
    g_pDebugConsole->Output("WARNING: Load game failed, buffer %d no longer exists\n", index);
  FreeFileBuffer();
  return ok;
}

void Run_ClearQueuedLoad() {
  g_Pending = -1;
  FreeFileBuffer();
}
