// The twelve network_* built-ins. Socket ids are slots of the socket slot table; an id outside
// 0..63, a free slot, or a slot that holds no socket of the kind a call needs leaves everything
// as it was. Sizes handed to sends are bounded by the buffer's own size.
#include "net/net_builtins.h"

#include <algorithm>

#include "base/console.h"
#include "net/debugger.h"
#include "net/net_socket.h"
#include "script/buffer/buffer.h"
#include "script/builtin_args.h"
#include "script/ds/socket_slots.h"

using namespace builtin_args;

namespace {

constexpr const char* kBluetooth = "Error: Bluetooth not yet implemented";

// The socket of a slot that holds one (a script's socket or an accepted client); null else.
xjSocket* SocketOf(double id) {
  NetSlot* slot = Net_GetSlot(id);
  return slot != nullptr ? slot->socket : nullptr;
}

// The socket of a slot, or the listening socket of the slot's server.
xjSocket* SocketOrListener(double id) {
  NetSlot* slot = Net_GetSlot(id);
  if (slot == nullptr) return nullptr;
  if (slot->socket != nullptr) return slot->socket;
  return slot->server != nullptr ? slot->server->listener : nullptr;
}

// The bytes a send may read: the first `size` bytes of the buffer, never past its end; false
// for a missing buffer or a negative size.
bool SendRange(double bufferId, double size, const uint8_t** data, int* length) {
  IBuffer* b = Buffer_Get(Real_ToInt32(bufferId));
  if (b == nullptr) return false;
  int32_t n = Real_ToInt32(size);
  if (n < 0) return false;
  *length = std::min(n, b->m_Size);
  *data = b->m_pData;
  return true;
}

BUILTIN(network_create_socket) {
  SetReal(Result, -1);
  if (!CheckArgs(argc, arg, "N")) return;
  xjSocket_Init();
  int type = Trunc(arg[0]);
  if (type == 2) Builtin_ReportRuntime(kBluetooth, false);
  int slot = Net_AllocSlot();
  if (slot < 0) return;
  xjSocket* s = xjSocket_New(type);
  s->id = slot;
  s->receive.resize(kSocketReceiveSize);
  if (type == SOCKET_UDP) xjSocket_Create(s);
  Net_Slots[slot].socket = s;
  SetReal(Result, slot);
}

BUILTIN(network_create_server) {
  SetReal(Result, -1);
  if (!CheckArgs(argc, arg, "NNN")) return;
  xjSocket_Init();
  int type = Trunc(arg[0]);
  int port = Trunc(arg[1]);
  int clients = Trunc(arg[2]);
  if (clients < 1 || clients > kMaxServerClients) {
    Builtin_ReportRuntime("Illegal number of clients for server", false);
    return;
  }
  if (type == 2) Builtin_ReportRuntime(kBluetooth, false);
  int slot = Net_AllocSlot();
  if (slot < 0) return;
  xjServer* server = xjServer_New();
  server->id = slot;
  if (port < 0 || port > 65535 || xjServer_Start(server, type, port, clients, false) != 0) {
    xjServer_Delete(server);
    Net_Slots[slot] = NetSlot{};
    return;
  }
  Net_Slots[slot].server = server;
  xjServer_SetId(server, slot);
  // Each client a TCP server takes holds a slot of the table, which the server itself shares.
  if (type == SOCKET_TCP && clients > NET_SLOT_COUNT - 1)
    g_pDebugConsole->Output(
        "network_create_server: %d clients asked for, but the socket table holds %d sockets: at most %d "
        "clients are served at once\n",
        clients, NET_SLOT_COUNT, NET_SLOT_COUNT - 1);
  SetReal(Result, slot);
}

// A socket a script may connect: its own, not a connection a server accepted.
xjSocket* ConnectableSocket(double id) {
  xjSocket* s = SocketOf(id);
  return s != nullptr && s->owner == nullptr ? s : nullptr;
}

// network_connect (with the greeting and handshake) and network_connect_raw (without).
void Connect(RValue& Result, int argc, RValue* arg, bool handshake) {
  SetReal(Result, 0);
  if (!CheckArgs(argc, arg, "NTN")) return;
  xjSocket_Init();
  xjSocket* s = ConnectableSocket(arg[0].val);
  // No socket to connect is a failure, not a connection.
  if (s == nullptr) {
    SetReal(Result, -1);
    return;
  }
  s->raw = !handshake;
  SetReal(Result, handshake ? xjSocket_ConnectHandshake(s, Text(arg[1]), Trunc(arg[2]))
                            : xjSocket_Connect(s, Text(arg[1]), Trunc(arg[2])));
}

BUILTIN(network_connect) { Connect(Result, argc, arg, true); }
BUILTIN(network_connect_raw) { Connect(Result, argc, arg, false); }

// The socket and the bytes of a send whose socket, buffer and size are arguments s, b and n of
// the given kinds; false (the default result kept) when any of them is missing.
bool SendParts(int argc, RValue* arg, const char* kinds, int s, int b, int n, xjSocket** socket,
               const uint8_t** data, int* length) {
  if (!CheckArgs(argc, arg, kinds)) return false;
  *socket = SocketOf(arg[s].val);
  return *socket != nullptr && SendRange(arg[b].val, arg[n].val, data, length);
}

BUILTIN(network_send_packet) {
  SetReal(Result, -1);
  xjSocket* s;
  const uint8_t* data;
  int n;
  if (SendParts(argc, arg, "NNN", 0, 1, 2, &s, &data, &n)) SetReal(Result, xjSocket_SendPacket(s, data, n));
}

BUILTIN(network_send_raw) {
  SetReal(Result, -1);
  xjSocket* s;
  const uint8_t* data;
  int n;
  if (SendParts(argc, arg, "NNN", 0, 1, 2, &s, &data, &n)) SetReal(Result, xjSocket_Send(s, data, n));
}

BUILTIN(network_send_broadcast) {
  SetReal(Result, 0);
  if (!CheckArgs(argc, arg, "NNNN")) return;
  if (Buffer_Get(Trunc(arg[2])) == nullptr) {
    Builtin_ReportRuntime("Illegal Buffer ID", false);
    return;
  }
  xjSocket* s = SocketOrListener(arg[0].val);
  const uint8_t* data;
  int n;
  if (s == nullptr || !SendRange(arg[2].val, arg[3].val, &data, &n)) return;
  SetReal(Result, xjSocket_Broadcast(s, Trunc(arg[1]), data, n));
}

BUILTIN(network_send_udp) {
  SetReal(Result, -1);
  xjSocket* s;
  const uint8_t* data;
  int n;
  if (SendParts(argc, arg, "NTNNN", 0, 3, 4, &s, &data, &n))
    SetReal(Result, xjSocket_SendPacketTo(s, Text(arg[1]), Trunc(arg[2]), data, n));
}

BUILTIN(network_resolve) {
  SetString(Result, "");
  if (!CheckArgs(argc, arg, "T")) return;
  xjSocket_Init();
  char ip[16];
  if (xjSocket_ResolveText(Text(arg[0]), ip)) SetString(Result, ip);
}

BUILTIN(network_receive_packet) {
  SetReal(Result, 0);
  if (!CheckArgs(argc, arg, "NNN")) return;
  if (Buffer_Get(Trunc(arg[1])) == nullptr) Builtin_ReportRuntime("Illegal Buffer ID", false);
}

BUILTIN(network_destroy) {
  SetReal(Result, -1);
  if (!CheckArgs(argc, arg, "N")) return;
  NetSlot* slot = Net_GetSlot(arg[0].val);
  if (slot != nullptr) Net_DestroySocket(static_cast<int>(slot - Net_Slots));
}

BUILTIN(network_set_timeout) {
  SetReal(Result, 0);
  if (!CheckArgs(argc, arg, "NNN")) return;
  xjSocket* s = SocketOrListener(arg[0].val);
  if (s != nullptr) SetReal(Result, xjSocket_SetTimeouts(s, Trunc(arg[1]), Trunc(arg[2])));
}

const BuiltinSpec kNetworkBuiltins[] = {
    {"network_create_socket", F_network_create_socket, 1},
    {"network_create_server", F_network_create_server, 3},
    {"network_connect", F_network_connect, 3},
    {"network_connect_raw", F_network_connect_raw, 3},
    {"network_send_packet", F_network_send_packet, 3},
    {"network_send_raw", F_network_send_raw, 3},
    {"network_send_broadcast", F_network_send_broadcast, 4},
    {"network_send_udp", F_network_send_udp, 5},
    {"network_resolve", F_network_resolve, 1},
    {"network_receive_packet", F_network_receive_packet, 3},
    {"network_destroy", F_network_destroy, 1},
    {"network_set_timeout", F_network_set_timeout, 3},
};

}  // namespace

void Net_InstallSlotOps() {
  NetSlotOps ops;
  ops.deleteSocket = xjSocket_Delete;
  ops.deleteServer = xjServer_Delete;
  ops.pollServer = xjServer_Poll;
  ops.readPending = xjSocket_ReadPolled;
  ops.deliver = xjSocket_DeliverPolled;
  Net_SetSlotOps(ops);
}

void Net_Register() {
  // The slots of an earlier run (a restart re-registers) are freed first.
  for (int i = 0; i < NET_SLOT_COUNT; ++i) Net_DestroySocket(i);
  Net_ClearSlots();
  Net_InstallSlotOps();
  Function_AddAll(kNetworkBuiltins);
}

void Net_DestroySocket(int id) {
  if (id < 0 || id >= NET_SLOT_COUNT || !Net_Slots[id].inUse) return;
  NetSlot& slot = Net_Slots[id];
  xjSocket* s = slot.socket;
  xjServer* server = slot.server;
  slot = NetSlot{};
  if (server != nullptr) xjServer_Delete(server);
  if (s != nullptr) xjSocket_Delete(s);
}

void Net_Shutdown() {
  for (int i = 0; i < NET_SLOT_COUNT; ++i) Net_DestroySocket(i);
  Debug_StopServer();
  Net_CollectDead();
}
