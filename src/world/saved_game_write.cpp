// Writing a saved game: the run-state block, the global variables, the rooms block and the
// virtual keys, into a buffer of the game or into a file of the save area.
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "base/console.h"
#include "base/files.h"
#include "script/buffer/buffer.h"
#include "script/variables/variables.h"
#include "input/virtual_keys.h"
#include "world/room.h"
#include "world/run_loop.h"
#include "world/run_state.h"
#include "script/buffer/save_io.h"
#include "world/saved_game.h"

namespace {

// The save path capacity of game_save: longer paths are refused.
constexpr int kSavePathCapacity = 1024;

void WriteSavedGame(IBuffer* buffer) {
  Run_SaveGame(buffer);
  Variable_Global_Serialise(buffer);
  Run_SaveRooms(buffer);
  IO_VirtualKeys_Save(buffer);
}

bool SaveFailed(const char* name, const char* why) {
  g_pDebugConsole->Output("WARNING: Game save failed, %s %s\n", name, why);
  return false;
}

}  // namespace

void Run_SaveGame(IBuffer* buffer) {
  const RunState& s = g_RunState;
  SaveWriter w(buffer);
  w.S32(SAVED_GAME_VERSION);
  w.S32(s.gameId);
  w.S32(s.roomIndex);
  w.S32(s.roomChange);
  w.S32(s.transitionKind);
  w.S32(s.score);
  w.Flag(s.showScore);
  w.Flag(s.showScoreSet);
  w.Text(s.captionScore);
  w.S32(s.lives);
  w.Flag(s.showLives);
  w.Text(s.captionLives);
  w.F64(s.health);
  w.Flag(s.showHealth);
  w.Text(s.captionHealth);
  w.S32(s.cursorSprite);
  w.S32(s.stepCount);
  w.Flag(s.automaticDraw);
}

void Run_SaveRooms(IBuffer* buffer) {
  SaveWriter w(buffer);
  int slots = Run_LiveRoomCount();
  w.S32(slots);
  w.S32(Room_LastInstanceId());
  w.S32(Room_LastTileId());
  for (int i = 0; i < slots; ++i) {
    CRoom* room = Run_LiveRoom(i);
    w.Flag(room != nullptr);
    if (room != nullptr) room->GameSave(buffer);
  }
}

bool Run_SaveGameBuffer(int index) {
  IBuffer* buffer = Buffer_Get(index);
  if (buffer == nullptr) return false;
  WriteSavedGame(buffer);
  return true;
}

bool Run_SaveGameFile(const char* name) {
  if (name == nullptr) name = "";
  Buffer_Standard buffer(SAVED_GAME_BUFFER_SIZE, BUFFER_GROW, 1);
  WriteSavedGame(&buffer);
  if (name[0] == 0) {
    g_pDebugConsole->Output("WARNING: Game save failed, no file name given\n");
    return false;
  }
  char path[kSavePathCapacity];
  LoadSave_SavePath(path, sizeof path, name);
  if (path[0] == 0) return SaveFailed(name, "is not a file of the save area");
  // A name that names a folder, or ends in a slash, is no file to write.
  if (Directory_Exists(path)) return SaveFailed(name, "is a folder, not a file");
  if (path[std::strlen(path) - 1] == '/') return SaveFailed(name, "names no file, and no such folder exists");
  File_CreatePathDirectory(path);
  // Written beside the target and renamed over it once whole: a failed write or rename leaves
  // the earlier save as it was.
  std::string partial = std::string(path) + ".saving";
  // A file or link left at that name goes first, so the bytes go into a new file of the save
  // area and never through a link to somewhere else.
  unlink(partial.c_str());
  uint32_t size = buffer.m_Cursor > 0 ? static_cast<uint32_t>(buffer.m_Cursor) : 0u;
  if (!LoadSave_WriteFile(partial.c_str(), buffer.m_pData, size)) {
    std::remove(partial.c_str());
    return SaveFailed(name, "could not be written");
  }
  if (std::rename(partial.c_str(), path) != 0) {
    std::remove(partial.c_str());
    return SaveFailed(name, "could not replace the earlier save");
  }
  return true;
}
