// Access to a variable through a number on the left of a dot, over the world's instances: all
// instances (-3), an instance id (100000 and above) or an object index. The script engine's
// Variable_GetValue_Direct and Variable_SetValue_Direct come here through VariableLinks; which
// instances a target names is the one target walk of instance_targets.h.
#include "world/direct_access.h"

#include "script/variables/builtin_conversions.h"
#include "script/variables/variables.h"
#include "world/instance_targets.h"

using builtin_vars::SetReal;

namespace {

// The first instance the target names for reading, read; false (out real 0) when none.
bool ReadFirst(int target, int id, int index, RValue* out) {
  CInstance* inst = Instance_FirstTarget(target, TargetUse::Read);
  if (inst == nullptr) {
    SetReal(out, 0.0);
    return false;
  }
  return Variable_GetValue(inst, id, index, out);
}

}  // namespace

bool Variable_GetValue_ByInstanceId(int instanceId, int id, int index, RValue* out) {
  if (instanceId < SCOPE_INSTANCE_BASE) {
    SetReal(out, 0.0);
    return false;
  }
  return ReadFirst(instanceId, id, index, out);
}

bool Variable_GetValue_OfObject(int objectIndex, int id, int index, RValue* out) {
  if (objectIndex < 0 || objectIndex >= SCOPE_INSTANCE_BASE) {
    SetReal(out, 0.0);
    return false;
  }
  return ReadFirst(objectIndex, id, index, out);
}

bool World_GetValue_Direct(int target, int id, int index, RValue* out) {
  return ReadFirst(target, id, index, out);
}

// The result is that of the last write made. A target that names no instance writes nothing
// and succeeds: games write to instances destroyed earlier in the same step, and an id whose
// instance is gone is no error to write through (reading through it is).
bool World_SetValue_Direct(int target, int id, int index, RValue* value) {
  bool result = true;
  Instance_ForEachTarget(target, TargetUse::Write, [&](CInstance* inst) {
    result = Variable_SetValue(inst, id, index, value);
    return true;
  });
  return result;
}
