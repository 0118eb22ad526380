// The activation built-ins: deactivating and reactivating instances, all of them, by object or
// id, or by a region of the room. A change takes effect at once on the instance's flag and
// queues it on the pending activation list; the room moves it between its active and inactive
// lists after the current event phase.
#include "script/builtin_args.h"
#include "world/commands.h"
#include "world/resource_query.h"
#include "world/world_builtins.h"

using namespace builtin_args;

namespace {

void SetDeactivated(CInstance* inst, bool deactivated) {
  if (inst == nullptr) return;
  inst->i_deactivated = deactivated ? 1 : 0;
  PointerArray_AddUnique(&g_ActivationChanged, inst);
}

// Every deactivated instance of the current room: the inactive list, then those of the active
// list deactivated during this step. visit may reactivate the instance it is given.
template <typename Visit>
void ForEachDeactivated(Visit visit) {
  CRoom* room = g_RunState.room;
  if (room == nullptr) return;
  for (CInstance* i = room->m_Inactive.first; i != nullptr; i = i->GetNext())
    if (i->i_deactivated) visit(i);
  for (CInstance* i = room->m_Active.first; i != nullptr; i = i->GetNext())
    if (i->i_deactivated) visit(i);
}

// Deactivates every live instance the target names (all, an id or an object), those
// reactivated during this step included: they wait on the pending list, outside the lists the
// target walks, until the next flush.
void DeactivateTarget(int32_t target) {
  Command_ForEachTarget(target, [](CInstance* inst) {
    SetDeactivated(inst, true);
    return true;
  });
  if (target >= SCOPE_INSTANCE_BASE || (target != SCOPE_ALL && !Object_Exists(target))) return;
  for (int32_t k = 0; k < g_ActivationChanged.count; ++k) {
    CInstance* inst = g_ActivationChanged.items[k];
    if (inst->IsLive() && (target == SCOPE_ALL || Command_IsObjectOrDescendant(inst, target)))
      SetDeactivated(inst, true);
  }
}

// The region of the two region built-ins.
struct Region {
  float left = 0, top = 0, right = 0, bottom = 0;
  bool inside = false;
};
Region g_Region;

void SetRegion(int argc, RValue* arg) {
  g_Region.left = Float(argc, arg, 0);
  g_Region.top = Float(argc, arg, 1);
  g_Region.right = g_Region.left + Float(argc, arg, 2);
  g_Region.bottom = g_Region.top + Float(argc, arg, 3);
  g_Region.inside = Bool(argc, arg, 4);
}

// Whether the instance lies wholly outside the region: its position without a sprite or mask,
// else its bounding box.
bool OutsideRegion(CInstance* inst) {
  const Region& r = g_Region;
  SpriteGeometry s;
  if (!World_GetSprite(inst->i_spriteindex, &s) && !World_GetSprite(inst->i_maskindex, &s))
    return r.left > inst->i_x || inst->i_x > r.right || r.top > inst->i_y || inst->i_y > r.bottom;
  if (inst->i_bboxdirty) inst->Compute_BoundingBox();
  const InstanceBBox& b = inst->i_bbox;
  return r.left > b.right || b.left > r.right || r.top > b.bottom || b.top > r.bottom;
}

BUILTIN(instance_deactivate_all) {
  SetReal(Result, 0);
  DeactivateTarget(SCOPE_ALL);
  CInstance* me = Instance_From(self);
  if (Bool(argc, arg, 0) && me != nullptr && !me->i_marked) SetDeactivated(me, false);
}

BUILTIN(instance_deactivate_object) {
  SetReal(Result, 0);
  int32_t target = Nearest(argc, arg, 0);
  if (target == SCOPE_SELF || target == SCOPE_OTHER) {
    SetDeactivated(Instance_From(target == SCOPE_SELF ? self : other), true);
    return;
  }
  DeactivateTarget(target);
}

BUILTIN(instance_activate_all) {
  SetReal(Result, 0);
  ForEachDeactivated([](CInstance* inst) {
    if (!inst->i_marked) SetDeactivated(inst, false);
  });
}

BUILTIN(instance_activate_object) {
  SetReal(Result, 0);
  int32_t target = Nearest(argc, arg, 0);
  if (target == SCOPE_SELF || target == SCOPE_OTHER) {
    CInstance* inst = Instance_From(target == SCOPE_SELF ? self : other);
    if (inst != nullptr && !inst->i_marked) SetDeactivated(inst, false);
    return;
  }
  if (target >= SCOPE_INSTANCE_BASE) {
    CInstance* inst = Instance_Find(target);
    if (inst != nullptr && inst->i_deactivated) SetDeactivated(inst, false);
    return;
  }
  if (target != SCOPE_ALL && (target < 0 || !Object_Exists(target))) return;
  ForEachDeactivated([target](CInstance* inst) {
    if (target == SCOPE_ALL || Command_IsObjectOrDescendant(inst, target)) SetDeactivated(inst, false);
  });
}

BUILTIN(instance_deactivate_region) {
  SetReal(Result, 0);
  SetRegion(argc, arg);
  Command_ForEachTarget(SCOPE_ALL, [](CInstance* inst) {
    if (OutsideRegion(inst) != g_Region.inside) SetDeactivated(inst, true);
    return true;
  });
  CInstance* me = Instance_From(self);
  if (static_cast<float>(Real(argc, arg, 5)) >= 0.5f && me != nullptr && me->i_deactivated && !me->i_marked)
    SetDeactivated(me, false);
}

BUILTIN(instance_activate_region) {
  SetReal(Result, 0);
  SetRegion(argc, arg);
  ForEachDeactivated([](CInstance* inst) {
    if (OutsideRegion(inst) != g_Region.inside) SetDeactivated(inst, false);
  });
}

const BuiltinSpec kActivationBuiltins[] = {
    {"instance_deactivate_all", F_instance_deactivate_all, 1},
    {"instance_deactivate_object", F_instance_deactivate_object, 1},
    {"instance_activate_all", F_instance_activate_all, 0},
    {"instance_activate_object", F_instance_activate_object, 1},
    {"instance_deactivate_region", F_instance_deactivate_region, 6},
    {"instance_activate_region", F_instance_activate_region, 5},
};

}  // namespace

void World_RegisterActivation() { Function_AddAll(kActivationBuiltins); }
