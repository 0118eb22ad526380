/*
 * Frees the script tables from a GoogleTest environment's tear-down, which runs once after all
 * tests, not after each.
 */
#include "support/free_tables.h"

#include "script/function_table.h"
#include "script/variables/constants.h"
#include "script/variables/variable_names.h"
#include "script/variables/variables.h"
#include "script/vm/string_constants.h"

void FreeScriptTables::TearDown() {
  Code_Variable_Free();
  Code_Constant_Free();
  VM_StringConstant_Clear();
  Variable_BuiltIn_Free();
  Function_Free();
}
