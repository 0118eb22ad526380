// The built-in function table: every script-visible function, registered by name at start-up.
// Function ids: 0..count-1 built-ins, 100000 + n scripts, 500000 + n extension functions.
#pragma once

#include <cstddef>
#include <cstdint>

#include "script/function_ids.h"
#include "script/rvalue.h"
#include "script/script_instance.h"

// The one form of every built-in function. Self and other are the script engine's view of the
// calling instances; built-ins of the game world get the whole instance through Instance_From.
typedef void (*TRoutine)(RValue& Result, ScriptInstance* selfinst, ScriptInstance* otherinst,
                         int argc, RValue* arg);

struct BuiltinFunction {
  char name[64];
  TRoutine function;
  int32_t argCount;   // -1: any number
  int32_t callCount;  // -1 at registration
};

void Function_Add(const char* name, TRoutine function, int argCount);

// One row of a family's registration table.
struct BuiltinSpec {
  const char* name;
  TRoutine function;
  int argCount;  // -1: any number
};
// Registers the rows in their order (each as Function_Add).
void Function_AddAll(const BuiltinSpec* rows, size_t count);
template <size_t N>
void Function_AddAll(const BuiltinSpec (&rows)[N]) {
  Function_AddAll(rows, N);
}

void Function_Replace(const char* name, TRoutine function);
bool Function_Find(const char* name, int* id);
int Function_GetArgCount(int id);
bool Function_GetInfo(int id, const char** name, TRoutine* function, int* argCount);
void Function_Free();
void Function_Profile_Dump();
int Function_Count();
int Function_Capacity();  // records the table has room for (grows in steps of 500)
// The records in registration order (a record's index is its function id); they move when the
// table grows, so the pointer is read afresh on every lookup.
struct FunctionTable {
  BuiltinFunction* records = nullptr;
  int count = 0;
  int capacity = 0;
  // Moves on whenever a record's routine or the records themselves change (add, replace,
  // free): what a caller kept of a record holds while the epoch stays.
  uint32_t epoch = 1;
};
extern FunctionTable g_FunctionTable;
// Null outside 0..count-1. Inline: every built-in call from a script looks its routine up here.
inline BuiltinFunction* Function_Record(int id) {
  return static_cast<uint32_t>(id) < static_cast<uint32_t>(g_FunctionTable.count) ? &g_FunctionTable.records[id]
                                                                                   : nullptr;
}

// Calls the routine of built-in `id`: false when the id names none (or a record without one).
// The game world installs this as the virtual machine's built-in call; the machine recognises it
// and makes the same call inline.
inline bool Function_CallRoutine(int32_t id, RValue* result, ScriptInstance* self, ScriptInstance* other,
                                 int argc, RValue* args) {
  const BuiltinFunction* record = Function_Record(id);
  if (record == nullptr || record->function == nullptr) return false;
  record->function(*result, self, other, argc, args);
  return true;
}
bool Function_CallBuiltin(int32_t id, RValue* result, ScriptInstance* self, ScriptInstance* other, int argc,
                          RValue* args);

// Profiling switch of the tree interpreter: when set, the dump runs after each built-in call.
// No setting of this build turns it on.
extern bool g_FunctionProfiling;
