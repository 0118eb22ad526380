// The instance commands: creating, destroying and changing instances, and the queries that find
// instances at a point, in a rectangle, ellipse or line, at a place, or by distance.
#include <cmath>
#include <cstdio>

#include "script/builtin_args.h"
#include "world/commands.h"
#include "world/event.h"
#include "world/resource_query.h"

namespace {

// The first candidate of the target that passes test, skipping self when notMe is set (and
// finding nothing when the target is self's own id).
template <typename Test>
CInstance* FindFirst(CInstance* self, int32_t target, bool notMe, Test test) {
  if (notMe && self != nullptr && target >= SCOPE_INSTANCE_BASE && target == self->i_id) return nullptr;
  CInstance* found = nullptr;
  Command_ForEachTarget(target, [&](CInstance* inst) {
    if (notMe && inst == self) return true;
    if (!test(inst)) return true;
    found = inst;
    return false;
  });
  return found;
}

// Runs f with self standing at (x, y), then puts self back where it was.
template <typename F>
auto AtPlace(CInstance* self, float x, float y, F f) {
  float ox = self->i_x, oy = self->i_y;
  self->SetPosition(x, y);
  auto result = f();
  self->SetPosition(ox, oy);
  return result;
}

// Whether self at (x, y) collides with an instance of the active list (solid ones only unless
// all). Marked instances never collide.
bool Blocked(CInstance* self, float x, float y, bool all) {
  CRoom* room = g_RunState.room;
  if (self == nullptr || room == nullptr) return false;
  return AtPlace(self, x, y, [&] {
    for (CInstance* i = room->m_Active.first; i != nullptr; i = i->GetNext())
      if ((all || i->i_solid) && i->Collision_Instance(self, true)) return true;
    return false;
  });
}

}  // namespace

const char* Command_MessageWithNumber(const char* prefix, int64_t n) {
  static char buffer[512];
  std::snprintf(buffer, sizeof buffer, "%s%lld", prefix != nullptr ? prefix : "", static_cast<long long>(n));
  return buffer;
}

bool Command_IsObjectOrDescendant(const CInstance* inst, int32_t object) {
  if (inst->i_objindex == object) return true;
  const CObjectQX* o = Object_Data(inst->i_objindex);
  return o != nullptr && o->IsDecendentOf(object);
}

// ---- instances ----

namespace {

// A new instance; `motion` (speed, direction) is set before its create event when given.
CInstance* CreateInstance(float x, float y, int32_t object, const float* motion) {
  CRoom* room = g_RunState.room;
  if (!Object_Exists(object)) {
    Builtin_ReportRuntime(Command_MessageWithNumber("Creating instance for non-existing object: ", object), false);
    return nullptr;
  }
  if (room == nullptr) return nullptr;
  CInstance* inst = room->AddInstance(x, y, object);
  if (inst == nullptr) {
    Builtin_ReportRuntime(ROOM_NO_INSTANCE_ID_MESSAGE, false);
    return nullptr;
  }
  if (motion != nullptr) {
    inst->SetSpeed(motion[0]);
    inst->SetDirection(motion[1]);
  }
  PerformEvent(inst, inst, inst->i_objindex, EVENT_CREATE, 0);
  inst->i_createperformed = 1;
  return inst;
}

}  // namespace

CInstance* Command_InstanceCreate(float x, float y, int32_t object) { return CreateInstance(x, y, object, nullptr); }

CInstance* Command_InstanceCreateMoving(float x, float y, int32_t object, float speed, float direction) {
  const float motion[2] = {speed, direction};
  return CreateInstance(x, y, object, motion);
}

void Command_MarkSpriteBoxesStale(int32_t index) {
  CRoom* room = g_RunState.room;
  if (room == nullptr) return;
  for (InstanceActiveList* list : {&room->m_Active, &room->m_Inactive})
    for (CInstance* i = list->first; i != nullptr; i = i->GetNext())
      if (i->i_spriteindex == index) i->i_bboxdirty = 1;
}

void Command_InstanceDestroy(CInstance* inst) {
  if (inst == nullptr || inst->i_destroyperformed) return;
  inst->i_destroyperformed = 1;
  PerformEvent(inst, inst, inst->i_objindex, EVENT_DESTROY, 0);
  Instance_Mark(inst);
}

void Command_InstanceChange(CInstance* inst, int32_t object, bool performEvents) {
  if (!Object_Exists(object)) {
    Builtin_ReportRuntime(Command_MessageWithNumber("Asking to change into non-existing object: ", object), false);
    return;
  }
  if (inst == nullptr || inst->i_objindex == object) return;
  if (performEvents && !inst->i_destroyperformed) PerformEvent(inst, inst, inst->i_objindex, EVENT_DESTROY, 0);
  inst->ChangeObject(object);
  if (performEvents) PerformEvent(inst, inst, inst->i_objindex, EVENT_CREATE, 0);
}

void Command_SetSprite(CInstance* inst, int32_t sprite) {
  SpriteGeometry s;
  if (!World_GetSprite(sprite, &s)) {
    Builtin_ReportRuntime(Command_MessageWithNumber("Setting instance to non-existing sprite: ", sprite), false);
    return;
  }
  if (inst != nullptr) inst->SetSprite(sprite);
}

// ---- queries ----

CInstance* Command_CollisionPoint(CInstance* self, float x, float y, int32_t target, bool precise, bool notMe) {
  return FindFirst(self, target, notMe, [&](CInstance* i) { return i->Collision_Point(x, y, precise); });
}

CInstance* Command_CollisionRectangle(CInstance* self, float x1, float y1, float x2, float y2, int32_t target,
                                      bool precise, bool notMe) {
  return FindFirst(self, target, notMe,
                   [&](CInstance* i) { return i->Collision_Rectangle(x1, y1, x2, y2, precise); });
}

CInstance* Command_CollisionEllipse(CInstance* self, float x1, float y1, float x2, float y2, int32_t target,
                                    bool precise, bool notMe) {
  return FindFirst(self, target, notMe, [&](CInstance* i) { return i->Collision_Ellipse(x1, y1, x2, y2, precise); });
}

CInstance* Command_CollisionLine(CInstance* self, float x1, float y1, float x2, float y2, int32_t target,
                                 bool precise, bool notMe) {
  return FindFirst(self, target, notMe, [&](CInstance* i) { return i->Collision_Line(x1, y1, x2, y2, precise); });
}

CInstance* Command_InstancePosition(float x, float y, int32_t target) {
  return FindFirst(nullptr, target, false, [&](CInstance* i) { return i->Collision_Point(x, y, true); });
}

CInstance* Command_InstancePlace(CInstance* self, float x, float y, int32_t target) {
  if (self == nullptr) return nullptr;
  return AtPlace(self, x, y, [&] {
    return FindFirst(self, target, false, [&](CInstance* i) { return i->Collision_Instance(self, true); });
  });
}

namespace {

// The candidate nearest to (x, y) (or furthest from it) by squared distance; ties keep the
// earlier one. An instance id finds nothing.
CInstance* ByDistance(float x, float y, int32_t target, bool nearest) {
  if (target >= SCOPE_INSTANCE_BASE) return nullptr;
  CInstance* best = nullptr;
  double bestValue = -1.0;
  Command_ForEachTarget(target, [&](CInstance* i) {
    double dx = static_cast<double>(i->i_x) - x, dy = static_cast<double>(i->i_y) - y;
    double d = dx * dx + dy * dy;
    // The nearest is found at any distance: the first candidate is taken whatever its distance.
    if (nearest ? (best == nullptr || d < bestValue) : d > bestValue) {
      best = i;
      bestValue = d;
    }
    return true;
  });
  return best;
}

}  // namespace

CInstance* Command_InstanceNearest(float x, float y, int32_t target) { return ByDistance(x, y, target, true); }

CInstance* Command_InstanceFurthest(float x, float y, int32_t target) { return ByDistance(x, y, target, false); }

int32_t Command_InstanceNumber(int32_t target) {
  int32_t count = 0;
  if (target == SCOPE_ALL || target >= SCOPE_INSTANCE_BASE) {
    Command_ForEachTarget(target, [&](CInstance*) {
      ++count;
      return true;
    });
    return count;
  }
  CObjectQX* object = target >= 0 ? Object_Data(target) : nullptr;
  if (object == nullptr) return 0;
  // An instance changed to another object during the step stays in its old object's lists until
  // the next flush and counts there; it also counts for the object index it has now (that one
  // exactly, not its ancestors) through the object-change list, once should the lists already
  // hold it.
  Command_ForEachTarget(target, [&](CInstance*) {
    ++count;
    return true;
  });
  for (int32_t k = 0; k < g_ObjectChanged.count; ++k) {
    CInstance* i = g_ObjectChanged.items[k];
    if (i->IsLive() && i->i_objindex == target && !object->m_InstancesRecursive.Contains(i)) ++count;
  }
  return count;
}

bool Command_PlaceEmpty(CInstance* self, float x, float y) { return !Blocked(self, x, y, true); }

bool Command_PlaceFree(CInstance* self, float x, float y) { return !Blocked(self, x, y, false); }

bool Command_PlaceTest(CInstance* self, float x, float y, bool all) {
  return all ? Command_PlaceEmpty(self, x, y) : Command_PlaceFree(self, x, y);
}

bool Command_PlaceSnapped(const CInstance* self, double hsnap, double vsnap) {
  if (self == nullptr) return false;
  if (hsnap > 0 && std::fabs(self->i_x - std::nearbyint(self->i_x / hsnap) * hsnap) >= 0.001) return false;
  return !(vsnap > 0 && std::fabs(self->i_y - std::nearbyint(self->i_y / vsnap) * vsnap) >= 0.001);
}

bool Command_PlaceMeeting(CInstance* self, int32_t target, float x, float y) {
  return Command_InstancePlace(self, x, y, target) != nullptr;
}

bool Command_PositionMeeting(float x, float y, int32_t target) {
  return Command_InstancePosition(x, y, target) != nullptr;
}

void Command_PositionDestroy(float x, float y) {
  CRoom* room = g_RunState.room;
  if (room == nullptr) return;
  for (CInstance* i = room->m_Active.first; i != nullptr;) {
    CInstance* next = i->GetNext();
    if (!i->i_destroyperformed && i->Collision_Point(x, y, true)) Command_InstanceDestroy(i);
    i = next;
  }
}

void Command_PositionChange(float x, float y, int32_t object, bool performEvents) {
  CRoom* room = g_RunState.room;
  if (!Object_Exists(object)) {
    Builtin_ReportRuntime(Command_MessageWithNumber("Asking to change into non-existing object: ", object), false);
    return;
  }
  if (room == nullptr) return;
  for (CInstance* i = room->m_Active.first; i != nullptr;) {
    CInstance* next = i->GetNext();
    if (i->Collision_Point(x, y, true)) Command_InstanceChange(i, object, performEvents);
    i = next;
  }
}
