// The networking event: the map of its details (async_load) and its dispatch. One map serves
// every event (Net_ResetAsyncMap empties and reuses it); an event raised while another runs
// (a connect inside an event polls the servers) gets a map of its own, so the outer event's map
// is left as it was, and async_load names the outer map again afterwards.
#include "net/net_events.h"

#include "net/net_socket.h"
#include "script/ds/ds_map.h"
#include "script/ds/socket_slots.h"

NetHooks g_NetHooks;

namespace {

int g_Depth = 0;

void Raise(void (*fill)(int map, const void* context), const void* context) {
  int map;
  bool own = g_Depth > 0;
  if (own) {
    map = DS_Map_CreateEmpty(8);
  } else {
    Net_ResetAsyncMap();
    map = Net_AsyncMapIndex;
  }
  fill(map, context);
  ++g_Depth;
  if (g_NetHooks.performNetworkEvent != nullptr) g_NetHooks.performNetworkEvent(map);
  --g_Depth;
  if (own) DS_Map_Destroy(map);
}

// The "ip" of an event: a socket's peer text, or for a slot holding a server its listening
// socket's text; "" when the slot holds neither.
const char* SlotIp(int id) {
  NetSlot* slot = Net_GetSlot(id);
  if (slot == nullptr) return "";
  if (slot->socket != nullptr) return slot->socket->ip;
  if (slot->server != nullptr && slot->server->listener != nullptr) return slot->server->listener->ip;
  return "";
}

struct ConnectInfo {
  int server, socket;
  bool connected;
};

struct DataInfo {
  int socket, buffer, size;
};

}  // namespace

void Net_SetHooks(const NetHooks& hooks) { g_NetHooks = hooks; }

int Net_EventDepth() { return g_Depth; }

void Net_EventConnect(int serverId, int socketId, bool connected) {
  ConnectInfo info{serverId, socketId, connected};
  Raise(
      [](int map, const void* c) {
        const auto* i = static_cast<const ConnectInfo*>(c);
        DS_Map_AddReal(map, "type", i->connected ? 1.0 : 2.0);
        DS_Map_AddReal(map, "id", i->server);
        DS_Map_AddReal(map, "socket", i->socket);
        // Only a slot that still holds a socket has an address; a lost client's slot is free.
        NetSlot* slot = Net_GetSlot(i->socket);
        DS_Map_AddString(map, "ip", slot != nullptr && slot->socket != nullptr ? slot->socket->ip : "");
      },
      &info);
}

void Net_EventData(int socketId, int bufferIndex, int size) {
  DataInfo info{socketId, bufferIndex, size};
  Raise(
      [](int map, const void* c) {
        const auto* i = static_cast<const DataInfo*>(c);
        DS_Map_AddReal(map, "type", 3.0);
        DS_Map_AddReal(map, "id", i->socket);
        DS_Map_AddReal(map, "buffer", i->buffer);
        DS_Map_AddReal(map, "size", i->size);
        DS_Map_AddString(map, "ip", SlotIp(i->socket));
      },
      &info);
}
