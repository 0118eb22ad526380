// The networking event: the map of its details (async_load) and its dispatch. One map serves
// every event (Net_ResetAsyncMap empties and reuses it); an event raised while another runs
// (a connect inside an event polls the servers) gets a map of its own, so the outer event's map
// is left as it was, and async_load names the outer map again afterwards.
#include "net/net_events.h"

#include <cstring>

#include "net/net_socket.h"
#include "script/ds/ds_map.h"
#include "script/ds/ds_map_class.h"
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

namespace {

// Equal texts (short ones: the keys and dotted addresses).
bool SameText(const char* a, const char* b) {
  while (*a != 0 && *a == *b) {
    ++a;
    ++b;
  }
  return *a == *b;
}

// A data event after a data event: the map still holds the five keys of the last one (unless a
// script changed it), so their values are set in place instead of the map being emptied and its
// keys made again. The nodes are found by walking the map, never by remembered pointers; any
// difference (other keys, marked values, another map) falls back to a fresh fill.
bool RefillDataMap(const DataInfo& info) {
  CDS_Map* map = Net_AsyncMap();
  if (map == nullptr || map->Size() != 5) return false;
  static const char* const kNames[5] = {"type", "id", "buffer", "size", "ip"};
  DS_MapNode* nodes[5] = {};
  for (int id = map->FirstId(); id >= 0; id = map->NextId(id)) {
    DS_MapNode* n = map->Node(id);
    const char* key = RValue_GetKind(&n->key) == VALUE_STRING ? n->key.str : nullptr;
    if (key == nullptr) return false;
    // The first letters tell the five keys apart; the whole text is then compared once.
    int which = -1;
    switch (key[0]) {
      case 't': which = 0; break;
      case 'b': which = 2; break;
      case 's': which = 3; break;
      case 'i': which = key[1] == 'd' ? 1 : 4; break;
      default: return false;
    }
    if (!SameText(key, kNames[which]) || nodes[which] != nullptr) return false;
    nodes[which] = n;
  }
  for (int k = 0; k < 4; ++k)
    if (nodes[k] == nullptr || nodes[k]->value.kind != VALUE_REAL) return false;
  if (nodes[4] == nullptr || nodes[4]->value.kind != VALUE_STRING) return false;
  nodes[0]->value.val = 3.0;
  nodes[1]->value.val = info.socket;
  nodes[2]->value.val = info.buffer;
  nodes[3]->value.val = info.size;
  const char* ip = SlotIp(info.socket);
  RValue& text = nodes[4]->value;
  if (text.str == nullptr || !SameText(text.str, ip)) {
    RValue fresh{};
    fresh.kind = VALUE_STRING;
    fresh.str = const_cast<char*>(ip);
    RValue_Copy(&text, &fresh);
  }
  return true;
}

}  // namespace

void Net_EventData(int socketId, int bufferIndex, int size) {
  DataInfo info{socketId, bufferIndex, size};
  if (g_Depth == 0 && RefillDataMap(info)) {
    ++g_Depth;
    if (g_NetHooks.performNetworkEvent != nullptr) g_NetHooks.performNetworkEvent(Net_AsyncMapIndex);
    --g_Depth;
    return;
  }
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
