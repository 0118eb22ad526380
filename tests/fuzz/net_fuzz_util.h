// Shared set-up of the socket fuzz targets: the data-structure and network built-ins registered
// (the networking event fills a map), and an event hook that reads every piece delivered.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>

#include "net/net_builtins.h"
#include "net/net_events.h"
#include "net/net_socket.h"
#include "script/buffer/buffer.h"
#include "script/ds/ds.h"
#include "script/ds/ds_map_class.h"
#include "script/ds/socket_slots.h"
#include "script/function_table.h"

// What a game's networking event reads: the map's keys and the buffer's bytes.
inline void FuzzNet_Event(int32_t map) {
  CDS_Map* m = DS_Map_Get(map);
  if (m == nullptr) return;
  volatile int size = m->Size();
  (void)size;
}

inline void FuzzNet_Start() {
  int id;
  if (!Function_Find("ds_map_create", &id)) DS_Register();
  if (!Function_Find("network_create_socket", &id)) Net_Register();
  xjSocket_Init();
  Net_ClearSlots();
  Net_InstallSlotOps();
  NetHooks hooks;
  hooks.performNetworkEvent = FuzzNet_Event;
  Net_SetHooks(hooks);
}

// The port a descriptor is bound to.
inline int FuzzNet_PortOf(int fd) {
  sockaddr_in a{};
  socklen_t n = sizeof a;
  getsockname(fd, reinterpret_cast<sockaddr*>(&a), &n);
  return ntohs(a.sin_port);
}

inline sockaddr_in FuzzNet_Loopback(int port) {
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons(static_cast<uint16_t>(port));
  return a;
}

// A server of a slot, as network_create_server makes one; its slot or -1.
inline int FuzzNet_Server(int type) {
  int slot = Net_AllocSlot();
  if (slot < 0) return -1;
  xjServer* server = xjServer_New();
  server->id = slot;
  if (xjServer_Start(server, type, 0, 8, false) != 0) {
    xjServer_Delete(server);
    Net_Slots[slot] = NetSlot{};
    return -1;
  }
  Net_Slots[slot].server = server;
  xjServer_SetId(server, slot);
  return slot;
}
