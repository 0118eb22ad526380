// The rows of the built-in variable table that read or write instances or the state of the run.
// The script engine keeps the table itself and its own rows (arguments, directories, clock,
// errors); the world registers every row, in row order, when the table is filled
// (VariableLinks::addRows, installed by World_InstallScriptLinks).
#pragma once

#include "script/rvalue.h"

class ScriptInstance;

// Every row in row order: the instance rows, then the global rows.
void World_AddBuiltinVariables();

// The instance rows (x .. webgl_enabled, the physics rows among them).
void Variable_BuiltIn_AddInstanceVars();
// The global rows (argument_relative .. browser_height), the script engine's groups among them.
void Variable_BuiltIn_AddGlobalVars();
// Groups of the global rows that Variable_BuiltIn_AddGlobalVars places: mouse_x .. fps_real,
// and event_type .. event_action.
void Variable_BuiltIn_AddInputVars();
void Variable_BuiltIn_AddEventVars();

// The setter of the built-in `depth`: stores a changed depth (as f32) and queues the instance
// once for re-filing in the active list. Always true for an instance.
bool Variable_Set_depth(ScriptInstance* inst, int index, RValue* value);
