// Access to a variable through a number on the left of a dot: all instances (-3), an instance
// id (100000 and above) or an object index. Instances marked for deletion or deactivated are
// skipped; instances whose object changed during this step count for their new object.
#include "script/variables/variables.h"
#include "world/instance.h"
#include "world/instance_table.h"
#include "world/object.h"
#include "world/room.h"
#include "world/run_state.h"

namespace {

constexpr int TARGET_ALL = -3;

bool Live(const CInstance* inst) { return inst != nullptr && !inst->i_marked && !inst->i_deactivated; }

// An instance of the change queue counts for the object it was changed to; the object's own
// list may still hold it under its previous object, which the index check filters out.
bool CountsFor(const CInstance* inst, int objectIndex) {
  return Live(inst) && inst->i_objindex == objectIndex;
}

void SetMissing(RValue* out) {
  RValue_Free(out);
  out->kind = VALUE_REAL;
  out->val = 0.0;
}

}  // namespace

bool Variable_GetValue_ByInstanceId(int instanceId, int id, int index, RValue* out) {
  CInstance* inst = Instance_Find(instanceId);
  if (inst == nullptr || inst->i_marked) {
    SetMissing(out);
    return false;
  }
  return Variable_GetValue(inst, id, index, out);
}

bool Variable_GetValue_OfObject(int objectIndex, int id, int index, RValue* out) {
  CObjectQX* object = Object_Data(objectIndex);
  if (object != nullptr) {
    for (InstanceListNode* n = object->m_Instances.first; n != nullptr; n = n->next)
      if (Live(n->inst)) return Variable_GetValue(n->inst, id, index, out);
  }
  for (int i = 0; i < g_ObjectChanged.count; ++i)
    if (CountsFor(g_ObjectChanged.items[i], objectIndex))
      return Variable_GetValue(g_ObjectChanged.items[i], id, index, out);
  for (int i = 0; i < g_ActivationChanged.count; ++i)
    if (CountsFor(g_ActivationChanged.items[i], objectIndex))
      return Variable_GetValue(g_ActivationChanged.items[i], id, index, out);
  SetMissing(out);
  return false;
}

bool Variable_GetValue_Direct(int target, int id, int index, RValue* out) {
  if (target == TARGET_ALL) {
    CRoom* room = g_RunState.room;
    for (CInstance* inst = room != nullptr ? room->m_Active.first : nullptr; inst != nullptr;
         inst = inst->i_next)
      if (Live(inst)) return Variable_GetValue(inst, id, index, out);
    SetMissing(out);
    return false;
  }
  if (target < 0) {
    SetMissing(out);
    return false;
  }
  if (target >= VARIABLE_ID_USER_BASE) return Variable_GetValue_ByInstanceId(target, id, index, out);
  return Variable_GetValue_OfObject(target, id, index, out);
}

bool Variable_SetValue_Direct(int target, int id, int index, RValue* value) {
  bool result = true;
  if (target == TARGET_ALL) {
    CRoom* room = g_RunState.room;
    for (CInstance* inst = room != nullptr ? room->m_Active.first : nullptr; inst != nullptr;
         inst = inst->i_next)
      if (Live(inst)) result = Variable_SetValue(inst, id, index, value);
    return result;
  }
  if (target < 0) return false;
  if (target >= VARIABLE_ID_USER_BASE) {
    CInstance* inst = Instance_Find(target);
    // Nothing is written to an instance that does not exist (or is being destroyed): that is a
    // failed write, and the caller reports it.
    if (inst == nullptr || inst->i_marked) return false;
    return Variable_SetValue(inst, id, index, value);
  }
  CObjectQX* object = Object_Data(target);
  if (object != nullptr) {
    for (InstanceListNode* n = object->m_Instances.first; n != nullptr; n = n->next)
      if (Live(n->inst)) result = Variable_SetValue(n->inst, id, index, value);
  }
  for (int i = 0; i < g_ObjectChanged.count; ++i) {
    CInstance* inst = g_ObjectChanged.items[i];
    // Skipped when the object's own list already holds it (changed back within the step).
    if (CountsFor(inst, target) && (object == nullptr || !object->m_Instances.Contains(inst)))
      result = Variable_SetValue(inst, id, index, value);
  }
  return result;
}
