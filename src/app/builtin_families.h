// The list of every built-in family, registered in start-up order.
#pragma once

// Registers every family's built-ins in the order of the list (built-in function ids are their
// registration order, and compiled code stores them).
void Builtins_RegisterAll();
