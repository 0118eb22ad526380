// The user variable name table: every variable name that is not a built-in variable gets the
// id 100000 + its index here. Names are only ever added, so an id stays valid for the whole run.
// Shared by the loader (the game's variable list), the compiler and the variable lists.
#pragma once

// The built-in row of the name when it is a built-in variable, else Code_Variable_Add(name).
int Code_Variable_Find(const char* name);
// The id of the name in the user table (exact, case-sensitive), appending it when absent.
int Code_Variable_Add(const char* name);
// The id of the name in the user table, or -1 (no built-in lookup, nothing added).
int Code_Variable_FindUser(const char* name);
// Below 100000 the built-in variable's name; otherwise the user name, or "<unknown variable>".
const char* Code_Variable_GetName(int id);
// Number of user names.
int Code_Variable_Count();
// Empties the user table (shutdown, and between tests).
void Code_Variable_Free();
