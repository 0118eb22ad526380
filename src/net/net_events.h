// The networking event (other event 68) and what the network layer needs from the layers above,
// reached through a hook table that start-up installs.
#pragma once

#include <cstdint>

struct NetHooks {
  // Runs the networking event on every instance that has it, with async_load naming the map;
  // async_load returns to what it was before. Null: no event runs.
  void (*performNetworkEvent)(int32_t mapIndex) = nullptr;
};
extern NetHooks g_NetHooks;
void Net_SetHooks(const NetHooks& hooks);

// Raise the event: a connection or disconnection at a server, or one piece of received data.
void Net_EventConnect(int serverId, int socketId, bool connected);
void Net_EventData(int socketId, int bufferIndex, int size);
// The nesting of networking events being run (tests).
int Net_EventDepth();
