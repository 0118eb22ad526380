// The per-event object lists: for each event type and sub-event, the objects (in ascending index)
// whose object or an ancestor has that event, and the list of object pairs between which a
// collision event exists. Built once at game start and rebuilt when definitions change.
#pragma once

#include <cstdint>

constexpr int EVENT_LIST_SUBS = 256;

struct EventObjectList {
  int32_t count = 0;
  int32_t capacity = 0;
  int32_t* objects = nullptr;
};

struct CollisionPair {
  int32_t first, second;  // first <= second
};

void Object_BuildEventLists();
void Object_BuildEventList(int type, int lastSub);
void Object_BuildCollisionPairs();
void Object_FreeEventLists();

// The list of (type, sub); an empty list for anything out of range.
const EventObjectList& Object_EventList(int type, int sub);
int Object_CollisionPairCount();
const CollisionPair* Object_CollisionPairs();
