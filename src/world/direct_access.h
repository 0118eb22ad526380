// Access to a variable of the instances that a number on the left of a dot names (all, an
// instance id or an object index): the world's side of the script engine's
// Variable_GetValue_Direct and Variable_SetValue_Direct (script/variables/variables.h).
#pragma once

#include "script/rvalue.h"

// The first live instance of all (-3), of an instance id or of an object index, read; false
// (out real 0) when the target names none. Other negative targets name none.
bool World_GetValue_Direct(int target, int id, int index, RValue* out);
// Every instance the target names, written; the result of the last write, true when the target
// names no instance (an id whose instance is gone or being destroyed among them).
bool World_SetValue_Direct(int target, int id, int index, RValue* value);

// The instance of an id unless it is missing or marked for destruction, read; false otherwise.
bool Variable_GetValue_ByInstanceId(int instanceId, int id, int index, RValue* out);
// The first live instance of an object (its own list, then the re-filing queues), read.
bool Variable_GetValue_OfObject(int objectIndex, int id, int index, RValue* out);
