// The network slot table and the per-step poll over it.
#include "script/ds/socket_slots.h"

#include <typeinfo>

#include "base/number.h"
#include "script/ds/ds_map_class.h"
#include "script/ds/ds_tables.h"

NetSlot Net_Slots[NET_SLOT_COUNT];
int32_t Net_AsyncMapIndex = -1;

namespace {
NetSlotOps g_Ops{};
}

void Net_SetSlotOps(const NetSlotOps& ops) { g_Ops = ops; }

int Net_AllocSlot() {
  for (int i = 0; i < NET_SLOT_COUNT; ++i) {
    if (!Net_Slots[i].inUse) {
      Net_Slots[i].inUse = 1;
      Net_Slots[i].socket = nullptr;
      Net_Slots[i].server = nullptr;
      return i;
    }
  }
  return -1;
}

int Net_ReleaseSocket(xjSocket* socket) {
  for (int i = 0; i < NET_SLOT_COUNT; ++i) {
    NetSlot& s = Net_Slots[i];
    if (!s.inUse || s.socket != socket) continue;
    s.inUse = 0;
    xjSocket* sock = s.socket;
    xjServer* server = s.server;
    // Fields are cleared before the objects go, so nothing reached from a delete sees them.
    s.socket = nullptr;
    s.server = nullptr;
    if (sock != nullptr && g_Ops.deleteSocket) g_Ops.deleteSocket(sock);
    if (server != nullptr && g_Ops.deleteServer) g_Ops.deleteServer(server);
    return i;
  }
  return -1;
}

void Net_ClearSlots() {
  for (NetSlot& s : Net_Slots) s = NetSlot{};
}

void Net_PollServers() {
  for (int i = 0; i < NET_SLOT_COUNT; ++i) {
    NetSlot& s = Net_Slots[i];
    if (s.inUse && s.server != nullptr && g_Ops.pollServer) g_Ops.pollServer(s.server);
  }
}

void Net_PollAll() {
  for (int i = 0; i < NET_SLOT_COUNT; ++i) {
    NetSlot& s = Net_Slots[i];
    if (!s.inUse) continue;
    if (s.server != nullptr) {
      if (g_Ops.pollServer) g_Ops.pollServer(s.server);
    } else if (s.socket != nullptr && g_Ops.readPending) {
      int n = g_Ops.readPending(s.socket);
      if (n > 0 && g_Ops.deliver) g_Ops.deliver(s.socket, n);
    }
  }
}

namespace {

// The networking event map is a map type of its own, so that a map a script made at the kept
// index (after destroying the networking map) is told apart from it.
class NetEventMap : public CDS_Map {
 public:
  using CDS_Map::CDS_Map;
};
CDS_Map* g_NetMap = nullptr;

}  // namespace

CDS_Map* Net_AsyncMap() {
  CDS_Map* kept = g_DSMaps.Get(Net_AsyncMapIndex);
  if (Net_AsyncMapIndex >= 0 && kept != nullptr && kept == g_NetMap && typeid(*kept) == typeid(NetEventMap)) return kept;
  return nullptr;
}

void Net_ResetAsyncMap() {
  if (CDS_Map* kept = Net_AsyncMap()) {
    kept->Clear();
    return;
  }
  // First use, or the kept map was destroyed by a script (its index may now name a script's own
  // map, which is left alone): a new map of 8 buckets.
  auto* map = new NetEventMap(8);
  g_NetMap = map;
  Net_AsyncMapIndex = g_DSMaps.Add(map);
}

NetSlot* Net_GetSlot(double n) {
  int64_t i = Real_ToInt64(n);
  if (static_cast<uint64_t>(i) >= NET_SLOT_COUNT) return nullptr;
  return Net_Slots[i].inUse ? &Net_Slots[i] : nullptr;
}
