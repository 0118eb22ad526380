// Variable access by id: the built-in variable table, the global scope with its declared-global
// flags, and access to a variable of another instance or object selected by a number.
//
// Ids: below 10000 the row of a built-in variable; 10000 and above a user variable, stored in a
// CVariableList (the compiler numbers user variables from 100000, see variable_names.h). The same
// id names the variable in every instance and in the global scope.
#pragma once

#include <cstdint>

#include "script/rvalue.h"
#include "script/variables/variable_list.h"
#include "script/variables/variable_names.h"

class IBuffer;
class ScriptInstance;

constexpr int VARIABLE_BUILTIN_MAX = 500;       // rows of the built-in table
constexpr int VARIABLE_ID_USER_MIN = 10000;     // ids from here on live in variable lists
constexpr int VARIABLE_ID_USER_BASE = 100000;   // first id the compiler gives a user name
constexpr int VARIABLE_GLOBAL_FLAGS_INITIAL = 10000;
constexpr int VARIABLE_GLOBAL_FLAGS_STEP = 1000;

// Getter and setter of a built-in variable: (instance accessed, array index or -1, value).
// A getter writes the value, a setter reads it. False means the access failed.
typedef bool (*TGetVarRoutine)(ScriptInstance* inst, int index, RValue* value);
typedef bool (*TSetVarRoutine)(ScriptInstance* inst, int index, RValue* value);

struct BuiltinVariable {
  char* name;             // owned copy, or null
  TGetVarRoutine getter;
  TSetVarRoutine setter;  // null: read-only
  bool canSet;            // exactly when a setter is present
};

// --- what the game world provides -----------------------------------------------------------
// Dot access walks the world's instance lists, and most rows of the built-in table read the
// world; the world installs these at start-up (World_InstallScriptLinks). Without them dot
// access reads and writes nothing and the table stays empty.
struct VariableLinks {
  // Reads the variable of the first instance that all (-3), an instance id or an object index
  // names; false when it names none (out is then real 0).
  bool (*getDirect)(int target, int id, int index, RValue* out) = nullptr;
  // Writes the variable of every instance that all (-3), an instance id or an object index
  // names; see Variable_SetValue_Direct for the result.
  bool (*setDirect)(int target, int id, int index, RValue* value) = nullptr;
  // Registers every row of the built-in table in row order: the instance rows, then the global
  // rows (taking the script engine's own rows from the groups below).
  void (*addRows)() = nullptr;
};
extern VariableLinks g_VariableLinks;

// --- built-in table -----------------------------------------------------------------------
// Clears the table, then registers the instance rows, then the global rows (addRows above).
void Variable_BuiltIn_Init();
void Variable_BuiltIn_Add(const char* name, TGetVarRoutine getter, TSetVarRoutine setter);
// First row whose name equals the text exactly (case-sensitive), or -1.
int Variable_BuiltIn_Find(const char* name);
// The row's name; "<unknown built-in variable>" outside the table.
const char* Variable_BuiltIn_Name(int index);
// Frees the row names, deletes the global list and its declared flags.
void Variable_BuiltIn_Free();
int Variable_BuiltIn_Count();
const BuiltinVariable* Variable_BuiltIn_Row(int index);  // null outside the table
// Logs the game's directory (the value of working_directory) on the debug console; the loader
// calls it once it has opened the game data file.
void Variable_LogWorkingDirectory();

// --- access by id ---------------------------------------------------------------------------
// User ids read the instance's own list; built-in ids call the row's getter.
bool Variable_GetValue(ScriptInstance* inst, int id, int index, RValue* out);
// User ids write the instance's own list (true); built-in ids fail when read-only, else return
// the setter's result.
bool Variable_SetValue(ScriptInstance* inst, int id, int index, RValue* value);

// --- global scope ---------------------------------------------------------------------------
// The global list and the declared flags, kept here so that the run loop's reads of globals
// and of the flags are inline loads; only global_scope.cpp changes them.
struct GlobalScopeState {
  CVariableList* list = nullptr;  // made on first use
  uint8_t* declared = nullptr;    // one flag per user id from VARIABLE_ID_USER_BASE
  int declaredLength = 0;
  bool anyDeclared = false;       // some flag is set
  // Called whenever the list is made or replaced and whenever some name becomes declared: the
  // virtual machine keeps where globals and unspecified names are read up to date.
  void (*changed)() = nullptr;
};
extern GlobalScopeState g_GlobalScope;
// The global list after its first use (made then).
CVariableList* Variable_Global_MakeList();

void Variable_Global_Init();
// Deletes the global list and the declared flags (part of Variable_BuiltIn_Free).
void Variable_Global_Free();
inline CVariableList* Variable_Global_List() {
  CVariableList* list = g_GlobalScope.list;
  return list != nullptr ? list : Variable_Global_MakeList();
}
bool Variable_Global_GetValue(int id, int index, RValue* out);
void Variable_Global_SetValue(int id, int index, RValue* value);
// Marks a user id as declared with globalvar (growing the flags until the id fits) and creates
// the global variable holding real 0 unless it exists.
void Variable_Global_Declare(int id);
inline bool Variable_Global_IsDeclared(int id) {
  // Unsigned: ids below the first user id wrap to large slots and fail the length test.
  uint32_t slot = static_cast<uint32_t>(id) - static_cast<uint32_t>(VARIABLE_ID_USER_BASE);
  return slot < static_cast<uint32_t>(g_GlobalScope.declaredLength) &&
         g_GlobalScope.declared[slot] != 0;
}
inline int Variable_Global_DeclaredLength() { return g_GlobalScope.declaredLength; }
// The global list in the variable-list format, then the declared flags (s32 count, s32 each).
void Variable_Global_Serialise(IBuffer* buffer);
// False when the block is malformed (the globals are then left as they were).
bool Variable_Global_DeSerialise(IBuffer* buffer);
// The same block read in two steps, so that a saved game is taken whole or not at all: the read
// fills a stage without touching the globals in use (false when malformed; the stage is then
// empty), the commit puts the stage in their place. A stage that is not committed is freed.
struct GlobalVariablesStage {
  CVariableList* list = nullptr;
  uint8_t* declared = nullptr;
  int declaredLength = 0;
};
bool Variable_Global_ReadStage(IBuffer* buffer, GlobalVariablesStage* stage);
void Variable_Global_CommitStage(GlobalVariablesStage* stage);
void Variable_Global_FreeStage(GlobalVariablesStage* stage);

// --- access through a number on the left of a dot ----------------------------------------
// target -3: all instances; 100000 and above: an instance id; 0 and above: an object index;
// other negative numbers are scopes the callers resolve themselves (false here).
// A read takes the first instance the target names; false (out real 0) when it names none.
bool Variable_GetValue_Direct(int target, int id, int index, RValue* out);
// A write reaches every instance the target names. The result is that of the last write, true
// when the target names no instance (an id whose instance is gone or marked for destruction
// writes nothing and succeeds).
bool Variable_SetValue_Direct(int target, int id, int index, RValue* value);
