// The one list of built-in function groups. Each subsystem's registrar is called here in
// start-up order; a registrar only calls Function_Add.
#include "script/function_table.h"

void Builtins_RegisterAll() {
}
