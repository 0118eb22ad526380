// The list of every built-in family, registered in start-up order.
#pragma once

// Registers every family's built-ins in the order of the list (built-in function ids are their
// registration order, and compiled code stores them).
void Builtins_RegisterAll();

// The families one at a time, for the reference of the built-ins (tools/script_reference):
// their count, the name of family index and its registration; calling each in index order
// registers exactly what Builtins_RegisterAll does.
int Builtins_FamilyCount();
const char* Builtins_FamilyName(int index);
void Builtins_RegisterFamily(int index);
