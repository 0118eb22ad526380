// Time line stand-in: the chunk is accepted (the loader has already checked its offset list) and
// no time line ever runs.
#include "standin/time_lines.h"

void TimeLine_Init() {}
bool TimeLine_Load(const GameChunk&) { return true; }
bool TimeLine_Prepare() { return true; }
void Run_DoTimeLines() {}
