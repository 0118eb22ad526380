// The command layer behind the instance built-ins and the actions: create, destroy and change
// instances, move them by rules (snap, wrap, towards a point, to contact, outside, bouncing),
// and query the room for instances at places, in shapes and by distance. "self" is the calling
// instance. The room and game commands are Command_RoomGoto (run_state.h), Command_GameEnd and
// Command_GameRestart (run_loop.h).
#pragma once

#include <cstdint>

#include "script/vm/instruction.h"
#include "world/instance.h"
#include "world/instance_table.h"
#include "world/object.h"
#include "world/room.h"
#include "world/run_state.h"

// Calls visit(CInstance*) for each live instance a query target names, in list order, until it
// returns false: -3 (all) the current room's active list; 100000 and above that instance; any
// other value an object index, naming the instances of the object and of its descendants. An
// object that does not exist (or another negative value) names nothing.
template <class Visit>
void Command_ForEachTarget(int32_t target, Visit&& visit) {
  if (target == SCOPE_ALL) {
    CRoom* room = g_RunState.room;
    if (room == nullptr) return;
    for (CInstance* i = room->m_Active.first; i != nullptr;) {
      CInstance* next = i->GetNext();  // visit may move the instance within the list
      if (i->IsLive() && !visit(i)) return;
      i = next;
    }
    return;
  }
  if (target >= SCOPE_INSTANCE_BASE) {
    CInstance* inst = Instance_Find(target);
    if (inst != nullptr && inst->IsLive()) visit(inst);
    return;
  }
  CObjectQX* object = target >= 0 ? Object_Data(target) : nullptr;
  if (object == nullptr) return;
  for (InstanceListNode* n = object->m_InstancesRecursive.First(); n != nullptr;) {
    InstanceListNode* next = n->next;
    if (n->item->IsLive() && !visit(n->item)) return;
    n = next;
  }
}

// ---- instances ----
// A new instance of an existing object with its create event run; null (after the report) for
// a missing object.
CInstance* Command_InstanceCreate(float x, float y, int32_t object);
// The same with speed and direction set before the create event runs.
CInstance* Command_InstanceCreateMoving(float x, float y, int32_t object, float speed, float direction);
// Runs the destroy event once and marks the instance for deletion.
void Command_InstanceDestroy(CInstance* inst);
void Command_InstanceChange(CInstance* inst, int32_t object, bool performEvents);
void Command_SetSprite(CInstance* inst, int32_t sprite);
// Marks the bounding boxes of the current room's instances (active and inactive) drawn with
// sprite `index` as stale, after the sprite's images changed.
void Command_MarkSpriteBoxesStale(int32_t index);

// ---- motion ----
void Command_MoveSnap(CInstance* inst, float hsnap, float vsnap);
// Wraps an instance that left the room on the side it is moving to, by the sprite's width and
// height (the wrap action).
void Command_MoveWrap(CInstance* inst, bool horizontal, bool vertical);
// Wraps an instance more than margin outside the room (move_wrap).
void Command_MoveWrapMargin(CInstance* inst, bool horizontal, bool vertical, float margin);
void Command_MoveTowardsPoint(CInstance* inst, float x, float y, float speed);
// Steps of one pixel in a direction (degrees) while the place ahead is free (all: free of any
// instance, else of solid ones); at most round(maxDistance) steps, 1000 when that is not above 0.
void Command_MoveContact(CInstance* inst, float direction, float maxDistance, bool all);
// Steps of one pixel in a direction until the place is free.
void Command_MoveOutside(CInstance* inst, float direction, float maxDistance, bool all);
void Command_MoveBounce(CInstance* inst, bool advanced, bool all);
// move_random: a free place in the room on the snap grid, at most `attempts` tries.
void Command_MoveRandom(CInstance* inst, int32_t hsnap, int32_t vsnap, int attempts = 100);

// ---- queries (each returns the first instance found, or null) ----
CInstance* Command_CollisionPoint(CInstance* self, float x, float y, int32_t target, bool precise, bool notMe);
CInstance* Command_CollisionRectangle(CInstance* self, float x1, float y1, float x2, float y2, int32_t target,
                                      bool precise, bool notMe);
CInstance* Command_CollisionEllipse(CInstance* self, float x1, float y1, float x2, float y2, int32_t target,
                                    bool precise, bool notMe);
CInstance* Command_CollisionLine(CInstance* self, float x1, float y1, float x2, float y2, int32_t target,
                                 bool precise, bool notMe);
CInstance* Command_InstancePosition(float x, float y, int32_t target);
CInstance* Command_InstancePlace(CInstance* self, float x, float y, int32_t target);
// The instance whose position is nearest to (x, y), at any distance; ties keep the first.
CInstance* Command_InstanceNearest(float x, float y, int32_t target);
CInstance* Command_InstanceFurthest(float x, float y, int32_t target);
int32_t Command_InstanceNumber(int32_t target);
// Whether self at (x, y) collides with no instance of the active list (PlaceFree: no solid one).
bool Command_PlaceEmpty(CInstance* self, float x, float y);
bool Command_PlaceFree(CInstance* self, float x, float y);
bool Command_PlaceTest(CInstance* self, float x, float y, bool all);
// Whether self's position lies on the grid of hsnap by vsnap (a size not above 0 is not checked).
bool Command_PlaceSnapped(const CInstance* self, double hsnap, double vsnap);
bool Command_PlaceMeeting(CInstance* self, int32_t target, float x, float y);
bool Command_PositionMeeting(float x, float y, int32_t target);
void Command_PositionDestroy(float x, float y);
void Command_PositionChange(float x, float y, int32_t object, bool performEvents);

// ---- shared helpers ----
// "prefix" followed by n in decimal, in one static buffer.
const char* Command_MessageWithNumber(const char* prefix, int64_t n);
// Whether an instance's object is `object` or descends from it.
bool Command_IsObjectOrDescendant(const CInstance* inst, int32_t object);

// ---- direct forms: the built-ins of the same names with plain numbers (the actions call these)
bool Direct_PlaceFree(CInstance* self, float x, float y);
void Direct_MoveSnap(CInstance* self, float hsnap, float vsnap);
void Direct_MotionSet(CInstance* self, float direction, float speed);
int32_t Direct_InstanceNumber(CInstance* self, CInstance* other, int32_t object);
// The new instance's id, or -1.
double Direct_InstanceCreate(float x, float y, int32_t object);
void Direct_InstanceDestroy(CInstance* self);
void Direct_InstanceChange(CInstance* self, int32_t object, bool performEvents);
