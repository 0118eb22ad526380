// Networking stand-in: no debug server is ever started.
#include "standin/net.h"

void Debug_InitRemoteInterface() {}
bool Debug_StartServer() { return false; }
void Debug_Poll() {}
void Net_Shutdown() {}
