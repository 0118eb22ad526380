// Servers: start, the poll that accepts clients and reads them, and the client data walk
// (handshake, then framed packets, debugger commands and unframed bytes).
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "base/console.h"
#include "base/timing.h"
#include "net/framing.h"
#include "net/net_events.h"
#include "net/net_internal.h"
#include "net/net_socket.h"
#include "script/buffer/buffer.h"
#include "script/ds/socket_slots.h"

NetCommandHandler g_NetDebuggerCommand = nullptr;
void (*g_NetDebuggerLost)() = nullptr;

namespace {

std::vector<xjServer*> g_DeadServers;

const SocketBackend* B() { return Socket_Backend(); }

// Accepts at most this many clients in one poll, so that a flood cannot hold the frame.
constexpr int kAcceptsPerPoll = 64;

void AddMember(xjServer* server, xjSocket* s) {
  for (xjSocket*& m : server->members) {
    if (m == nullptr) {
      m = s;
      return;
    }
  }
  server->members.push_back(s);
}

// Frees a client the server no longer wants: its slot (a debugger connection has none) and the
// socket. No event is raised.
void Drop(xjServer* server, xjSocket* client) {
  xjServer_Forget(server, client);
  client->state = SOCKET_STATE_CLOSED;
  if (Net_ReleaseSocket(client) < 0) xjSocket_Delete(client);
}

void Accept(xjServer* server) {
  for (int round = 0; round < kAcceptsPerPoll && !server->dead; ++round) {
    SocketAddress peer;
    int fd = B()->Accept(server->listener->fd, &peer);
    if (fd < 0) {
      int error = B()->LastError();
      if (error != SOCKERR_WOULDBLOCK) xjSocket_ErrorText();
      return;
    }
    xjSocket* client = xjSocket_New(SOCKET_TCP);
    client->fd = fd;
    B()->SetOption(fd, SocketOption::NonBlocking, 1);
    B()->SetOption(fd, SocketOption::NoDelay, 1);
    if (B()->PeerName(fd, &peer) == 0) {
      Socket_FormatIp(peer.ip, client->ip);
      client->port = peer.port;
    }
    if (server->clientCount >= server->maxClients) {
      g_pDebugConsole->Output("Client Refused: %s\n", client->ip);
      if (xjSocket_Send(client, kRefusal, kRefusalSize) < kRefusalSize) g_pDebugConsole->Output("send error");
      xjSocket_Delete(client);
      continue;
    }
    if (server->debuggerServer) {
      client->debugger = true;
    } else {
      int slot = Net_AllocSlot();
      if (slot < 0) {
        // Every slot of the table is taken: the client is refused as by a full server. The log
        // says so once until a client is taken again.
        if (!server->tableFullReported)
          g_pDebugConsole->Output("Network: all %d socket slots are in use: server %d refuses new clients\n",
                                  NET_SLOT_COUNT, server->id);
        server->tableFullReported = true;
        if (xjSocket_Send(client, kRefusal, kRefusalSize) < kRefusalSize) g_pDebugConsole->Output("send error");
        xjSocket_Delete(client);
        continue;
      }
      server->tableFullReported = false;
      Net_Slots[slot].socket = client;
      client->id = slot;
    }
    client->owner = server;
    ++server->clientCount;
    AddMember(server, client);
    g_pDebugConsole->Output("Client(%d) Conected: %s\n", client->id, client->ip);
    client->state = SOCKET_STATE_HANDSHAKE;
    client->acceptedAt = Timing_Time();
    client->output = new Buffer_Standard(server->clientOutputSize, BUFFER_GROW, 1);
    if (xjSocket_Send(client, kGreeting, kGreetingSize) < kGreetingSize) {
      // A client that never got the greeting can do nothing: it is closed and its slot freed.
      g_pDebugConsole->Output("send error");
      Drop(server, client);
    }
  }
}

void Disconnected(xjServer* server, xjSocket* client) {
  g_pDebugConsole->Output("Client(%d) Disconnected: %s\n", client->id, client->ip);
  bool debugger = client->debugger;
  xjServer_Forget(server, client);
  xjSocket_Shutdown(client);
  client->state = SOCKET_STATE_CLOSED;
  if (debugger) {
    xjSocket_Delete(client);
    if (g_NetDebuggerLost != nullptr) g_NetDebuggerLost();
    return;
  }
  int slot = Net_ReleaseSocket(client);
  if (slot < 0) {
    xjSocket_Delete(client);
    return;
  }
  Net_EventConnect(server->id, slot, false);
}

// How a read of a client went.
enum class ClientRead { Data, Gone, Flooding };

// Reads what is pending on a client into the server's receive buffer, at most `bound` bytes
// (kMaxReadPerPoll, or what is left of the server's bound for this poll, or kBehindReadPerPoll
// for a client that is behind): Gone when the client has gone (a failed receive, or readable
// with nothing to read); Flooding when it had more than kMaxReadPerPoll bytes to give in one
// poll.
ClientRead ReadClient(xjServer* server, xjSocket* client, size_t bound, size_t* total) {
  *total = 0;
  while (*total < bound) {
    int pending = 0;
    if (B()->Pending(client->fd, &pending) != 0 || pending <= 0) break;
    size_t want = std::min(static_cast<size_t>(pending), bound - *total);
    size_t need = *total + want;
    while (need > server->receive.size()) server->receive.resize(server->receive.size() + kServerReceiveGrowth);
    int n = B()->Recv(client->fd, server->receive.data() + *total, static_cast<int>(want));
    if (n <= 0) return ClientRead::Gone;
    *total += static_cast<size_t>(n);
  }
  if (*total == 0) return ClientRead::Gone;
  int pending = 0;
  if (*total >= kMaxReadPerPoll && B()->Pending(client->fd, &pending) == 0 && pending > 0) return ClientRead::Flooding;
  return ClientRead::Data;
}

// A UDP server: the rest of a datagram an earlier poll had no events left for, then datagrams
// while events are left.
void ReadDatagrams(xjServer* server) {
  xjSocket* s = server->listener;
  int events = kEventsPerPoll;
  if (Net_WalkBacklog(s, false, nullptr, &events) && !s->dead && !server->dead)
    Net_ReadDatagrams(s, &server->receive, &events);
}

// Disconnects a flooding client (with the event) and says why in the log.
void DropFlooder(xjServer* server, xjSocket* client, const char* what) {
  g_pDebugConsole->Output("Client(%d) %s; its bytes are dropped: %s\n", client->id, what, client->ip);
  Disconnected(server, client);
}

// One client in a poll: the bytes an earlier poll had no events left for, then, when they are
// all taken and events are left, what is pending (at most *left bytes, counted down). A client
// that stays behind, still sending, for kBehindPolls polls in a row is disconnected as flooding.
void ServeClient(xjServer* server, xjSocket* client, bool readable, size_t* left) {
  int events = kEventsPerPoll;
  bool clear = Net_WalkBacklog(client, client->debugger, g_NetDebuggerCommand, &events);
  if (server->dead || client->dead) return;
  if (clear && readable && events > 0 && *left > 0) {
    size_t total = 0;
    ClientRead read = ReadClient(server, client, client->behindPolls > 0 ? std::min(*left, kBehindReadPerPoll) : *left, &total);
    *left -= total;
    if (read == ClientRead::Flooding) {
      char what[96];
      snprintf(what, sizeof what, "sent more than %zu bytes in one step", kMaxReadPerPoll);
      DropFlooder(server, client, what);
      return;
    }
    if (read == ClientRead::Gone) {
      Disconnected(server, client);
      return;
    }
    size_t walked = xjServer_ClientData(server, client, server->receive.data(), static_cast<int>(total), &events);
    if (server->dead || client->dead) return;
    if (walked < total) Net_KeepBacklog(client, server->receive.data() + walked, total - walked);
  }
  // Behind: its events ran out with bytes waiting, read or not. A backlog that a client still
  // adds to (more bytes wait in the socket) after that many polls grows faster than the game
  // takes it.
  int pending = 0;
  if (events > 0 || B()->Pending(client->fd, &pending) != 0) pending = 0;
  if (events > 0 || (pending <= 0 && xjSocket_BacklogBytes(client) == 0)) {
    client->behindPolls = 0;
    return;
  }
  if (++client->behindPolls >= kBehindPolls && pending > 0) {
    char what[96];
    snprintf(what, sizeof what, "sent more than %d packets a step for %d steps", kEventsPerPoll, kBehindPolls);
    DropFlooder(server, client, what);
  }
}

// Clients that have not completed the handshake in time are let go without an event.
void DropSlowHandshakes(xjServer* server) {
  int64_t now = Timing_Time();
  std::vector<xjSocket*> late;
  for (xjSocket* m : server->members)
    if (m != nullptr && m != server->listener && m->state == SOCKET_STATE_HANDSHAKE &&
        now - m->acceptedAt > static_cast<int64_t>(kHandshakeWaitMs) * 1000)
      late.push_back(m);
  for (xjSocket* m : late) {
    g_pDebugConsole->Output("Client(%d) gave no handshake: %s\n", m->id, m->ip);
    Drop(server, m);
  }
}

}  // namespace

xjServer* xjServer_New() { return new xjServer(); }

void xjServer_SetId(xjServer* server, int id) {
  server->id = id;
  if (server->listener != nullptr) server->listener->id = id;
}

int xjServer_Start(xjServer* server, int type, int port, int maxClients, bool debugger) {
  server->maxClients = maxClients;
  server->type = type;
  if (type != SOCKET_TCP && type != SOCKET_UDP) return -1;
  xjSocket* s = xjSocket_New(type);
  s->debugger = debugger;
  xjSocket_Create(s);
  if (s->fd < 0) {
    g_pDebugConsole->Output("Error: Can't open main server socket\n");
    xjSocket_Delete(s);
    return -1;
  }
  if (type == SOCKET_TCP) B()->SetOption(s->fd, SocketOption::ReuseAddress, 1);
  // The debugger's server runs any code a watch names: it is reachable from this machine only.
  uint32_t address = debugger ? kLoopbackAddress : kAnyAddress;
  int rc = B()->Bind(s->fd, SocketAddress{address, static_cast<uint16_t>(port)});
  if (rc != 0) {
    g_pDebugConsole->Output("cannot bind port ");
    xjSocket_Delete(s);
    return rc;
  }
  if (type == SOCKET_TCP) {
    // A short backlog loses clients that connect together: the system answers for the ones past
    // it and then drops them, so that they wait for a greeting that never comes.
    rc = B()->Listen(s->fd, SOCKET_BACKLOG_MAX);
    if (rc != 0) {
      g_pDebugConsole->Output("cannot listen on selected port");
      xjSocket_Delete(s);
      return rc;
    }
  } else {
    s->output = new Buffer_Standard(kClientOutputSize, BUFFER_GROW, 1);
  }
  server->listener = s;
  server->debuggerServer = debugger;
  s->id = server->id;
  server->members.assign(1, s);
  server->receive.resize(kServerReceiveSize);
  return 0;
}

void xjServer_Forget(xjServer* server, xjSocket* client) {
  if (server == nullptr || client == nullptr) return;
  auto it = std::find(server->members.begin(), server->members.end(), client);
  if (it != server->members.end()) *it = nullptr;
  if (client->owner == server) {
    client->owner = nullptr;
    --server->clientCount;
  }
}

void xjServer_Poll(xjServer* server) {
  // A poll started from an event of this server's own poll would reuse its receive buffer.
  if (server == nullptr || server->dead || server->listener == nullptr || server->polling > 0) return;
  ++server->polling;
  std::vector<xjSocket*> visit;
  std::vector<int> fds;
  for (xjSocket* m : server->members) {
    if (m == nullptr || m->fd < 0 || m->walking > 0) continue;
    visit.push_back(m);
    fds.push_back(m->fd);
  }
  // The visited sockets stay allocated until the poll ends, whatever its events destroy.
  for (xjSocket* m : visit) ++m->walking;
  std::vector<uint8_t> readable(fds.size());
  // Nothing readable (or a failed poll): only the clients with a backlog are served.
  if (B()->PollReadable(fds.data(), static_cast<int>(fds.size()), readable.data(), 100) <= 0)
    std::fill(readable.begin(), readable.end(), 0);
  size_t left = kMaxReadPerPoll;  // bytes the server's clients may still give in this poll
  for (size_t i = 0; i < visit.size() && !server->dead; ++i) {
    xjSocket* m = visit[i];
    // An event of an earlier member may have removed this one.
    if (std::find(server->members.begin(), server->members.end(), m) == server->members.end() || m->dead) continue;
    if (m == server->listener) {
      if (server->type == SOCKET_TCP && readable[i]) Accept(server);
      else if (server->type != SOCKET_TCP && (readable[i] || !m->backlog.empty())) ReadDatagrams(server);
      continue;
    }
    // Each client gives at most kMaxReadPerPoll bytes in one poll and all of them together no
    // more: a client that sends faster cannot hold the step or fill memory. A client held back
    // by what the others used keeps its bytes for the next poll. Each raises at most
    // kEventsPerPoll data events; a client with a backlog is walked whether readable or not.
    if (readable[i] || !m->backlog.empty()) ServeClient(server, m, readable[i] != 0, &left);
  }
  for (xjSocket* m : visit) --m->walking;
  if (!server->dead) DropSlowHandshakes(server);
  --server->polling;
  Net_CollectDead();
}

size_t xjServer_ClientData(xjServer* server, xjSocket* client, const uint8_t* data, int length, int* events) {
  if (length <= 0 || client->dead) return 0;
  if (client->output != nullptr) client->output->Seek(0, 0);
  if (client->state != SOCKET_STATE_HANDSHAKE)
    return Net_DeliverWalk(client, data, static_cast<size_t>(length), client->debugger, g_NetDebuggerCommand, events);
  // The handshake may come in pieces: it is gathered until its 16 bytes are there, and refused
  // as soon as a byte differs from what it must be.
  client->held.insert(client->held.end(), data, data + length);
  uint8_t expected[12];
  Wire_PutU32(expected, kHandshakeWord0);
  Wire_PutU32(expected + 4, kHandshakeWord1);
  Wire_PutU32(expected + 8, kHandshakeSize);
  size_t check = std::min<size_t>(client->held.size(), sizeof expected);
  if (memcmp(client->held.data(), expected, check) != 0) {
    g_pDebugConsole->Output("Client(%d) failed the handshake: %s\n", client->id, client->ip);
    xjSocket_Shutdown(client);
    Drop(server, client);
    return static_cast<size_t>(length);
  }
  if (client->held.size() < kHandshakeSize) return static_cast<size_t>(length);
  // Bytes behind the handshake are dropped: the client waits for the reply before sending.
  client->held.clear();
  uint8_t reply[kHandshakeReplySize];
  Wire_PutU32(reply, kHandshakeReply0);
  Wire_PutU32(reply + 4, kHandshakeReply1);
  Wire_PutU32(reply + 8, kHandshakeReplySize);
  xjSocket_Send(client, reply, kHandshakeReplySize);
  client->state = SOCKET_STATE_CONNECTED;
  if (!client->debugger) Net_EventConnect(server->id, client->id, true);
  return static_cast<size_t>(length);
}

void xjServer_Delete(xjServer* server) {
  if (server == nullptr || server->dead) return;
  server->dead = true;
  // Its connections go with it: each frees its slot (without an event).
  std::vector<xjSocket*> clients;
  for (xjSocket* m : server->members)
    if (m != nullptr && m != server->listener) clients.push_back(m);
  for (xjSocket* c : clients) Drop(server, c);
  if (server->listener != nullptr) xjSocket_Delete(server->listener);
  server->listener = nullptr;
  server->members.clear();
  if (server->polling > 0) {
    g_DeadServers.push_back(server);
    return;
  }
  delete server;
}

void Net_CollectDead() {
  for (size_t i = 0; i < g_DeadServers.size();) {
    xjServer* server = g_DeadServers[i];
    if (server->polling > 0) {
      ++i;
      continue;
    }
    g_DeadServers.erase(g_DeadServers.begin() + static_cast<std::ptrdiff_t>(i));
    delete server;
  }
  Net_CollectDeadSockets();
}
