// What the compiler asks of the variable and constant tables, behind one narrow seam.
#pragma once

#include "script/rvalue.h"

// Resource names first, then built-in and game constants. True when the name is a constant.
bool CompilerDeps_ConstantFind(const char* name, RValue* out);
// Variable id of a name: a built-in variable's row, else a user name's id (entered if new).
int CompilerDeps_VariableFind(const char* name);
// Name of a variable id, for the disassembler.
const char* CompilerDeps_VariableName(int id);
// Marks a variable id as declared global (globalvar).
void CompilerDeps_GlobalDeclare(int id);
// Whether a variable id was declared global (globalvar) so far.
bool CompilerDeps_GlobalIsDeclared(int id);
