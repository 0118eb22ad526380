// Extension stand-in: the chunk is accepted (the loader has already checked its offset list),
// no package is loaded, so there is nothing to initialise or finalise and no function to find.
#include "standin/extension.h"

bool Extension_Load(const GameChunk&) { return true; }
bool Extension_Prepare() { return true; }
bool Extension_CallInitFunctions() { return true; }
bool Extension_CallFinalFunctions() { return true; }
int Extension_FunctionFind(const char*) { return -1; }
int Extension_FunctionGetArgCount(int) { return -100; }
