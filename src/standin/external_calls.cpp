// External-call stand-in: without a library loader no external function can be defined or
// called.
#include "standin/external_calls.h"

int DLL_Define(const char*, const char*, int, int, const int*, int) { return -1; }
bool DLL_Call(int, int, RValue*, RValue*) { return false; }
void DLL_Free(const char*) {}
