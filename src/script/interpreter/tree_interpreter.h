// The tree interpreter: runs a compiled code object directly on its parse tree (-oldexec).
// Every step returns a status; every error goes through Code_Report_Error at the node's
// position and travels up as STATUS_ERROR.
#pragma once

#include "script/rvalue.h"

class CCode;
class ScriptInstance;
class CVariableList;

enum InterpStatus : int {
  STATUS_NORMAL = 0,
  STATUS_ERROR = -1,
  STATUS_EXIT = -2,  // also after a return
  STATUS_BREAK = -3,
  STATUS_CONTINUE = -4,
};

// Nested runs (a script called from a script...) beyond this depth fail with an error instead
// of exhausting the native stack.
constexpr int INTERPRETER_MAX_DEPTH = 1024;

// Runs a compiled program or expression (declared for code objects in script/engine_entry.h).
bool Interpreter_Execute(CCode* code, ScriptInstance* self, ScriptInstance* other, RValue* result);
