// Stand-in for the extension packages: the EXTN chunk reader, the packages' initialisation and
// finalisation functions, and the lookups of their functions by name. Built into qx_extension;
// the real extension layer replaces this header and extension.cpp. The world and the function
// table reach the functions below through the hooks that app installs.
#pragma once

#include "base/game_file.h"

bool Extension_Load(const GameChunk& chunk);
bool Extension_Prepare();
bool Extension_CallInitFunctions();        // false when an initialisation function is missing
bool Extension_CallFinalFunctions();
// Id of the extension function of that name, -1 when none.
int Extension_FunctionFind(const char* name);
// Argument count of an extension function, -100 when it does not exist.
int Extension_FunctionGetArgCount(int id);
