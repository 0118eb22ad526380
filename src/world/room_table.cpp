// The room table, its ROOM chunk reader, rooms made at run time and the room order.
#include "world/room_table.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "script/variables/constants.h"
#include "world/instance.h"
#include "world/room.h"
#include "world/run_state.h"

namespace {

struct RoomSlot {
  CRoom* room = nullptr;
  std::string name;
  bool named = false;
};

std::vector<RoomSlot>& Table() {
  static std::vector<RoomSlot> table;
  return table;
}

std::vector<int32_t>& Order() {
  static std::vector<int32_t> order;
  return order;
}

// Room definitions made from another definition own a copy of its record with fresh instance
// ids: two definitions sharing ids would put two instances under one id in the id table.
// False (the room untouched) when the instance id counter has too few ids left for them.
bool OwnRecordWithFreshIds(CRoom* room) {
  if (room->m_pRecord == nullptr) return true;
  if (!Room_InstanceIdsLeft(room->m_pRecord->instances.size())) return false;
  auto copy = std::make_shared<RoomRecord>(*room->m_pRecord);
  for (RoomInstanceRecord& r : copy->instances) r.id = Room_NextInstanceId();
  room->m_pRecord = copy;
  return true;
}

// Clears the current room and deletes every definition; the room order stays (the general
// header that sets it is read before the ROOM chunk).
void DeleteRooms() {
  g_RunState.room = nullptr;
  for (RoomSlot& s : Table()) delete s.room;
  Table().clear();
}

std::string NewRoomName(int index) {
  char name[32];
  snprintf(name, sizeof name, "__newroom%d", index);
  return name;
}

}  // namespace

void Room_Init() {
  Room_FreeAll();
  Code_Constant_SetResourceFinder(CONSTANT_RESOURCE_ROOM, Room_Find);
}

bool Room_Load(const GameChunk& chunk) {
  GameFileList list;
  if (!chunk.payload.ReadList(chunk.payload.Begin(), &list))
    return GameFile_Error(chunk, "bad room list");
  DeleteRooms();
  Room_ResetRecordBudget();
  Table().resize(list.count);
  for (uint32_t i = 0; i < list.count; ++i) {
    uint32_t rec = 0;
    if (!chunk.payload.ReadListEntry(list, i, &rec)) return GameFile_Error(chunk, "bad room list");
    if (rec == 0) continue;
    auto* room = new CRoom();
    if (!room->LoadFromChunk(chunk, rec)) {
      delete room;
      return false;
    }
    Table()[i].room = room;
    Table()[i].name = room->m_Name;
    Table()[i].named = true;
  }
  return true;
}

bool Room_Exists(int index) { return Room_Data(index) != nullptr; }

CRoom* Room_Data(int index) {
  if (index < 0 || static_cast<size_t>(index) >= Table().size()) return nullptr;
  return Table()[static_cast<size_t>(index)].room;
}

int Room_Count() { return static_cast<int>(Table().size()); }

const char* Room_Name(int index) {
  if (!Room_Exists(index)) return "<undefined>";
  return Table()[static_cast<size_t>(index)].name.c_str();
}

int Room_Find(const char* name) {
  if (name == nullptr) return -1;
  for (size_t i = 0; i < Table().size(); ++i)
    if (Table()[i].room != nullptr && Table()[i].name == name) return static_cast<int>(i);
  return -1;
}

void Room_Set(int index, CRoom* room, const char* name) {
  if (index < 0) return;
  if (static_cast<size_t>(index) >= Table().size()) Table().resize(static_cast<size_t>(index) + 1);
  RoomSlot& s = Table()[static_cast<size_t>(index)];
  if (s.room != room) delete s.room;
  s.room = room;
  s.name = name != nullptr ? name : "";
  s.named = name != nullptr;
}

int Room_Add() {
  int index = Room_Count();
  auto* room = new CRoom();
  room->CreateRecord();
  std::string name = NewRoomName(index);
  room->SetName(name.c_str());
  Room_Set(index, room, name.c_str());
  return index;
}

int Room_Duplicate(int index) {
  CRoom* source = Room_Data(index);
  if (source == nullptr) return -1;
  int dest = Room_Count();
  auto* room = new CRoom();
  room->Assign(source, false);
  if (!OwnRecordWithFreshIds(room)) {
    delete room;
    return -1;
  }
  std::string name = NewRoomName(dest);
  room->SetName(name.c_str());
  Room_Set(dest, room, name.c_str());
  return dest;
}

bool Room_Assign(int destination, int source) {
  CRoom* src = Room_Data(source);
  if (src == nullptr || !Room_Exists(destination)) return false;
  auto* room = new CRoom();
  room->Assign(src, true);
  // A definition places instances through its record; instances of its own would sit in the
  // id table and the object lists without being in any room that runs.
  room->DeleteActiveInstances();
  room->DeleteInactiveInstances();
  room->m_CreatedIds.clear();
  if (!OwnRecordWithFreshIds(room)) {
    delete room;
    return false;
  }
  RoomSlot& s = Table()[static_cast<size_t>(destination)];
  room->SetName(s.name.c_str());
  delete s.room;
  s.room = room;
  return true;
}

void Room_FreeAll() {
  DeleteRooms();
  Order().clear();
}

void Room_SetOrder(const int32_t* rooms, int count) {
  if (rooms == nullptr || count <= 0) {
    Order().clear();
    return;
  }
  Order().assign(rooms, rooms + count);
}

int Room_OrderCount() { return static_cast<int>(Order().size()); }
int Room_First() { return Order().empty() ? -1 : Order().front(); }
int Room_Last() { return Order().empty() ? -1 : Order().back(); }

int Room_Previous(int room) {
  const std::vector<int32_t>& o = Order();
  if (o.size() < 2) return -1;
  for (size_t i = 1; i < o.size(); ++i)
    if (o[i] == room) return o[i - 1];
  return -1;
}

int Room_Next(int room) {
  const std::vector<int32_t>& o = Order();
  if (o.size() < 2) return -1;
  for (size_t i = o.size() - 1; i-- > 0;)
    if (o[i] == room) return o[i + 1];
  return -1;
}

void Room_SetCurrentIndex(int index) { g_RunState.roomIndex = index; }
