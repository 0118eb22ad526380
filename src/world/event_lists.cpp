// Building the per-event object lists and the collision pair list. The game step walks these
// instead of searching objects during the frame, so a rebuild costs objects x sub-events x
// parent chain at rare moments only.
#include "world/event_lists.h"

#include "base/memory_manager.h"
#include "world/object.h"

namespace {

// A rebuild resets the counts but keeps the arrays for reuse; only Object_FreeEventLists releases
// them.
EventObjectList g_Lists[EVENT_TYPE_COUNT][EVENT_LIST_SUBS];
const EventObjectList g_Empty{};
CollisionPair* g_Pairs = nullptr;
int32_t g_PairCount = 0;
int32_t g_PairCapacity = 0;

// Grows by five slots when full: the sixth object raises the capacity from 5 to 10. A new list has
// a null array, so its first append also makes the first allocation.
void Append(EventObjectList& list, int32_t object) {
  if (list.count >= list.capacity) {
    int32_t capacity = list.count + 5;
    list.objects = static_cast<int32_t*>(
        QX_REALLOC(list.objects, static_cast<uint32_t>(capacity) * sizeof(int32_t)));
    list.capacity = capacity;
  }
  list.objects[list.count++] = object;
}

void ClearType(int type) {
  for (EventObjectList& l : g_Lists[type]) l.count = 0;
}

}  // namespace

// lastSub is inclusive and is cut to 255 if larger. All sub-events of the type are cleared first,
// so those above lastSub end up empty. Walking the objects by index keeps each list in ascending
// order.
void Object_BuildEventList(int type, int lastSub) {
  if (type < 0 || type >= EVENT_TYPE_COUNT) return;
  ClearType(type);
  if (lastSub >= EVENT_LIST_SUBS) lastSub = EVENT_LIST_SUBS - 1;
  int count = Object_Count();
  for (int s = 0; s <= lastSub; ++s) {
    for (int i = 0; i < count; ++i) {
      CObjectQX* o = Object_Data(i);
      if (o != nullptr && o->GetEventRecursive(type, s) != nullptr) Append(g_Lists[type][s], i);
    }
  }
}

// A collision event's sub-event number is the index of the other object, so every object is tested
// against every index, inherited events included.
void Object_BuildCollisionPairs() {
  g_PairCount = 0;
  int count = Object_Count();
  for (int i = 0; i < count; ++i) {
    CObjectQX* o = Object_Data(i);
    if (o == nullptr) continue;
    for (int j = 0; j < count; ++j) {
      if (o->GetEventRecursive(4, j) == nullptr) continue;
      // Ordering the two indices makes both directions the same pair: object 7 with an event for
      // 3, and object 3 with an event for 7, both give (3, 7), which is stored once.
      CollisionPair p{i < j ? i : j, i < j ? j : i};
      bool seen = false;
      for (int k = 0; k < g_PairCount && !seen; ++k)
        seen = g_Pairs[k].first == p.first && g_Pairs[k].second == p.second;
      if (seen) continue;
      if (g_PairCount >= g_PairCapacity) {
        g_PairCapacity = g_PairCount + 5;
        g_Pairs = static_cast<CollisionPair*>(
            QX_REALLOC(g_Pairs, static_cast<uint32_t>(g_PairCapacity) * sizeof(CollisionPair)));
      }
      g_Pairs[g_PairCount++] = p;
    }
  }
}

void Object_BuildEventLists() {
  Object_BuildEventList(EVENT_CREATE, 0);
  Object_BuildEventList(EVENT_DESTROY, 0);
  Object_BuildEventList(EVENT_ALARM, 12);
  Object_BuildEventList(EVENT_STEP, 16);
  // Collision sub-events are object indices, so they are kept in the pair list built below and
  // these lists stay empty.
  ClearType(EVENT_COLLISION);
  // Key codes run to 255: the keyboard phase dispatches every one of them.
  Object_BuildEventList(EVENT_KEYBOARD, 255);
  Object_BuildEventList(EVENT_MOUSE, 128);
  Object_BuildEventList(EVENT_OTHER, 128);
  Object_BuildEventList(EVENT_DRAW, 0);
  Object_BuildEventList(EVENT_KEYPRESS, 255);
  Object_BuildEventList(EVENT_KEYRELEASE, 255);
  Object_BuildCollisionPairs();
}

void Object_FreeEventLists() {
  for (auto& type : g_Lists) {
    for (EventObjectList& l : type) {
      if (l.objects != nullptr) QX_FREE(l.objects);
      // Resetting the pointer and capacity along with the count lets a later build start afresh
      // and makes a second call harmless.
      l = EventObjectList{};
    }
  }
  if (g_Pairs != nullptr) QX_FREE(g_Pairs);
  g_Pairs = nullptr;
  g_PairCount = g_PairCapacity = 0;
}

// The reference stays valid, but a rebuild changes the list behind it and may move its array, so
// the objects pointer should not be kept across one.
const EventObjectList& Object_EventList(int type, int sub) {
  if (type < 0 || type >= EVENT_TYPE_COUNT || sub < 0 || sub >= EVENT_LIST_SUBS) return g_Empty;
  return g_Lists[type][sub];
}

int Object_CollisionPairCount() { return g_PairCount; }
// Null until the first pair is stored; the count is 0 then. Growth may move the array, so fetch
// the pointer again after a rebuild.
const CollisionPair* Object_CollisionPairs() { return g_Pairs; }
