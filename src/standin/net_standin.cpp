// Networking and remote-debugging stand-ins (weak: the real ones replace them). No debug
// server is started and no debug window is made.
#include "standin/standin.h"

#define QX_STANDIN __attribute__((weak))

QX_STANDIN void Debug_InitRemoteInterface() {}
QX_STANDIN bool Debug_StartServer() { return false; }
QX_STANDIN void Net_Shutdown() {}
QX_STANDIN void Debug_Poll() {}
QX_STANDIN void Debug_Form_Init() {}
QX_STANDIN DebugForm* Debug_Form_Create() { return nullptr; }
QX_STANDIN void Debug_Form_Update(DebugForm*) {}
QX_STANDIN void Debug_Form_Show(DebugForm*, bool) {}
QX_STANDIN void Debug_Form_SaveAndClose(DebugForm*) {}
