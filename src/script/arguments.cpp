// Storage of the script argument values (see arguments.h).
#include "script/arguments.h"

RValue g_Arguments[SCRIPT_ARGUMENT_COUNT];
int g_ArgumentCount = 0;
