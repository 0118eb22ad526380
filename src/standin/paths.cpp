// Path stand-in: the chunk is accepted (the loader has already checked its offset list) and no
// instance ever walks a path.
#include "standin/paths.h"

void Path_Init() {}
bool Path_Load(const GameChunk&) { return true; }
bool Instance_AdvancePath(CInstance*) { return false; }
