/*
 * Forwards each call unchanged to the constant and variable tables, so that compiler code need not
 * include their headers; results keep the meaning those tables give them.
 */
#include "script/compiler/compiler_deps.h"

#include "script/variables/constants.h"
#include "script/variables/variable_names.h"
#include "script/variables/variables.h"

bool CompilerDeps_ConstantFind(const char* name, RValue* out) {
  return Code_Constant_Find(name, out);
}

int CompilerDeps_VariableFind(const char* name) { return Code_Variable_Find(name); }

const char* CompilerDeps_VariableName(int id) { return Code_Variable_GetName(id); }

void CompilerDeps_GlobalDeclare(int id) { Variable_Global_Declare(id); }

bool CompilerDeps_GlobalIsDeclared(int id) { return Variable_Global_IsDeclared(id); }
