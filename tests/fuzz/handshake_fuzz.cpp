// Fuzz target: any byte string as one side of the TCP connection handshake, over the loopback
// address. Byte 0 picks the side and byte 1 where the rest is cut in two:
// - even: what a client sends to a game's server after the greeting, in two sends with a poll
//   between (the handshake, refused or accepted, and what follows it), then the client leaves;
// - odd: what a server sends to a game's socket that connects: the first part as the greeting,
//   the second as the reply to its handshake; the server then leaves.
#include <poll.h>

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>

#include "net_fuzz_util.h"

namespace {

int g_Server = -1;
int g_ServerPort = 0;
int g_Listener = -1;
int g_ListenerPort = 0;

bool Start() {
  FuzzNet_Start();
  g_Server = FuzzNet_Server(SOCKET_TCP);
  if (g_Server < 0) return false;
  g_ServerPort = FuzzNet_PortOf(Net_Slots[g_Server].server->listener->fd);
  g_Listener = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a = FuzzNet_Loopback(0);
  if (bind(g_Listener, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(g_Listener, 8) != 0) return false;
  g_ListenerPort = FuzzNet_PortOf(g_Listener);
  return true;
}

void SendAll(int fd, const uint8_t* bytes, size_t length) {
  size_t at = 0;
  while (at < length) {
    ssize_t n = send(fd, bytes + at, length - at, MSG_NOSIGNAL);
    if (n <= 0) return;
    at += static_cast<size_t>(n);
  }
}

// A client of the game's server: greeted, then sends the two parts.
void ClientSide(const uint8_t* first, size_t firstLength, const uint8_t* second, size_t secondLength) {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in to = FuzzNet_Loopback(g_ServerPort);
  if (connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) {
    close(fd);
    return;
  }
  Net_PollAll();  // accepted and greeted
  SendAll(fd, first, firstLength);
  Net_PollAll();
  SendAll(fd, second, secondLength);
  Net_PollAll();
  close(fd);
  for (int i = 0; i < 3; ++i) Net_PollAll();  // the leaving is seen
}

// A server for a game's socket: sends the greeting part, waits briefly for the handshake, sends
// the reply part, leaves.
void ServerSide(const uint8_t* first, size_t firstLength, const uint8_t* second, size_t secondLength) {
  std::thread peer([=] {
    pollfd p{g_Listener, POLLIN, 0};
    if (poll(&p, 1, 2000) <= 0) return;
    int fd = accept(g_Listener, nullptr, nullptr);
    if (fd < 0) return;
    SendAll(fd, first, firstLength);
    char hello[16];
    size_t got = 0;
    while (got < sizeof hello) {
      pollfd q{fd, POLLIN, 0};
      if (poll(&q, 1, 50) <= 0) break;
      ssize_t n = recv(fd, hello + got, sizeof hello - got, 0);
      if (n <= 0) break;
      got += static_cast<size_t>(n);
    }
    SendAll(fd, second, secondLength);
    shutdown(fd, SHUT_WR);
    close(fd);
  });
  int slot = Net_AllocSlot();
  xjSocket* s = xjSocket_New(SOCKET_TCP);
  s->id = slot;
  s->receive.resize(kSocketReceiveSize);
  Net_Slots[slot].socket = s;
  if (xjSocket_ConnectHandshake(s, "127.0.0.1", g_ListenerPort) == 0) {
    for (int i = 0; i < 3; ++i) Net_PollAll();  // what came behind the reply is delivered
  }
  peer.join();
  Net_PollAll();
  Net_DestroySocket(slot);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool ready = Start();
  if (!ready || size < 2 || size > 65536) return 0;
  const uint8_t* rest = data + 2;
  size_t length = size - 2;
  size_t cut = length > 0 ? data[1] % (length + 1) : 0;
  if (data[0] % 2 == 0) ClientSide(rest, cut, rest + cut, length - cut);
  else ServerSide(rest, cut, rest + cut, length - cut);
  Net_CollectDead();
  DS_DestroyAll();
  Buffer_DeleteAll();
  Net_AsyncMapIndex = -1;
  return 0;
}
