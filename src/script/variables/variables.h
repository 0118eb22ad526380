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

class CInstance;
class IBuffer;

constexpr int VARIABLE_BUILTIN_MAX = 500;       // rows of the built-in table
constexpr int VARIABLE_ID_USER_MIN = 10000;     // ids from here on live in variable lists
constexpr int VARIABLE_ID_USER_BASE = 100000;   // first id the compiler gives a user name
constexpr int VARIABLE_GLOBAL_FLAGS_INITIAL = 10000;
constexpr int VARIABLE_GLOBAL_FLAGS_STEP = 1000;

// Getter and setter of a built-in variable: (instance accessed, array index or -1, value).
// A getter writes the value, a setter reads it. False means the access failed.
typedef bool (*TGetVarRoutine)(CInstance* inst, int index, RValue* value);
typedef bool (*TSetVarRoutine)(CInstance* inst, int index, RValue* value);

struct BuiltinVariable {
  char* name;             // owned copy, or null
  TGetVarRoutine getter;
  TSetVarRoutine setter;  // null: read-only
  bool canSet;            // exactly when a setter is present
};

// --- built-in table -----------------------------------------------------------------------
// Clears the table, then registers the instance rows, then the global rows.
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
// The two registration groups (called by Variable_BuiltIn_Init, in this order).
void Variable_BuiltIn_AddInstanceVars();
void Variable_BuiltIn_AddGlobalVars();

// The setter of the built-in `depth`: stores a changed depth (as f32) and queues the instance
// once for re-filing in the active list. Always true for an instance.
bool Variable_Set_depth(CInstance* inst, int index, RValue* value);

// Logs the game's directory (the value of working_directory) on the debug console; the loader
// calls it once it has opened the game data file.
void Variable_LogWorkingDirectory();

// --- access by id ---------------------------------------------------------------------------
// User ids read the instance's own list; built-in ids call the row's getter.
bool Variable_GetValue(CInstance* inst, int id, int index, RValue* out);
// User ids write the instance's own list (true); built-in ids fail when read-only, else return
// the setter's result.
bool Variable_SetValue(CInstance* inst, int id, int index, RValue* value);

// --- global scope ---------------------------------------------------------------------------
void Variable_Global_Init();
// Deletes the global list and the declared flags (part of Variable_BuiltIn_Free).
void Variable_Global_Free();
CVariableList* Variable_Global_List();
bool Variable_Global_GetValue(int id, int index, RValue* out);
void Variable_Global_SetValue(int id, int index, RValue* value);
// Marks a user id as declared with globalvar (growing the flags until the id fits) and creates
// the global variable holding real 0 unless it exists.
void Variable_Global_Declare(int id);
bool Variable_Global_IsDeclared(int id);
int Variable_Global_DeclaredLength();
// The global list in the variable-list format, then the declared flags (s32 count, s32 each).
void Variable_Global_Serialise(IBuffer* buffer);
// False when the block is malformed (then the flags are left as they were).
bool Variable_Global_DeSerialise(IBuffer* buffer);

// --- access through a number on the left of a dot ----------------------------------------
// target -3: all instances; 100000 and above: an instance id; 0 and above: an object index;
// other negative numbers are scopes the callers resolve themselves (false here).
bool Variable_GetValue_Direct(int target, int id, int index, RValue* out);
bool Variable_SetValue_Direct(int target, int id, int index, RValue* value);
bool Variable_GetValue_ByInstanceId(int instanceId, int id, int index, RValue* out);
bool Variable_GetValue_OfObject(int objectIndex, int id, int index, RValue* out);
