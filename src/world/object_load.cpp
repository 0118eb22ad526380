// The OBJT chunk reader: one record per object index (offset 0 leaves the index empty). Every
// word is read through the bounds-checked image reader; a record that does not fit the file, an
// event-type count above twelve, a sub-event out of range or a parent chain that loops ends the
// load with a message naming the chunk. A parent index that names no object is kept as stored
// (object_get_parent reads it back); the object just gets no parent object.
#include <cstring>

#include "script/code_chunks.h"
#include "base/console.h"
#include "base/game_config.h"
#include "base/memory_manager.h"
#include "world/event.h"
#include "world/object.h"

namespace {

// Event slots all objects of one file may hold together. Records may share their event lists,
// so a small damaged file could otherwise ask for tables of every object times every object.
constexpr uint64_t OBJECT_EVENT_SLOT_BUDGET = 8u << 20;

uint64_t g_EventSlots = 0;

bool ReadPhysics(const GameChunk& chunk, uint32_t rec, CObjectQX* o, uint32_t* next) {
  const GameFileReader& img = chunk.image;
  int version = g_GeneralHeader.version;
  uint32_t w[9];
  for (uint32_t i = 0; i < 9; ++i)
    if (!img.ReadU32(rec + 32 + 4 * i, &w[i])) return false;
  o->m_UsesPhysics = w[0] != 0;
  o->m_Sensor = w[1] != 0;
  o->m_Shape = static_cast<int32_t>(w[2]);
  memcpy(&o->m_Density, &w[3], 4);
  memcpy(&o->m_Restitution, &w[4], 4);
  o->m_Group = static_cast<int32_t>(w[5]);
  memcpy(&o->m_LinearDamping, &w[6], 4);
  memcpy(&o->m_AngularDamping, &w[7], 4);
  uint32_t points = w[8];
  uint32_t at = rec + 68;
  if (version >= 9) {
    uint32_t awake = 0, kinematic = 0;
    if (!img.ReadF32(rec + 68, &o->m_Friction) || !img.ReadU32(rec + 72, &awake) ||
        !img.ReadU32(rec + 76, &kinematic))
      return false;
    o->m_Awake = awake != 0;
    o->m_Kinematic = kinematic != 0;
    at = rec + 80;
  } else {
    o->m_Friction = 0.2f;
    o->m_Awake = 1;
    o->m_Kinematic = 0;
  }
  // Every point is kept, however many (a fixture built from them takes the first eight it is
  // given and refuses the rest), but they must lie in the file.
  if (!img.Contains(at, uint64_t{points} * 8)) return false;
  if (points > 0) {
    o->m_pPoints = static_cast<ObjectPoint*>(QX_ALLOC(size_t{points} * sizeof(ObjectPoint), true));
    for (uint32_t i = 0; i < points; ++i) {
      img.ReadF32(at + 8 * i, &o->m_pPoints[i].x);
      img.ReadF32(at + 8 * i + 4, &o->m_pPoints[i].y);
    }
    o->m_PointCount = static_cast<int32_t>(points);
  }
  *next = at + points * 8;
  return true;
}

bool ReadEvents(const GameChunk& chunk, uint32_t at, CObjectQX* o, int index) {
  const GameFileReader& img = chunk.image;
  uint32_t types = 0;
  if (!img.ReadU32(at, &types)) return GameFile_Error(chunk, "object %d: events cut off", index);
  if (types > EVENT_TYPE_COUNT)
    return GameFile_Error(chunk, "object %d: %u event types (at most %d)", index, types,
                          EVENT_TYPE_COUNT);
  for (uint32_t t = 0; t < types; ++t) {
    uint32_t listAt = 0;
    GameFileList list;
    if (!img.ReadU32(at + 4 + 4 * t, &listAt) || !img.ReadList(listAt, &list))
      return GameFile_Error(chunk, "object %d: bad event list of type %u", index, t);
    for (uint32_t k = 0; k < list.count; ++k) {
      uint32_t rec = 0, sub = 0;
      if (!img.ReadListEntry(list, k, &rec) || rec == 0 || !img.ReadU32(rec, &sub))
        return GameFile_Error(chunk, "object %d: bad event record %u of type %u", index, k, t);
      uint32_t limit = t == EVENT_COLLISION ? static_cast<uint32_t>(OBJECT_PARENT_LIMIT) : 256u;
      if (sub >= limit)
        return GameFile_Error(chunk, "object %d: sub-event %u of type %u out of range", index,
                              sub, t);
      uint64_t before = static_cast<uint64_t>(o->m_Events[t].count);
      if (sub >= before) {
        g_EventSlots += sub + 1 - before;
        if (g_EventSlots > OBJECT_EVENT_SLOT_BUDGET)
          return GameFile_Error(chunk, "object %d: too many event slots", index);
      }
      CEvent** slot = o->EventSlot(static_cast<int>(t), sub > 0x7fffffffu ? -1 : static_cast<int>(sub));
      if (slot == nullptr)
        return GameFile_Error(chunk, "object %d: sub-event %u of type %u out of range", index,
                              sub, t);
      if (*slot == nullptr) *slot = new CEvent();
      if (!(*slot)->Load(img, rec + 4))
        return GameFile_Error(chunk, "object %d: bad code of event (%u, %u)", index, t, sub);
    }
  }
  return true;
}

bool LoadRecord(const GameChunk& chunk, uint32_t rec, CObjectQX* o, int index) {
  const GameFileReader& img = chunk.image;
  uint32_t w[8];
  for (uint32_t i = 0; i < 8; ++i)
    if (!img.ReadU32(rec + 4 * i, &w[i]))
      return GameFile_Error(chunk, "object %d: record cut off", index);
  const char* name = nullptr;
  if (!img.ReadText(w[0], &name)) return GameFile_Error(chunk, "object %d: bad name", index);
  o->Reset();
  o->SetName(name);
  // Bits 28 to 30 set mean the word is a plain (negative) index; otherwise bit 31 is a flag.
  o->m_SpriteIndex = (w[1] & 0x70000000u) != 0 ? static_cast<int32_t>(w[1])
                                               : static_cast<int32_t>(w[1] & 0x7fffffffu);
  o->m_Flags = (w[2] != 0 ? uint32_t{OBJECT_FLAG_VISIBLE} : 0u) |
               (w[3] != 0 ? uint32_t{OBJECT_FLAG_SOLID} : 0u) |
               (w[5] != 0 ? uint32_t{OBJECT_FLAG_PERSISTENT} : 0u);
  o->m_Depth = static_cast<int32_t>(w[4]);
  o->m_ParentIndex = static_cast<int32_t>(w[6]);
  o->m_MaskIndex = static_cast<int32_t>(w[7]);
  uint32_t next = rec + 32;
  if (g_GeneralHeader.version > 5 && !ReadPhysics(chunk, rec, o, &next))
    return GameFile_Error(chunk, "object %d: bad physics block", index);
  return ReadEvents(chunk, next, o, index);
}

}  // namespace

bool Object_Load(const GameChunk& chunk) {
  GameFileList list;
  if (!chunk.payload.ReadList(chunk.payload.Begin(), &list))
    return GameFile_Error(chunk, "bad object list");
  if (list.count > static_cast<uint32_t>(OBJECT_PARENT_LIMIT))
    return GameFile_Error(chunk, "%u objects (at most %d)", list.count, OBJECT_PARENT_LIMIT);
  Object_ClearAll();
  g_EventSlots = 0;
  for (uint32_t i = 0; i < list.count; ++i) {
    uint32_t rec = 0;
    if (!chunk.payload.ReadListEntry(list, i, &rec)) return GameFile_Error(chunk, "bad object list");
    if (rec == 0) continue;
    auto* o = new CObjectQX(static_cast<int32_t>(i));
    if (!LoadRecord(chunk, rec, o, static_cast<int>(i))) {
      delete o;
      return false;
    }
    Object_Set(o);
  }
  // The table spans every index of the chunk, empty slots included.
  if (list.count > 0 && Object_Count() < static_cast<int>(list.count)) {
    auto* last = new CObjectQX(static_cast<int32_t>(list.count - 1));
    Object_Set(last);
    Object_Delete(static_cast<int>(list.count - 1));
  }
  // A parent index that names no object (beyond the table or an empty index) stays as stored;
  // the object gets no parent object, so inheritance and the all-instances chain stop there.
  for (int i = 0; i < Object_Count(); ++i) {
    CObjectQX* o = Object_Data(i);
    if (o == nullptr || o->m_ParentIndex < 0 || Object_Data(o->m_ParentIndex) != nullptr) continue;
    g_pDebugConsole->Output("Object %d (%s): parent %d names no object; it has no parent\n", i,
                            Object_Name(i), o->m_ParentIndex);
  }
  if (!Object_LinkParents()) return GameFile_Error(chunk, "a parent chain loops");
  return true;
}
