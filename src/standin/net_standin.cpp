// Networking and remote-debugging stand-ins (weak: the real ones replace them). No debug
// server is started.
#include "standin/standin.h"

#define QX_STANDIN __attribute__((weak))

QX_STANDIN void Debug_InitRemoteInterface() {}
QX_STANDIN bool Debug_StartServer() { return false; }
QX_STANDIN void Net_Shutdown() {}
QX_STANDIN void Debug_Poll() {}
