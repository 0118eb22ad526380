// The world's side of the script engine's links (see script_links.h).
#include "world/script_links.h"

#include <vector>

#include "script/function_table.h"
#include "script/variables/variables.h"
#include "script/vm/vm_links.h"
#include "world/builtin_variables.h"
#include "world/direct_access.h"
#include "world/instance_targets.h"

namespace {

// with and the tree interpreter's with over an instance id: the instance when it is live.
ScriptInstance* FindInstance(int32_t id) {
  return id >= SCOPE_INSTANCE_BASE ? Instance_FirstTarget(id, TargetUse::With) : nullptr;
}

// with over all or an object: its live instances in visiting-list order; false when an object
// index names no object.
bool CollectCandidates(int32_t target, std::vector<ScriptInstance*>* out) {
  Instance_ForEachTarget(target, TargetUse::With, [out](CInstance* inst) {
    out->push_back(inst);
    return true;
  });
  return target == SCOPE_ALL || Object_Data(target) != nullptr;
}

}  // namespace

void World_AddBuiltinVariables() {
  Variable_BuiltIn_AddInstanceVars();
  Variable_BuiltIn_AddGlobalVars();
}

void World_AddScriptLinks(VMLinks* links) {
  links->findInstance = FindInstance;
  links->collectCandidates = CollectCandidates;
  // The routines take ScriptInstance*, whose object is the CInstance itself (its only base), so
  // the function table's own call serves, and the virtual machine makes it inline.
  links->callBuiltin = Function_CallBuiltin;
}

void World_InstallScriptLinks() {
  World_AddScriptLinks(&g_VMLinks);
  g_VariableLinks.getDirect = World_GetValue_Direct;
  g_VariableLinks.setDirect = World_SetValue_Direct;
  g_VariableLinks.addRows = World_AddBuiltinVariables;
}
