// The network built-in functions and the life of the socket slot table's objects.
#pragma once

// Clears the 64 slots, installs the table's operations and registers the twelve network_*
// built-ins.
void Net_Register();
// Frees a slot: its server (with the server's connections) and its socket. Ids outside 0..63
// and free slots are left alone.
void Net_DestroySocket(int id);
// Frees every slot and the debugger's server (program end).
void Net_Shutdown();
// Installs the slot table's operations on our sockets and servers (done by Net_Register).
void Net_InstallSlotOps();
