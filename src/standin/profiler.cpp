// Profiler stand-in: marks are not recorded.
#include "standin/profiler.h"

void Profiler_Begin(uint32_t, const char*) {}
void Profiler_End() {}
