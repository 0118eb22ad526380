// The instance built-ins: create, copy, destroy, change, find and count instances, test places
// and positions, the collision shape queries and the box distances. The direct forms that the
// actions call are here too; the built-ins of the same names use them.
#include <cmath>

#include "script/builtin_args.h"
#include "world/commands.h"
#include "world/event.h"
#include "world/world_builtins.h"

using namespace builtin_args;

namespace {

// Gives scripts their instance functions: each built-in reads its arguments by position, leaves
// most of the work to a Command_ or Direct_ function and writes a number into Result. Instances go
// back to scripts as ids, with -4 for none. Functions that can return early set Result first, so
// that value is the answer on failure. The table near the end ties script names to functions, and
// World_RegisterInstances hands it to the script engine.
constexpr double kNoone = -4;

double IdOf(const CInstance* inst) { return inst != nullptr ? inst->i_id : kNoone; }

// -1 and -2 become self's and other's ids (place_meeting, position_meeting).
int32_t WithSelfAndOther(int32_t target, ScriptInstance* self, ScriptInstance* other) {
  // A missing self or other becomes SCOPE_NOONE. Other targets pass through unchanged.
  ScriptInstance* named = target == SCOPE_SELF ? self : (target == SCOPE_OTHER ? other : nullptr);
  if (target == SCOPE_SELF || target == SCOPE_OTHER) return named != nullptr ? named->i_id : SCOPE_NOONE;
  return target;
}

BUILTIN(instance_create) {
  // One string among the arguments refuses the whole call before anything is created. The answer
  // is then -1, not the -4 of the searches.
  for (int i = 0; i < argc; ++i)
    if (IsString(arg[i])) {
      Builtin_ReportRuntime("instance_create( ) error: Illegal type", false);
      SetReal(Result, -1);
      return;
    }
  SetReal(Result, Direct_InstanceCreate(Float(argc, arg, 0), Float(argc, arg, 1), Trunc(argc, arg, 2)));
}

BUILTIN(instance_copy) {
  SetReal(Result, kNoone);
  CInstance* source = Instance_From(self);
  CRoom* room = g_RunState.room;
  if (source == nullptr || room == nullptr) return;
  // The room creates a complete new instance first, with its own id and list entries; self's state
  // is then laid over it.
  CInstance* copy = room->AddInstance(source->i_x, source->i_y, source->i_objindex);
  if (copy == nullptr) {
    Builtin_ReportRuntime(ROOM_NO_INSTANCE_ID_MESSAGE, false);
    return;
  }
  // The new id is saved before Assign and put back after it, so the copy never ends up sharing
  // self's id.
  int32_t id = copy->i_id;
  copy->Assign(source, true);
  copy->i_id = id;
  // The copy takes self's depth: file it again.
  room->m_Active.Remove(copy);
  room->m_Active.Insert(copy);
  // The create event is optional: an argument of 0.5 or more runs it, with the copy as both self
  // and other. It comes last, so its code sees the copied state and the final place in the active
  // list.
  if (static_cast<float>(Real(argc, arg, 0)) >= 0.5f) {
    PerformEvent(copy, copy, copy->i_objindex, EVENT_CREATE, 0);
    copy->i_createperformed = 1;
  }
  // The saved id is returned rather than read from the copy again, as the create event may have
  // run script code on it in between.
  SetReal(Result, id);
}

BUILTIN(instance_destroy) {
  SetReal(Result, 0);
  Direct_InstanceDestroy(Instance_From(self));
}

BUILTIN(instance_change) {
  SetReal(Result, 0);
  Direct_InstanceChange(Instance_From(self), Trunc(argc, arg, 0), Bool(argc, arg, 1));
}

BUILTIN(instance_sprite) {
  SetReal(Result, 0);
  Command_SetSprite(Instance_From(self), Trunc(argc, arg, 0));
}

BUILTIN(instance_exists) {
  int32_t target = Trunc(argc, arg, 0);
  bool found = false;
  // Self and other are tested directly, since the target number alone does not say which instances
  // they are. Any other negative target skips both branches and answers 0.
  if (target == SCOPE_SELF || target == SCOPE_OTHER) {
    ScriptInstance* inst = target == SCOPE_SELF ? self : other;
    found = inst != nullptr && inst->IsLive();
  } else if (target >= 0) {
    Command_ForEachTarget(target, [&](CInstance*) {
      found = true;
      // Returning false ends the walk: one match is enough.
      return false;
    });
    // An instance reactivated during this step is on the pending list until the next flush.
    for (int32_t k = 0; !found && target < SCOPE_INSTANCE_BASE && k < g_ActivationChanged.count; ++k) {
      // This search serves object indexes only, not instance ids, and compares the instance's own
      // object index exactly.
      CInstance* i = g_ActivationChanged.items[k];
      found = i->IsLive() && i->i_objindex == target;
    }
  }
  SetReal(Result, found ? 1 : 0);
}

BUILTIN(instance_number) {
  SetReal(Result, Direct_InstanceNumber(Instance_From(self), Instance_From(other), Nearest(argc, arg, 0)));
}

BUILTIN(instance_find) {
  int32_t target = Trunc(argc, arg, 0), n = Trunc(argc, arg, 1);
  CInstance* found = nullptr;
  if (n >= 0) {
    Command_ForEachTarget(target, [&](CInstance* i) {
      // n counts down the instances to skip. With n = 2 the first two calls leave 1 and 0 and go
      // on; the third takes its instance and stops. A negative n never starts the walk, and an n
      // past the end leaves found null, so both give -4.
      if (n-- > 0) return true;
      found = i;
      return false;
    });
  }
  SetReal(Result, IdOf(found));
}

BUILTIN(instance_position) {
  SetReal(Result, IdOf(Command_InstancePosition(Float(argc, arg, 0), Float(argc, arg, 1), Trunc(argc, arg, 2))));
}

BUILTIN(instance_nearest) {
  SetReal(Result, IdOf(Command_InstanceNearest(Float(argc, arg, 0), Float(argc, arg, 1), Trunc(argc, arg, 2))));
}

BUILTIN(instance_furthest) {
  SetReal(Result, IdOf(Command_InstanceFurthest(Float(argc, arg, 0), Float(argc, arg, 1), Trunc(argc, arg, 2))));
}

BUILTIN(instance_place) {
  SetReal(Result, IdOf(Command_InstancePlace(Instance_From(self), Float(argc, arg, 0), Float(argc, arg, 1),
                                             Trunc(argc, arg, 2))));
}

BUILTIN(place_free) {
  SetReal(Result, Direct_PlaceFree(Instance_From(self), Float(argc, arg, 0), Float(argc, arg, 1)) ? 1 : 0);
}

BUILTIN(place_empty) {
  CInstance* inst = Instance_From(self);
  // Without a self the answer is 0, the same as for an occupied place.
  SetReal(Result, inst != nullptr && Command_PlaceEmpty(inst, Float(argc, arg, 0), Float(argc, arg, 1)) ? 1 : 0);
}

BUILTIN(place_meeting) {
  int32_t target = WithSelfAndOther(Nearest(argc, arg, 2), self, other);
  CInstance* inst = Instance_From(self);
  SetReal(Result,
          inst != nullptr && Command_PlaceMeeting(inst, target, Float(argc, arg, 0), Float(argc, arg, 1)) ? 1 : 0);
}

BUILTIN(place_snapped) {
  SetReal(Result, Command_PlaceSnapped(Instance_From(self), Real(argc, arg, 0), Real(argc, arg, 1)) ? 1 : 0);
}

BUILTIN(position_empty) {
  // Searches among all instances and turns the result round: 1 when nothing was found at the
  // point.
  SetReal(Result, Command_InstancePosition(Float(argc, arg, 0), Float(argc, arg, 1), SCOPE_ALL) == nullptr ? 1 : 0);
}

BUILTIN(position_meeting) {
  int32_t target = WithSelfAndOther(Trunc(argc, arg, 2), self, other);
  SetReal(Result, Command_PositionMeeting(Float(argc, arg, 0), Float(argc, arg, 1), target) ? 1 : 0);
}

BUILTIN(position_destroy) {
  SetReal(Result, 0);
  Command_PositionDestroy(Float(argc, arg, 0), Float(argc, arg, 1));
}

BUILTIN(position_change) {
  SetReal(Result, 0);
  Command_PositionChange(Float(argc, arg, 0), Float(argc, arg, 1), Trunc(argc, arg, 2),
                         static_cast<float>(Real(argc, arg, 3)) >= 0.5f);
}

BUILTIN(collision_point) {
  SetReal(Result, IdOf(Command_CollisionPoint(Instance_From(self), Float(argc, arg, 0), Float(argc, arg, 1),
                                              Nearest(argc, arg, 2), Bool(argc, arg, 3), Bool(argc, arg, 4))));
}

// The rectangle, ellipse and line queries share their arguments (x1, y1, x2, y2, obj, prec, notme).
template <CInstance* (*Query)(CInstance*, float, float, float, float, int32_t, bool, bool)>
void ShapeQuery(RValue& Result, ScriptInstance* self, int argc, RValue* arg) {
  // The query is a template argument, so a command used here must have exactly this signature.
  SetReal(Result, IdOf(Query(Instance_From(self), Float(argc, arg, 0), Float(argc, arg, 1), Float(argc, arg, 2),
                             Float(argc, arg, 3), Nearest(argc, arg, 4), Bool(argc, arg, 5), Bool(argc, arg, 6))));
}

BUILTIN(collision_rectangle) { ShapeQuery<Command_CollisionRectangle>(Result, self, argc, arg); }
BUILTIN(collision_ellipse) { ShapeQuery<Command_CollisionEllipse>(Result, self, argc, arg); }
BUILTIN(collision_line) { ShapeQuery<Command_CollisionLine>(Result, self, argc, arg); }

BUILTIN(collision_circle) {
  float x = Float(argc, arg, 0), y = Float(argc, arg, 1), r = Float(argc, arg, 2);
  // The circle is tested as the ellipse inside its bounding square: centre (100, 50) and radius 10
  // give (90, 40)-(110, 60). One shape argument fewer than the ellipse means that the object is
  // argument 3, not 4.
  SetReal(Result, IdOf(Command_CollisionEllipse(Instance_From(self), x - r, y - r, x + r, y + r,
                                                Nearest(argc, arg, 3), Bool(argc, arg, 4), Bool(argc, arg, 5))));
}

// How far a range [a1, a2] lies outside [b1, b2] (0 when they overlap).
double Gap(double a1, double a2, double b1, double b2) {
  // Both ranges must run from low to high. [0, 10] against [15, 20] gives 5, and ranges that share
  // an end give 0.
  if (a2 < b1) return b1 - a2;
  if (a1 > b2) return a1 - b2;
  return 0;
}

BUILTIN(distance_to_point) {
  SetReal(Result, 0);
  CInstance* inst = Instance_From(self);
  if (inst == nullptr) return;
  // Boxes are recomputed lazily, so a marked one must be brought up to date before its edges are
  // read.
  if (inst->i_bboxdirty) inst->Compute_BoundingBox();
  double x = Real(argc, arg, 0), y = Real(argc, arg, 1);
  // The point is passed as a range of no width. For a box from (10, 10) to (20, 20) and the point
  // (23, 24), the gaps are 3 and 4 and the distance is 5; a point inside gives 0.
  double dx = Gap(x, x, inst->i_bbox.left, inst->i_bbox.right), dy = Gap(y, y, inst->i_bbox.top, inst->i_bbox.bottom);
  SetReal(Result, std::sqrt(dx * dx + dy * dy));
}

BUILTIN(distance_to_object) {
  // This is the answer when there is no self or nothing to measure, and also the upper limit,
  // since the search for the smallest distance starts from it.
  constexpr double kFar = 1000000;
  SetReal(Result, kFar);
  CInstance* inst = Instance_From(self);
  if (inst == nullptr) return;
  if (inst->i_bboxdirty) inst->Compute_BoundingBox();
  double best = kFar;
  auto measure = [&](CInstance* o) {
    // Self is skipped, or asking for its own object would always give 0. Returning true keeps the
    // walk going, because the nearest instance is known only after the last one.
    if (o == nullptr || o == inst || !o->IsLive()) return true;
    if (o->i_bboxdirty) o->Compute_BoundingBox();
    const InstanceBBox &a = inst->i_bbox, &b = o->i_bbox;
    double dx = Gap(b.left, b.right, a.left, a.right), dy = Gap(b.top, b.bottom, a.top, a.bottom);
    best = std::fmin(best, std::sqrt(dx * dx + dy * dy));
    return true;
  };
  int32_t target = Trunc(argc, arg, 0);
  // The walk receives only the target number and cannot know who other is, so other is measured
  // directly.
  if (target == SCOPE_OTHER)
    measure(Instance_From(other));
  else
    Command_ForEachTarget(target, measure);
  SetReal(Result, best);
}

// Each row holds the script name, the function and its argument count. The count is one more than
// the highest argument index the function reads, so change both together.
const BuiltinSpec kInstanceBuiltins[] = {
    {"instance_create", F_instance_create, 3},
    {"instance_copy", F_instance_copy, 1},
    {"instance_destroy", F_instance_destroy, 0},
    {"instance_change", F_instance_change, 2},
    {"instance_sprite", F_instance_sprite, 1},
    {"instance_exists", F_instance_exists, 1},
    {"instance_number", F_instance_number, 1},
    {"instance_find", F_instance_find, 2},
    {"instance_position", F_instance_position, 3},
    {"instance_nearest", F_instance_nearest, 3},
    {"instance_furthest", F_instance_furthest, 3},
    {"instance_place", F_instance_place, 3},
    {"place_free", F_place_free, 2},
    {"place_empty", F_place_empty, 2},
    {"place_meeting", F_place_meeting, 3},
    {"place_snapped", F_place_snapped, 2},
    {"position_empty", F_position_empty, 2},
    {"position_meeting", F_position_meeting, 3},
    {"position_destroy", F_position_destroy, 2},
    {"position_change", F_position_change, 4},
    {"collision_point", F_collision_point, 5},
    {"collision_rectangle", F_collision_rectangle, 7},
    {"collision_ellipse", F_collision_ellipse, 7},
    {"collision_circle", F_collision_circle, 6},
    {"collision_line", F_collision_line, 7},
    {"distance_to_point", F_distance_to_point, 2},
    {"distance_to_object", F_distance_to_object, 1},
};

}  // namespace

bool Direct_PlaceFree(CInstance* self, float x, float y) { return self != nullptr && Command_PlaceFree(self, x, y); }

void Direct_MoveSnap(CInstance* self, float hsnap, float vsnap) { Command_MoveSnap(self, hsnap, vsnap); }

void Direct_MotionSet(CInstance* self, float direction, float speed) {
  // Without an instance the call does nothing.
  if (self == nullptr) return;
  self->SetDirection(direction);
  self->SetSpeed(speed);
}

int32_t Direct_InstanceNumber(CInstance* self, CInstance* other, int32_t object) {
  // Self and other are counted here, as Command_InstanceNumber receives neither; the result is 1
  // for a live instance, else 0.
  if (object == SCOPE_SELF || object == SCOPE_OTHER) {
    CInstance* inst = object == SCOPE_SELF ? self : other;
    return inst != nullptr && inst->IsLive() ? 1 : 0;
  }
  return Command_InstanceNumber(object);
}

double Direct_InstanceCreate(float x, float y, int32_t object) {
  CInstance* inst = Command_InstanceCreate(x, y, object);
  // A failed creation gives -1, matching the refusal in instance_create, so IdOf with its -4 does
  // not fit here.
  return inst != nullptr ? inst->i_id : -1;
}

void Direct_InstanceDestroy(CInstance* self) { Command_InstanceDestroy(self); }

void Direct_InstanceChange(CInstance* self, int32_t object, bool performEvents) {
  Command_InstanceChange(self, object, performEvents);
}

// Scripts can use these names only after this has run.
void World_RegisterInstances() { Function_AddAll(kInstanceBuiltins); }
