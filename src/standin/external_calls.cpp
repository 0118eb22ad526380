// External-call stand-in: without a library loader no external function can be defined or
// called, and without the shell services no program is started.
#include "standin/external_calls.h"

int DLL_Define(const char*, const char*, int, int, const int*, int) { return -1; }
bool DLL_Call(int, int, RValue*, RValue*) { return false; }
void DLL_Free(const char*) {}

bool Execute_Shell(const char*, const char*, const char*) { return false; }
bool Execute_Program(const char*, const char*, const char*, bool) { return false; }
