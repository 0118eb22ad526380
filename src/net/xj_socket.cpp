// Sockets: making them, connecting with the greeting and handshake, sending framed and raw
// packets, reading what is pending and delivering it as data events.
#include <algorithm>
#include <cstring>

#include "base/console.h"
#include "base/timing.h"
#include "net/framing.h"
#include "net/net_events.h"
#include "net/net_internal.h"
#include "net/net_socket.h"
#include "script/buffer/buffer.h"
#include "script/ds/socket_slots.h"

namespace {

bool g_Started = false;
int g_LastError = 0;
uint32_t g_BroadcastAddress = 0xFFFFFFFFu;
std::vector<xjSocket*> g_DeadSockets;
// Empty datagrams a UDP socket drops in one poll before it leaves the rest for the next step.
constexpr int kEmptyDatagramsPerRead = 256;

const SocketBackend* B() { return Socket_Backend(); }

// Waits for `want` bytes to gather in the socket's held bytes, at most `ms`, polling every
// server of this process between tries so that a server here can answer. Bytes beyond `want`
// stay held. False when the wait ran out or the peer closed.
bool GatherBytes(xjSocket* s, size_t want, int ms) {
  int64_t end = Timing_Time() + static_cast<int64_t>(ms) * 1000;
  while (s->held.size() < want) {
    int pending = 0;
    if (B()->Pending(s->fd, &pending) != 0) return false;
    if (pending > 0) {
      size_t at = s->held.size();
      s->held.resize(at + static_cast<size_t>(pending));
      int n = B()->Recv(s->fd, s->held.data() + at, pending);
      s->held.resize(at + static_cast<size_t>(n > 0 ? n : 0));
      if (n <= 0) return false;
      continue;
    }
    if (Timing_Time() >= end) return false;
    Net_PollServers();
    // A closed peer is readable with nothing pending: one short wait tells.
    int fd = s->fd;
    uint8_t readable = 0;
    if (B()->PollReadable(&fd, 1, &readable, 1000) > 0 && B()->Pending(s->fd, &pending) == 0 && pending == 0)
      return false;
  }
  return true;
}

// The next datagram waiting on a UDP socket, read into `buffer` (grown to hold it); its sender
// becomes the socket's ip and port. The pending count is the size of the next datagram, 0 for an
// empty one as for none: the receive itself tells. Empty datagrams carry nothing: they are taken
// out and dropped, so that the ones behind them arrive, each counted down from *empties (none is
// read once it is 0). The datagram's length; 0 when none waits or the read failed.
int NextDatagram(xjSocket* s, std::vector<uint8_t>* buffer, int* empties) {
  while (*empties > 0) {
    int pending = 0;
    if (B()->Pending(s->fd, &pending) != 0) return 0;
    while (buffer->size() < static_cast<size_t>(pending) || buffer->empty())
      buffer->resize(buffer->size() + static_cast<size_t>(kServerReceiveGrowth));
    SocketAddress from;
    int n = B()->RecvFrom(s->fd, buffer->data(), static_cast<int>(buffer->size()), &from);
    if (n < 0) return 0;
    if (n > 0) {
      Socket_FormatIp(from.ip, s->ip);
      s->port = from.port;
      return n;
    }
    --*empties;
  }
  return 0;
}

}  // namespace

int Net_LastError() { return g_LastError; }
void xjSocket_SetBroadcastAddress(uint32_t ip) { g_BroadcastAddress = ip; }

int xjSocket_Init() {
  if (g_Started) return 0;
  g_Started = true;
  // A full server holds 1014 clients besides the descriptors the player already has open.
  int limit = B()->RaiseDescriptorLimit(4096);
  if (limit >= 0 && limit < 1100)
    g_pDebugConsole->Output("Network: only %d descriptors may be open; a full server needs more\n", limit);
  return 0;
}

xjSocket* xjSocket_New(int type) {
  g_LastError = 0;
  auto* s = new xjSocket();
  s->type = type;
  return s;
}

int xjSocket_SetTimeouts(xjSocket* s, int receiveMs, int sendMs) {
  s->receiveTimeout = receiveMs;
  s->sendTimeout = sendMs;
  if (s->fd < 0) return -1;
  int rc = B()->SetOption(s->fd, SocketOption::RecvTimeoutMs, receiveMs);
  if (rc != 0) return rc;
  return B()->SetOption(s->fd, SocketOption::SendTimeoutMs, sendMs);
}

int xjSocket_Create(xjSocket* s) {
  s->fd = B()->Open(s->type);
  if (s->fd < 0) {
    g_pDebugConsole->Output("Error: Can't create socket\n");
    return -1;
  }
  // TCP_NODELAY is a stream option: a datagram socket goes on to its other options (above all
  // non-blocking mode, without which a receive would stop the game).
  int rc;
  if (s->type == SOCKET_TCP && (rc = B()->SetOption(s->fd, SocketOption::NoDelay, 1)) != 0) return rc;
  if ((rc = B()->SetOption(s->fd, SocketOption::LingerOff, 0)) != 0 && s->type == SOCKET_TCP) return rc;
  if (B()->SetOption(s->fd, SocketOption::NonBlocking, 1) != 0)
    g_pDebugConsole->Output("Error: Can't put sopcket into ASYNC mode\n");
  return xjSocket_SetTimeouts(s, s->receiveTimeout, s->sendTimeout);
}

void xjSocket_Shutdown(xjSocket* s) {
  if (s->fd < 0) return;
  B()->Shutdown(s->fd);
  B()->Close(s->fd);
  s->fd = -1;
}

void xjSocket_Close(xjSocket* s) {
  xjSocket_Shutdown(s);
  if (s->broadcastFd >= 0) {
    B()->Shutdown(s->broadcastFd);
    B()->Close(s->broadcastFd);
    s->broadcastFd = -1;
  }
}

void xjSocket_Delete(xjSocket* s) {
  if (s == nullptr || s->dead) return;
  xjSocket_Close(s);
  if (s->owner != nullptr) xjServer_Forget(s->owner, s);
  s->dead = true;
  if (s->walking > 0) {
    g_DeadSockets.push_back(s);
    return;
  }
  delete s->output;
  delete s;
}

void Net_CollectDeadSockets() {
  for (size_t i = 0; i < g_DeadSockets.size();) {
    xjSocket* s = g_DeadSockets[i];
    if (s->walking > 0) {
      ++i;
      continue;
    }
    g_DeadSockets.erase(g_DeadSockets.begin() + static_cast<std::ptrdiff_t>(i));
    delete s->output;
    delete s;
  }
}

void xjSocket_ErrorText() {
  if (const char* text = Socket_ErrorText(B()->LastError())) g_pDebugConsole->Output("%s", text);
}

int xjSocket_PendingBytes(xjSocket* s) {
  int n = 0;
  if (B()->Pending(s->fd, &n) != 0) {
    xjSocket_ErrorText();
    return 1;
  }
  return n;
}

int xjSocket_Send(xjSocket* s, const void* data, int length) {
  if (s->fd < 0) return -1;
  return B()->Send(s->fd, data, length);
}

int xjSocket_Resolve(const char* host, uint32_t* ip) {
  if (host == nullptr) host = "";
  if (strcmp(host, "localhost") == 0) {
    *ip = kLoopbackAddress;
    return 0;
  }
  if (Socket_ParseDotted(host, ip)) return 0;
  int rc = host[0] != 0 ? B()->Resolve(host, ip) : -2;
  if (rc != 0) g_LastError = rc;
  return rc;
}

bool xjSocket_ResolveText(const char* host, char out[16]) {
  uint32_t ip = 0;
  if (xjSocket_Resolve(host, &ip) != 0) return false;
  Socket_FormatIp(ip, out);
  return true;
}

int xjSocket_Connect(xjSocket* s, const char* host, int port) {
  uint32_t ip = 0;
  int rc = xjSocket_Resolve(host, &ip);
  if (rc != 0) return rc;
  Socket_FormatIp(ip, s->ip);
  xjSocket_Close(s);
  s->held.clear();
  s->fd = B()->Open(SOCKET_TCP);
  if (s->fd < 0) {
    g_pDebugConsole->Output("Error: Can't create socket\n");
    return -1;
  }
  B()->SetOption(s->fd, SocketOption::NoDelay, 1);
  // The connect blocks, but not for ever: the send time bounds it.
  B()->SetOption(s->fd, SocketOption::SendTimeoutMs, kHandshakeWaitMs);
  if (B()->Connect(s->fd, SocketAddress{ip, static_cast<uint16_t>(port)}) != 0) {
    B()->Close(s->fd);
    s->fd = -1;
    return -1;
  }
  // Reads and sends of the connected socket never stop the game.
  B()->SetOption(s->fd, SocketOption::NonBlocking, 1);
  s->port = static_cast<uint16_t>(port);
  return 0;
}

int xjSocket_ConnectHandshake(xjSocket* s, const char* host, int port) {
  s->raw = false;
  int rc = xjSocket_Connect(s, host, port);
  if (rc != 0) return rc;
  // The greeting may come in pieces: it is gathered until whole, for a bounded time.
  bool ok = GatherBytes(s, kGreetingSize, kHandshakeWaitMs) && s->held.size() == kGreetingSize &&
            memcmp(s->held.data(), kGreeting, kGreetingSize) == 0;
  if (!ok) {
    xjSocket_Shutdown(s);
    s->held.clear();
    return -1;
  }
  s->held.clear();
  uint8_t hello[kHandshakeSize] = {};
  Wire_PutU32(hello, kHandshakeWord0);
  Wire_PutU32(hello + 4, kHandshakeWord1);
  Wire_PutU32(hello + 8, kHandshakeSize);
  if (xjSocket_Send(s, hello, kHandshakeSize) != static_cast<int>(kHandshakeSize)) {
    xjSocket_Shutdown(s);
    return -1;
  }
  ok = GatherBytes(s, kHandshakeReplySize, kHandshakeWaitMs) && Wire_U32(s->held.data()) == kHandshakeReply0 &&
       Wire_U32(s->held.data() + 4) == kHandshakeReply1 && Wire_U32(s->held.data() + 8) == kHandshakeReplySize;
  if (!ok) {
    xjSocket_Shutdown(s);
    s->held.clear();
    return -1;
  }
  // Whatever the server sent behind the reply is the first data. It goes to the backlog, which
  // the next poll walks whether or not more bytes come: a server that waits after its welcome
  // gets its first packet to the game in the first step, as a packet sent later would.
  s->backlog.insert(s->backlog.end(), s->held.begin() + kHandshakeReplySize, s->held.end());
  s->held.clear();
  return 0;
}

int xjSocket_ReadAvailable(xjSocket* s, size_t most) {
  if (s->fd < 0 || s->owner != nullptr) return 0;
  if (s->receive.size() < kSocketReceiveSize) s->receive.resize(kSocketReceiveSize);
  if (s->type == SOCKET_UDP) {
    // One datagram at a time: each is its own piece, and its sender is the address its events
    // name.
    int empties = kEmptyDatagramsPerRead;
    return NextDatagram(s, &s->receive, &empties);
  }
  // Everything waiting is read, however much: the buffer doubles while reads fill it (up to a
  // bound per poll, and `most`; the rest waits for the next).
  size_t total = 0;
  for (;;) {
    size_t room = s->receive.size() - total;
    int n = B()->Recv(s->fd, s->receive.data() + total, static_cast<int>(room));
    if (n <= 0) break;
    total += static_cast<size_t>(n);
    if (static_cast<size_t>(n) < room) break;
    if (s->receive.size() >= kMaxReadPerPoll || total >= most) break;
    s->receive.resize(s->receive.size() * 2);
  }
  return static_cast<int>(total);
}

int xjSocket_SendPacket(xjSocket* s, const void* data, int n) {
  if (n < 0) return -1;
  s->staging.resize(kFrameHeaderSize + static_cast<size_t>(n));
  Frame_WriteHeader(s->staging.data(), static_cast<uint32_t>(n));
  if (n > 0) memcpy(s->staging.data() + kFrameHeaderSize, data, static_cast<size_t>(n));
  return xjSocket_Send(s, s->staging.data(), static_cast<int>(s->staging.size()));
}

int xjSocket_SendPacketTo(xjSocket* s, const char* host, int port, const void* data, int n) {
  uint32_t ip = 0;
  int rc = xjSocket_Resolve(host, &ip);
  if (rc != 0) return rc;
  if (n < 0 || s->fd < 0) return -2;
  s->staging.resize(kFrameHeaderSize + static_cast<size_t>(n));
  Frame_WriteHeader(s->staging.data(), static_cast<uint32_t>(n));
  if (n > 0) memcpy(s->staging.data() + kFrameHeaderSize, data, static_cast<size_t>(n));
  int total = static_cast<int>(s->staging.size());
  int sent = B()->SendTo(s->fd, s->staging.data(), total, SocketAddress{ip, static_cast<uint16_t>(port)});
  if (sent < 0) return -2;
  return sent < total ? -3 : 0;
}

int xjSocket_Broadcast(xjSocket* s, int port, const void* data, int n) {
  if (s->broadcastFd < 0) {
    s->broadcastFd = B()->Open(SOCKET_UDP);
    if (s->broadcastFd < 0) return -1;
    B()->SetOption(s->broadcastFd, SocketOption::Broadcast, 1);
    B()->SetOption(s->broadcastFd, SocketOption::NonBlocking, 1);
  }
  if (n < 0) return -2;
  int sent = B()->SendTo(s->broadcastFd, data, n, SocketAddress{g_BroadcastAddress, static_cast<uint16_t>(port)});
  if (sent < 0) return -2;
  return sent < n ? -3 : 0;
}

namespace {

// The buffer a piece is handed over in. It is a type of its own, so that after the event the
// player can tell its buffer from one a script made at the same index (having deleted this one):
// it is then taken back out of the table and kept for the next piece instead of being freed.
class PieceBuffer : public Buffer_Standard {
 public:
  explicit PieceBuffer(int capacity) : Buffer_Standard(capacity, BUFFER_FIXED, 1) {}
  // Bytes its block holds (a script may have resized it while it had it).
  int Capacity() const { return m_OwnsData && m_pRaw != nullptr && m_Alignment == 1 ? m_BlockSize - m_Alignment : -1; }
};
PieceBuffer* g_SparePiece = nullptr;
constexpr int kSparePieceLimit = 1 << 20;

// One piece to the game: a buffer holding it, the data event, the buffer gone from the table.
void DeliverPiece(xjSocket* s, const uint8_t* bytes, size_t length) {
  const int n = static_cast<int>(length);
  PieceBuffer* b = g_SparePiece;
  g_SparePiece = nullptr;
  if (b == nullptr || b->Capacity() < n) {
    delete b;
    b = new PieceBuffer(n);
  }
  b->m_Size = n;
  b->m_Cursor = 0;
  b->m_Kind = BUFFER_FIXED;
  if (n > 0) memcpy(b->m_pData, bytes, length);
  int index = Buffer_Add(b);
  Net_EventData(s->id, index, n);
  IBuffer* after = Buffer_Get(index);
  if (after == b) {
    Buffer_Detach(index);
    // Kept for the next piece unless it grew too big to hold on to.
    if (b->Capacity() >= 0 && b->Capacity() <= kSparePieceLimit && g_SparePiece == nullptr) {
      g_SparePiece = b;
    } else {
      delete b;
    }
  }
}

NetPieceSink g_PieceSink = DeliverPiece;

}  // namespace

void Net_SetPieceSink(NetPieceSink sink) { g_PieceSink = sink != nullptr ? sink : DeliverPiece; }

void xjSocket_Deliver(xjSocket* s, int length, const uint8_t* data) {
  if (length <= 0) return;
  if (data == nullptr) {
    if (static_cast<size_t>(length) > s->receive.size()) length = static_cast<int>(s->receive.size());
    data = s->receive.data();
  }
  Net_DeliverWalk(s, data, static_cast<size_t>(length), false, nullptr);
}

namespace {

// Hands on every piece the bytes hold; returns how many bytes were used (fewer than `length`
// when the last piece waits for more bytes of a stream, an event destroyed the socket, or the
// data events ran out: then *spent is set).
size_t WalkBytes(xjSocket* s, const uint8_t* data, size_t length, const FrameRules& rules, NetCommandHandler command,
                 int* events, bool* spent) {
  size_t at = 0;
  while (at < length && !s->dead) {
    if (events != nullptr && *events <= 0) {
      *spent = true;
      break;
    }
    FramePiece piece;
    if (!Frame_Next(data + at, length - at, rules, &piece)) break;
    const uint8_t* bytes = data + at + piece.offset;
    if (piece.kind == PieceKind::Command) {
      if (command != nullptr) command(s, bytes, piece.length);
    } else if (piece.kind == PieceKind::Dropped) {
      g_pDebugConsole->Output("Debugger: malformed request of %zu bytes dropped\n", piece.length);
    } else if (!s->debugger) {
      // A debugger connection has no slot and raises no events: its other bytes are dropped.
      if (events != nullptr) --*events;
      g_PieceSink(s, bytes, piece.length);
    }
    if (piece.used == 0) break;
    at += piece.used;
  }
  return at;
}

}  // namespace

// Walks received bytes of a socket. A piece that an earlier read left incomplete is completed
// first, from as many of the new bytes as it needs; then the rest of the read is walked where it
// lies. An incomplete piece at the end of a stream's read is held for the next read. Each piece
// is handed on before the next is looked at; the walk ends early when an event destroyed the
// socket, or when the data events ran out (the bytes not walked are the caller's to keep).
size_t Net_DeliverWalk(xjSocket* s, const uint8_t* data, size_t length, bool debugger, NetCommandHandler command,
                       int* events) {
  // With no events left nothing is looked at, so a held piece never ends up complete but unwalked.
  if (events != nullptr && *events <= 0) return 0;
  const FrameRules rules{s->type == SOCKET_TCP && !s->raw, debugger};
  // A walk inside a walk of the same socket completes its held piece in a block of its own.
  std::vector<uint8_t> local;
  std::vector<uint8_t>& joined = s->walking == 0 ? s->joined : local;
  ++s->walking;
  size_t start = 0;
  bool spent = false;
  if (!s->held.empty()) {
    joined.assign(s->held.begin(), s->held.end());
    s->held.clear();
    while (!joined.empty() && !s->dead && !spent) {
      if (start < length) {
        size_t want = Frame_Wanted(joined.data(), joined.size(), rules);
        size_t add = std::min(want - joined.size(), length - start);
        joined.insert(joined.end(), data + start, data + start + add);
        start += add;
      }
      size_t used = WalkBytes(s, joined.data(), joined.size(), rules, command, events, &spent);
      joined.erase(joined.begin(), joined.begin() + static_cast<std::ptrdiff_t>(used));
      if (used == 0 && start == length) break;
    }
    // What is left of the joined bytes comes before data[start..]: it is held again.
    if (!s->dead && !joined.empty()) {
      s->held.assign(joined.begin(), joined.end());
      if (!spent) start = length;
    }
  }
  size_t walked = start;
  if (!s->dead && !spent && start < length) {
    size_t used = start + WalkBytes(s, data + start, length - start, rules, command, events, &spent);
    walked = used;
    if (!s->dead && !spent && used < length) {
      s->held.assign(data + used, data + length);
      walked = length;
    }
  }
  --s->walking;
  if (s->dead && s->walking == 0) Net_CollectDead();
  return walked;
}

bool Net_WalkBacklog(xjSocket* s, bool debugger, NetCommandHandler command, int* events) {
  if (s->backlog.empty()) return true;
  // The bytes are walked from a block of their own: an event cannot change them underfoot.
  std::vector<uint8_t> bytes;
  bytes.swap(s->backlog);
  size_t at = s->backlogAt;
  s->backlogAt = 0;
  ++s->walking;
  at += Net_DeliverWalk(s, bytes.data() + at, bytes.size() - at, debugger, command, events);
  bool clear = s->dead || at >= bytes.size();
  if (!clear) {
    s->backlog.swap(bytes);
    s->backlogAt = at;
  }
  --s->walking;
  if (s->dead && s->walking == 0) Net_CollectDead();
  return clear;
}

void Net_KeepBacklog(xjSocket* s, const uint8_t* data, size_t length) {
  s->backlog.assign(data, data + length);
  s->backlogAt = 0;
}

void Net_ReadDatagrams(xjSocket* s, std::vector<uint8_t>* buffer, int* events) {
  int empties = kEmptyDatagramsPerRead;
  ++s->walking;
  while (*events > 0 && !s->dead) {
    int n = NextDatagram(s, buffer, &empties);
    if (n <= 0) break;
    size_t walked = Net_DeliverWalk(s, buffer->data(), static_cast<size_t>(n), false, nullptr, events);
    // The rest of a datagram the events could not take waits for the next poll, and no datagram
    // is read behind it: its events still name its own sender.
    if (!s->dead && walked < static_cast<size_t>(n)) {
      Net_KeepBacklog(s, buffer->data() + walked, static_cast<size_t>(n) - walked);
      break;
    }
  }
  --s->walking;
  if (s->dead && s->walking == 0) Net_CollectDead();
}

int xjSocket_ReadPolled(xjSocket* s) {
  // A server's client is read and walked by its server's poll alone.
  if (s->owner != nullptr) return 0;
  s->pollEvents = kEventsPerPoll;
  ++s->walking;
  bool clear = Net_WalkBacklog(s, false, nullptr, &s->pollEvents);
  int n = 0;
  if (clear && !s->dead && s->pollEvents > 0 && s->type == SOCKET_UDP) {
    // Every datagram waiting is read in this poll, while events are left: each is walked as it
    // comes (nothing is left for xjSocket_DeliverPolled), so that a peer sending faster than one
    // datagram a step loses none to a full system buffer.
    Net_ReadDatagrams(s, &s->receive, &s->pollEvents);
  } else if (clear && !s->dead && s->pollEvents > 0) {
    n = xjSocket_ReadAvailable(s, s->behindPolls > 0 ? kBehindReadPerPoll : kMaxReadPerPoll);
  }
  // Its backlog taken with events to spare and nothing more to read: it has caught up.
  if (n == 0 && clear && s->pollEvents > 0) s->behindPolls = 0;
  --s->walking;
  if (s->dead) {
    if (s->walking == 0) Net_CollectDead();
    return 0;
  }
  return n;
}

void xjSocket_DeliverPolled(xjSocket* s, int length) {
  if (length <= 0) return;
  if (static_cast<size_t>(length) > s->receive.size()) length = static_cast<int>(s->receive.size());
  ++s->walking;
  size_t walked = Net_DeliverWalk(s, s->receive.data(), static_cast<size_t>(length), false, nullptr, &s->pollEvents);
  if (!s->dead && walked < static_cast<size_t>(length))
    Net_KeepBacklog(s, s->receive.data() + walked, static_cast<size_t>(length) - walked);
  if (!s->dead) s->behindPolls = s->pollEvents > 0 ? 0 : s->behindPolls + 1;
  --s->walking;
  if (s->dead && s->walking == 0) Net_CollectDead();
}

int xjSocket_SendAll(xjSocket* s, const void* data, int length) {
  const auto* p = static_cast<const uint8_t*>(data);
  int sent = 0;
  int64_t end = Timing_Time() + static_cast<int64_t>(kHandshakeWaitMs) * 1000;
  while (sent < length && s->fd >= 0) {
    int n = B()->Send(s->fd, p + sent, length - sent);
    if (n > 0) {
      sent += n;
      continue;
    }
    if (n < 0 && B()->LastError() != SOCKERR_WOULDBLOCK) break;
    if (Timing_Time() >= end) break;
    Timing_Sleep(1000);
  }
  return sent;
}
