// Stand-ins for the extension calls and saved games that the built-in library calls (weak: the
// real subsystems replace them). Without an extension layer no external function can be
// defined or called.
#include "standin/library_services.h"

#define QX_STANDIN __attribute__((weak))

QX_STANDIN int DLL_Define(const char*, const char*, int, int, const int*, int) { return -1; }
QX_STANDIN bool DLL_Call(int, int, RValue*, RValue*) { return false; }
QX_STANDIN void DLL_Free(const char*) {}

QX_STANDIN void Run_SaveGameFile(const char*) {}
QX_STANDIN void Run_LoadGameFile(const char*) {}
QX_STANDIN void Run_SaveGameBuffer(int) {}
QX_STANDIN void Run_QueueLoadGame(int) {}
