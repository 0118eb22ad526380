// Fuzz target: any byte string as datagrams from a peer, sent over the loopback address to a UDP
// server and to a script's UDP socket, which read and deliver them as the game step does. The
// bytes are cut into datagrams by length bytes (a 0 gives an empty datagram): byte 0 names how
// many, each but the last is preceded by its length.
#include <cstdint>
#include <vector>

#include "net_fuzz_util.h"

namespace {

int g_Server = -1;
int g_ServerPort = 0;
int g_Socket = -1;
int g_SocketPort = 0;
int g_Peer = -1;

bool Start() {
  FuzzNet_Start();
  g_Server = FuzzNet_Server(SOCKET_UDP);
  if (g_Server < 0) return false;
  g_ServerPort = FuzzNet_PortOf(Net_Slots[g_Server].server->listener->fd);
  g_Peer = socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in a = FuzzNet_Loopback(0);
  bind(g_Peer, reinterpret_cast<sockaddr*>(&a), sizeof a);
  // A script's UDP socket gets its port by sending first.
  g_Socket = Net_AllocSlot();
  xjSocket* s = xjSocket_New(SOCKET_UDP);
  s->id = g_Socket;
  s->receive.resize(kSocketReceiveSize);
  xjSocket_Create(s);
  Net_Slots[g_Socket].socket = s;
  uint8_t one = 1;
  xjSocket_SendPacketTo(s, "127.0.0.1", FuzzNet_PortOf(g_Peer), &one, 1);
  g_SocketPort = FuzzNet_PortOf(s->fd);
  uint8_t drain[64];
  while (recv(g_Peer, drain, sizeof drain, MSG_DONTWAIT) >= 0) {
  }
  return true;
}

void SendTo(int port, const uint8_t* bytes, size_t length) {
  sockaddr_in to = FuzzNet_Loopback(port);
  sendto(g_Peer, bytes, length, 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool ready = Start();
  if (!ready || size == 0 || size > 60000) return 0;
  int count = data[0] % 8 + 1;
  size_t at = 1;
  std::vector<std::pair<size_t, size_t>> datagrams;
  for (int i = 0; i < count && at <= size; ++i) {
    size_t length = size - at;
    if (i + 1 < count && at < size) {
      length = data[at++];
      if (length > size - at) length = size - at;
    }
    datagrams.push_back({at, length});
    at += length;
  }
  for (const auto& [from, length] : datagrams) {
    SendTo(g_ServerPort, data + from, length);
    SendTo(g_SocketPort, data + from, length);
  }
  // The server reads every waiting datagram in a pass, the socket one a pass.
  for (size_t i = 0; i < datagrams.size() + 2; ++i) Net_PollAll();
  DS_DestroyAll();
  Buffer_DeleteAll();
  Net_AsyncMapIndex = -1;
  return 0;
}
