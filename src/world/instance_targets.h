// The instances a number names when a script uses it as a target: all instances (-3), an
// instance id (100000 and above) or an object index. The one walk that with-environments, dot
// access and the instance built-ins share; who asks decides the details (TargetUse).
#pragma once

#include <cstdint>

#include "script/vm/instruction.h"
#include "world/instance.h"
#include "world/instance_table.h"
#include "world/object.h"
#include "world/room.h"
#include "world/run_state.h"

// What differs between the users of a target. All of them visit only live instances
// (ScriptInstance::IsLive) of the room's active list for all, in list order.
enum class TargetUse : uint8_t {
  // with: an id names its instance when it is live. An object names its own and its
  // descendants' instances, then those of both re-filing queues (object changed, activation
  // changed) that now belong to it; an object index naming no object names nothing.
  With,
  // Reading through a dot: an id names its instance unless it is marked for destruction (a
  // deactivated instance can still be read). An object names its own instances, then those of
  // both re-filing queues that now belong to it.
  Read,
  // Writing through a dot: as reading, but of the queues only the object-change queue, and
  // an instance the object's own list already holds (changed back within the step) once only.
  Write,
};

// Calls visit(CInstance*) for each instance the target names, in visiting order, until it
// returns false. Other negative targets name nothing. Every walk is bounded by its list's
// count, so a damaged list cannot loop for ever.
template <class Visit>
void Instance_ForEachTarget(int32_t target, TargetUse use, Visit&& visit) {
  auto live = [](const CInstance* i) { return i != nullptr && i->IsLive(); };
  if (target == SCOPE_ALL) {
    CRoom* room = g_RunState.room;
    if (room == nullptr) return;
    int guard = room->m_Active.count + 1;
    for (CInstance* i = room->m_Active.first; i != nullptr && guard-- > 0; i = i->GetNext())
      if (live(i) && !visit(i)) return;
    return;
  }
  if (target >= SCOPE_INSTANCE_BASE) {
    CInstance* inst = Instance_Find(target);
    if (inst == nullptr || inst->IsMarked()) return;
    if (use == TargetUse::With && inst->IsDeactivated()) return;
    visit(inst);
    return;
  }
  if (target < 0) return;
  CObjectQX* object = Object_Data(target);
  if (object == nullptr && use == TargetUse::With) return;
  if (object != nullptr) {
    const InstanceList& list =
        use == TargetUse::With ? object->m_InstancesRecursive : object->m_Instances;
    int guard = list.Count() + 1;
    for (InstanceListNode* n = list.First(); n != nullptr && guard-- > 0; n = n->next)
      if (live(n->item) && !visit(n->item)) return;
  }
  // Instances re-filed during this step count for the object they belong to now; the lists
  // above may still hold them under their previous object.
  for (int32_t k = 0; k < g_ObjectChanged.count; ++k) {
    CInstance* i = g_ObjectChanged.items[k];
    if (!live(i) || i->GetObjectIndex() != target) continue;
    if (use == TargetUse::Write && object != nullptr && object->m_Instances.Contains(i)) continue;
    if (!visit(i)) return;
  }
  if (use == TargetUse::Write) return;
  for (int32_t k = 0; k < g_ActivationChanged.count; ++k) {
    CInstance* i = g_ActivationChanged.items[k];
    if (live(i) && i->GetObjectIndex() == target && !visit(i)) return;
  }
}

// The first instance the target names for use, or null.
inline CInstance* Instance_FirstTarget(int32_t target, TargetUse use) {
  CInstance* found = nullptr;
  Instance_ForEachTarget(target, use, [&](CInstance* inst) {
    found = inst;
    return false;
  });
  return found;
}
