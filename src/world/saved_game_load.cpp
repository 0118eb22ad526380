// Loading a saved game. game_load and game_load_buffer queue what to load and the next step
// loads it before anything else; a buffer is kept by its index and looked up only when the load
// runs, so a buffer deleted in between fails the load instead of being read after it was freed.
// The load has two stages: every block is read and checked against the buffer and the running
// game into new rooms, a new global list and a copy of the run state; only when all of them are
// whole does the game drop its rooms and instances and take the loaded ones. A refused load
// leaves the game, and the buffer's position, as they were.
#include <algorithm>
#include <string>
#include <unordered_set>
#include <vector>

#include "base/console.h"
#include "base/files.h"
#include "base/memory_manager.h"
#include "script/buffer/buffer.h"
#include "script/text_copy.h"
#include "script/variables/variables.h"
#include "input/virtual_keys.h"
#include "script/vm/instruction.h"
#include "world/instance.h"
#include "world/room.h"
#include "world/room_table.h"
#include "world/run_loop.h"
#include "world/run_state.h"
#include "script/buffer/save_io.h"
#include "world/saved_game.h"

namespace {

int32_t g_VersionRead = 0;

// The run-state block as read, before it is put in place.
struct SavedRunState {
  int32_t gameId = 0, roomIndex = 0, roomChange = 0, transitionKind = 0, score = 0;
  bool showScore = false, showScoreSet = false;
  std::string captionScore;
  int32_t lives = 0;
  bool showLives = false;
  std::string captionLives;
  double health = 0;
  bool showHealth = false;
  std::string captionHealth;
  int32_t cursorSprite = 0, stepCount = 0;
  bool automaticDraw = false;
};

// The rooms block as read: the live-room table to be, owning its rooms until it is taken.
struct SavedRooms {
  int32_t lastInstanceId = 0, lastTileId = 0;
  std::vector<CRoom*> rooms;
  SavedRooms() = default;
  SavedRooms(const SavedRooms&) = delete;
  SavedRooms& operator=(const SavedRooms&) = delete;
  ~SavedRooms() {
    for (CRoom* room : rooms) delete room;
  }
};

// The warning of a refused load; the buffer goes back to where the load began.
bool Refused(IBuffer* buffer, int32_t start) {
  g_pDebugConsole->Output("WARNING: Load game failed, %s\n", SaveRead_Reason().c_str());
  buffer->m_Cursor = start;
  return false;
}

bool ReadText(SaveReader& r, std::string* out) {
  char* text = r.Text();
  *out = text != nullptr ? text : "";
  if (text != nullptr) QX_FREE(text);
  return r.ok();
}

bool ReadRunState(IBuffer* buffer, SavedRunState* s) {
  SaveReader r(buffer);
  int32_t version = r.S32();
  if (!r.ok()) return SaveRead_Refuse("the run-state block ends early");
  g_VersionRead = version;
  if (version != SAVED_GAME_VERSION)
    return SaveRead_Refuse("saved-game version %d, not %d", version, SAVED_GAME_VERSION);
  s->gameId = r.S32();
  s->roomIndex = r.S32();
  s->roomChange = r.S32();
  s->transitionKind = r.S32();
  s->score = r.S32();
  s->showScore = r.Flag();
  s->showScoreSet = r.Flag();
  ReadText(r, &s->captionScore);
  s->lives = r.S32();
  s->showLives = r.Flag();
  ReadText(r, &s->captionLives);
  s->health = r.F64();
  s->showHealth = r.Flag();
  ReadText(r, &s->captionHealth);
  s->cursorSprite = r.S32();
  s->stepCount = r.S32();
  s->automaticDraw = r.Flag();
  if (!r.ok()) return SaveRead_Refuse("the run-state block ends early");
  int32_t change = s->roomChange;
  if (change != ROOM_CHANGE_NONE && change != ROOM_CHANGE_END && change != ROOM_CHANGE_RESTART &&
      change != ROOM_CHANGE_ABORT && !Room_Exists(change))
    return SaveRead_Refuse("the pending room change %d names no room", change);
  return true;
}

void ApplyRunState(SavedRunState* s) {
  RunState& g = g_RunState;
  g.gameId = s->gameId;
  g.roomChange = s->roomChange;
  g.transitionKind = s->transitionKind;
  g.score = s->score;
  g.showScore = s->showScore;
  g.showScoreSet = s->showScoreSet;
  g.lives = s->lives;
  g.showLives = s->showLives;
  g.health = s->health;
  g.showHealth = s->showHealth;
  g.cursorSprite = s->cursorSprite;
  g.stepCount = s->stepCount;
  g.automaticDraw = s->automaticDraw;
  for (auto [text, value] : {std::pair{&g.captionScore, &s->captionScore},
                             std::pair{&g.captionLives, &s->captionLives},
                             std::pair{&g.captionHealth, &s->captionHealth}}) {
    if (*text != nullptr) QX_FREE(*text);
    *text = Text_Copy(value->c_str());
  }
}

// The ids of the loaded rooms. Every instance, in any room and either list, has an instance id
// (100000 and above: smaller numbers name objects and scopes such as all) of its own, since
// the id table and `with` reach one instance per id. A counter names the last id handed out,
// so a save the player wrote has each counter at or above every loaded id: a counter below
// one is raised to it, so that no new instance or tile takes the id of one that lives or that a
// room will place. A negative counter would hand out scope numbers and is refused.
bool CheckIds(SavedRooms* s) {
  if (s->lastInstanceId < 0) return SaveRead_Refuse("the instance id counter %d is negative", s->lastInstanceId);
  if (s->lastTileId < 0) return SaveRead_Refuse("the tile id counter %d is negative", s->lastTileId);
  std::unordered_set<int32_t> ids;
  for (size_t k = 0; k < s->rooms.size(); ++k) {
    const CRoom* room = s->rooms[k];
    if (room == nullptr) continue;
    for (const InstanceActiveList* list : {&room->m_Active, &room->m_Inactive}) {
      for (const CInstance* i = list->first; i != nullptr; i = i->i_next) {
        if (i->i_id < SCOPE_INSTANCE_BASE)
          return SaveRead_Refuse("room %zu holds an instance of id %d, which is no instance id (%d and above)", k,
                                 i->i_id, SCOPE_INSTANCE_BASE);
        if (!ids.insert(i->i_id).second) return SaveRead_Refuse("two instances have the id %d", i->i_id);
        s->lastInstanceId = std::max(s->lastInstanceId, i->i_id);
      }
    }
    for (const RoomTile& t : room->m_Tiles) s->lastTileId = std::max(s->lastTileId, t.id);
  }
  // The rooms' definitions are not part of a save: instances and tiles given to them after it
  // (room_instance_add, room_tile_add) are placed under their ids when their room starts.
  for (int k = 0; k < Room_Count(); ++k) {
    const CRoom* definition = Room_Data(k);
    if (definition == nullptr || definition->m_pRecord == nullptr) continue;
    for (const RoomInstanceRecord& r : definition->m_pRecord->instances)
      s->lastInstanceId = std::max(s->lastInstanceId, r.id);
    for (const RoomTileRecord& r : definition->m_pRecord->tiles) s->lastTileId = std::max(s->lastTileId, r.id);
  }
  return true;
}

// Reads the rooms block; `current` is the room index of the run-state block, whose live copy
// must be among the rooms.
bool ReadRooms(IBuffer* buffer, int32_t current, SavedRooms* s) {
  SaveReader r(buffer);
  int32_t slots = r.S32();
  s->lastInstanceId = r.S32();
  s->lastTileId = r.S32();
  if (!r.ok()) return SaveRead_Refuse("the rooms block ends early");
  if (slots < 0 || slots > Room_Count())
    return SaveRead_Refuse("%d room slots, but the game has %d rooms", slots, Room_Count());
  s->rooms.assign(static_cast<size_t>(slots), nullptr);
  for (int32_t i = 0; i < slots; ++i) {
    bool live = r.Flag();
    if (!r.ok()) return SaveRead_Refuse("the rooms block ends early");
    if (!live) continue;
    CRoom* definition = Room_Data(i);
    if (definition == nullptr) return SaveRead_Refuse("room %d of the saved game does not exist", i);
    auto* room = new CRoom();
    s->rooms[static_cast<size_t>(i)] = room;
    // What the block does not carry comes from the room's definition.
    room->SetName(definition->m_Name.c_str());
    room->m_ClearDisplayBuffer = definition->m_ClearDisplayBuffer;
    if (!room->GameLoad(buffer, false)) return SaveRead_Refuse("room %d ends early or is damaged", i);
  }
  if (current < 0 || current >= slots || s->rooms[static_cast<size_t>(current)] == nullptr)
    return SaveRead_Refuse("the current room %d has no saved copy", current);
  return CheckIds(s);
}

// Takes the loaded rooms: the current room's instances and every other live room go, and the
// current room's loaded instances join the id table and their objects' lists. No event runs.
void CommitRooms(SavedRooms* s, int32_t current) {
  Run_SetLiveRooms(&s->rooms);
  Room_SetLastInstanceId(s->lastInstanceId);
  Room_SetLastTileId(s->lastTileId);
  CRoom* room = Run_LiveRoom(current);
  g_RunState.room = room;
  g_RunState.roomIndex = current;
  room->LinkInstances();
  Run_ShowRoom(room);
}

// Checks the virtual-key block's form without taking it (the input layer reads it once the
// rest is in place).
bool CheckVirtualKeys(IBuffer* buffer) {
  SaveReader r(buffer);
  int32_t version = r.S32();
  int32_t count = r.S32();
  if (!r.ok()) return SaveRead_Refuse("the virtual-key block ends early");
  if (version != SAVED_GAME_VERSION)
    return SaveRead_Refuse("virtual-key version %d, not %d", version, SAVED_GAME_VERSION);
  if (count != IO_VIRTUAL_KEYS)
    return SaveRead_Refuse("%d virtual keys, but the game has %d", count, IO_VIRTUAL_KEYS);
  for (int32_t i = 0; i < count && r.ok(); ++i) {
    r.S16();
    r.S16();
    for (int f = 0; f < 10; ++f) r.S32();
  }
  return r.ok() || SaveRead_Refuse("the virtual-key block ends early");
}

}  // namespace

// Reads the four blocks at the buffer's position and, when all of them are whole, puts them in
// place; false (with the warning) when any is refused.
bool SavedGame_Load(IBuffer* buffer) {
  int32_t start = buffer->m_Cursor;
  SaveRead_Reason().clear();
  SavedRunState state;
  GlobalVariablesStage globals;
  SavedRooms rooms;
  int32_t keysAt = 0;
  bool ok = ReadRunState(buffer, &state) &&
            (Variable_Global_ReadStage(buffer, &globals) || SaveRead_Refuse("the global variables are damaged")) &&
            ReadRooms(buffer, state.roomIndex, &rooms) &&
            (keysAt = buffer->m_Cursor, CheckVirtualKeys(buffer));
  if (!ok) {
    Variable_Global_FreeStage(&globals);
    return Refused(buffer, start);
  }
  ApplyRunState(&state);
  Variable_Global_CommitStage(&globals);
  CommitRooms(&rooms, state.roomIndex);
  int32_t end = buffer->m_Cursor;
  buffer->m_Cursor = keysAt;
  IO_VirtualKeys_Load(buffer);
  buffer->m_Cursor = end;
  return true;
}

bool Run_LoadGameHeader(IBuffer* buffer) {
  int32_t start = buffer->m_Cursor;
  SaveRead_Reason().clear();
  SavedRunState state;
  if (!ReadRunState(buffer, &state)) return Refused(buffer, start);
  ApplyRunState(&state);
  return true;
}

bool Run_LoadRooms(IBuffer* buffer) {
  int32_t start = buffer->m_Cursor;
  SaveRead_Reason().clear();
  SavedRooms rooms;
  if (!ReadRooms(buffer, g_RunState.roomIndex, &rooms)) return Refused(buffer, start);
  CommitRooms(&rooms, g_RunState.roomIndex);
  return true;
}

int32_t Run_SavedGameVersion() { return g_VersionRead; }

// --- the queue ---------------------------------------------------------------------------------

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
