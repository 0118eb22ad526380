// Variables by name: the variable_global_* and variable_local_* built-ins. A name becomes a
// variable id through the script engine's lookup (a built-in id, else a user id, created when
// the name is new); elements are addressed by one index, i * 32000 + j.
#include <cstdio>

#include "base/number.h"
#include "library/library_builtins.h"
#include "script/builtin_args.h"
#include "script/function_table.h"
#include "script/variables/variables.h"
#include "world/world_builtins.h"

using namespace builtin_args;

namespace {

// The variable id of argument 0, or -1 when it is not a string.
int NameId(int argc, RValue* arg) {
  if (argc < 1 || !IsString(arg[0])) return -1;
  return Code_Variable_Find(Text(arg[0]));
}

// The element index of (i) or (i, j), both rounded. Each must lie in 0 .. 31999: an index of
// 32000 or more is reported as the store cannot hold it, and a negative one is refused with a
// report too rather than handed to the store as an index of another element.
bool ElementIndex(RValue* arg, int first, int count, int* out) {
  int64_t index = 0;
  for (int k = 0; k < count; ++k) {
    int32_t v = Nearest(arg[first + k]);
    if (v >= ARRAY_ROW_STRIDE) {
      Builtin_ReportRuntime("Array index >= 32000", false);
      return false;
    }
    if (v < 0) {
      Builtin_ReportRuntime("Array index < 0", false);
      return false;
    }
    index = index * ARRAY_ROW_STRIDE + v;
  }
  *out = static_cast<int>(index);
  return true;
}

// --- globals ---------------------------------------------------------------------------------
BUILTIN(variable_global_exists) {
  Result.val = 0.0;
  int id = NameId(argc, arg);
  if (id < 0) return;
  // The global scope is one variable list: a built-in variable's name counts only once a value
  // was stored under it there (its getters belong to instances, not to the global scope).
  CVariableList* list = Variable_Global_List();
  Result.val = list != nullptr && list->Exists(id) ? 1.0 : 0.0;
}

// Reads element `index` (-1 the whole value) of a global into the result.
void GlobalGet(RValue& result, int id, int index) {
  RValue value{};
  if (Variable_Global_GetValue(id, index, &value)) RValue_Copy(&result, &value);
  RValue_Free(&value);
}

BUILTIN(variable_global_get) {
  int id = NameId(argc, arg);
  if (id >= 0) GlobalGet(Result, id, -1);
}

BUILTIN(variable_global_array_get) {
  int id = NameId(argc, arg), index;
  if (id >= 0 && argc >= 2 && ElementIndex(arg, 1, 1, &index)) GlobalGet(Result, id, index);
}

BUILTIN(variable_global_array2_get) {
  int id = NameId(argc, arg), index;
  if (id >= 0 && argc >= 3 && ElementIndex(arg, 1, 2, &index)) GlobalGet(Result, id, index);
}

BUILTIN(variable_global_set) {
  int id = NameId(argc, arg);
  if (id >= 0 && argc >= 2) Variable_Global_SetValue(id, -1, &arg[1]);
}

BUILTIN(variable_global_array_set) {
  int id = NameId(argc, arg), index;
  if (id >= 0 && argc >= 3 && ElementIndex(arg, 1, 1, &index))
    Variable_Global_SetValue(id, index, &arg[2]);
}

BUILTIN(variable_global_array2_set) {
  int id = NameId(argc, arg), index;
  if (id >= 0 && argc >= 4 && ElementIndex(arg, 1, 2, &index))
    Variable_Global_SetValue(id, index, &arg[3]);
}

// --- the calling instance ------------------------------------------------------------------
BUILTIN(variable_local_exists) {
  Result.val = 0.0;
  int id = NameId(argc, arg);
  if (id < 0 || self == nullptr) return;
  if (id < VARIABLE_ID_USER_MIN) {
    Result.val = 1.0;
    return;
  }
  CVariableList* list = self->GetVariables();
  Result.val = list != nullptr && list->Exists(id) ? 1.0 : 0.0;
}

void LocalGet(RValue& result, ScriptInstance* self, int id, int index) {
  if (self == nullptr) return;
  RValue value{};
  if (Variable_GetValue(Instance_From(self), id, index, &value)) RValue_Copy(&result, &value);
  RValue_Free(&value);
}

BUILTIN(variable_local_get) {
  int id = NameId(argc, arg);
  if (id >= 0) LocalGet(Result, self, id, -1);
}

BUILTIN(variable_local_array_get) {
  int id = NameId(argc, arg), index;
  if (id >= 0 && argc >= 2 && ElementIndex(arg, 1, 1, &index)) LocalGet(Result, self, id, index);
}

BUILTIN(variable_local_array2_get) {
  int id = NameId(argc, arg), index;
  if (id >= 0 && argc >= 3 && ElementIndex(arg, 1, 2, &index)) LocalGet(Result, self, id, index);
}

BUILTIN(variable_local_set) {
  int id = NameId(argc, arg);
  if (id >= 0 && argc >= 2 && self != nullptr) Variable_SetValue(Instance_From(self), id, -1, &arg[1]);
}

BUILTIN(variable_local_array_set) {
  int id = NameId(argc, arg), index;
  if (id >= 0 && argc >= 3 && self != nullptr && ElementIndex(arg, 1, 1, &index))
    Variable_SetValue(Instance_From(self), id, index, &arg[2]);
}

BUILTIN(variable_local_array2_set) {
  int id = NameId(argc, arg), index;
  if (id >= 0 && argc >= 4 && self != nullptr && ElementIndex(arg, 1, 2, &index))
    Variable_SetValue(Instance_From(self), id, index, &arg[3]);
}

}  // namespace

const BuiltinSpec kVariableBuiltins[] = {
    {"variable_global_exists", F_variable_global_exists, 1},
    {"variable_local_exists", F_variable_local_exists, 1},
    {"variable_global_get", F_variable_global_get, 1},
    {"variable_global_array_get", F_variable_global_array_get, 2},
    {"variable_global_array2_get", F_variable_global_array2_get, 3},
    {"variable_global_set", F_variable_global_set, 2},
    {"variable_global_array_set", F_variable_global_array_set, 3},
    {"variable_global_array2_set", F_variable_global_array2_set, 4},
    {"variable_local_get", F_variable_local_get, 1},
    {"variable_local_array_get", F_variable_local_array_get, 2},
    {"variable_local_array2_get", F_variable_local_array2_get, 3},
    {"variable_local_set", F_variable_local_set, 2},
    {"variable_local_array_set", F_variable_local_array_set, 3},
    {"variable_local_array2_set", F_variable_local_array2_set, 4},
};

void Misc_RegisterVariables() { Function_AddAll(kVariableBuiltins); }
