// Stand-in for networking and remote debugging: the debugger server's start, its per-frame poll
// and the shutdown of the network layer. Built into qx_net; the real networking replaces this
// header and net.cpp.
#pragma once

void Debug_InitRemoteInterface();
bool Debug_StartServer();      // the debug server on TCP port 6502; false when not started
void Debug_Poll();             // polls the debugger connection once per frame
void Net_Shutdown();
