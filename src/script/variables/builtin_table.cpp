// The built-in variable table and the routing of a variable id: built-in rows call their getter
// or setter, user ids go to the instance's own variable list. Access through a number on the
// left of a dot goes to the game world's instance lists.
#include <cstring>

#include "base/console.h"
#include "base/memory_manager.h"
#include "script/text_copy.h"
#include "script/script_instance.h"
#include "script/variables/builtin_conversions.h"
#include "script/variables/variables.h"

namespace {

BuiltinVariable g_BuiltinRows[VARIABLE_BUILTIN_MAX];
int g_BuiltinCount = 0;

void ClearRows() {
  for (int i = 0; i < g_BuiltinCount; ++i) {
    if (g_BuiltinRows[i].name != nullptr) QX_FREE(g_BuiltinRows[i].name);
  }
  for (BuiltinVariable& row : g_BuiltinRows) row = BuiltinVariable{};
  g_BuiltinCount = 0;
}

// Targets a dot can name: all, an object index or an instance id. The other negative numbers
// are scopes that the callers resolve before they get here.
constexpr int TARGET_ALL = -3;
bool NamesInstances(int target) { return target >= 0 || target == TARGET_ALL; }

}  // namespace

VariableLinks g_VariableLinks;

void Variable_BuiltIn_Init() {
  ClearRows();
  if (g_VariableLinks.addRows != nullptr) g_VariableLinks.addRows();
}

void Variable_BuiltIn_Add(const char* name, TGetVarRoutine getter, TSetVarRoutine setter) {
  if (g_BuiltinCount >= VARIABLE_BUILTIN_MAX) {
    ShowMessage("INTERNAL ERROR: Adding too many variables");
    return;
  }
  BuiltinVariable& row = g_BuiltinRows[g_BuiltinCount];
  row.name = Text_Copy(name);
  row.getter = getter;
  row.setter = setter;
  row.canSet = setter != nullptr;
  ++g_BuiltinCount;
}

int Variable_BuiltIn_Find(const char* name) {
  if (name == nullptr) return -1;
  for (int i = 0; i < g_BuiltinCount; ++i) {
    const char* rowName = g_BuiltinRows[i].name;
    if (rowName != nullptr && strcmp(rowName, name) == 0) return i;
  }
  return -1;
}

const char* Variable_BuiltIn_Name(int index) {
  if (index < 0 || index >= g_BuiltinCount || g_BuiltinRows[index].name == nullptr)
    return "<unknown built-in variable>";
  return g_BuiltinRows[index].name;
}

int Variable_BuiltIn_Count() { return g_BuiltinCount; }

const BuiltinVariable* Variable_BuiltIn_Row(int index) {
  if (index < 0 || index >= g_BuiltinCount) return nullptr;
  return &g_BuiltinRows[index];
}

void Variable_BuiltIn_Free() {
  ClearRows();
  Variable_Global_Free();
}

bool Variable_GetValue(ScriptInstance* inst, int id, int index, RValue* out) {
  if (id >= VARIABLE_ID_USER_MIN) {
    // An instance without a list (none is made so, but a record under construction or torn
    // down may lack one) has no variables: the read fails like any missing variable would.
    if (inst == nullptr || inst->i_variables == nullptr) {
      builtin_vars::SetReal(out, 0.0);  // a failed read leaves a real 0
      return false;
    }
    return inst->i_variables->GetVar(id, index, out);
  }
  if (id < 0 || id >= g_BuiltinCount || g_BuiltinRows[id].getter == nullptr) return false;
  return g_BuiltinRows[id].getter(inst, index, out);
}

bool Variable_SetValue(ScriptInstance* inst, int id, int index, RValue* value) {
  if (id >= VARIABLE_ID_USER_MIN) {
    // Writing to a missing instance stores nothing: report it as the failure it is.
    if (inst == nullptr || inst->i_variables == nullptr) return false;
    inst->i_variables->SetVar(id, index, value);
    return true;
  }
  if (id < 0 || id >= g_BuiltinCount) return false;
  const BuiltinVariable& row = g_BuiltinRows[id];
  if (!row.canSet || row.setter == nullptr) return false;
  return row.setter(inst, index, value);
}

bool Variable_GetValue_Direct(int target, int id, int index, RValue* out) {
  if (!NamesInstances(target) || g_VariableLinks.getDirect == nullptr) {
    builtin_vars::SetReal(out, 0.0);  // a failed read leaves a real 0
    return false;
  }
  return g_VariableLinks.getDirect(target, id, index, out);
}

bool Variable_SetValue_Direct(int target, int id, int index, RValue* value) {
  if (!NamesInstances(target) || g_VariableLinks.setDirect == nullptr) return false;
  return g_VariableLinks.setDirect(target, id, index, value);
}
