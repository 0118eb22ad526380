// The network layer's socket and server objects. An xjSocket is one socket with its buffers;
// an xjServer accepts TCP clients (or receives UDP datagrams) and polls them without blocking.
// Scripts reach both through the 64 slots of the socket slot table (script/ds/socket_slots.h).
// Everything runs on the main thread.
#pragma once

#include <cstdint>
#include <vector>

#include "os/socket/socket.h"

class IBuffer;
struct xjServer;

// States of a socket.
enum : int32_t {
  SOCKET_STATE_PLAIN = 0,
  SOCKET_STATE_HANDSHAKE = 1,  // accepted, waiting for the client's handshake
  SOCKET_STATE_CONNECTED = 2,
  SOCKET_STATE_CLOSED = 3,
};

constexpr int kSocketReceiveSize = 65536;
// The most a socket's buffer grows to for one poll's reads; also the most one poll reads from a
// server's client, and from all its clients together (a client with more to give is dropped).
constexpr size_t kMaxReadPerPoll = 64u << 20;
// The most data events one poll raises for one connection (a server's client, a UDP server, a
// script's socket). What a poll cannot take stays for the next: read bytes in the connection's
// backlog, the rest unread in the system's buffers (which, for TCP, hold the sender back), so that
// nothing is lost and a connection sending many small packets cannot hold the step.
constexpr int kEventsPerPoll = 4096;
// A server's client that has been behind (every poll's events used with bytes still waiting) for
// this many polls in a row, and is still sending (more bytes wait in its socket), sends faster
// than the game takes its packets: it is disconnected as flooding.
constexpr int kBehindPolls = 300;
// The most a poll reads from a connection whose last poll ended behind: a read past what its
// events can take would only be held, costing memory and time.
constexpr size_t kBehindReadPerPoll = 1u << 20;
constexpr int kServerReceiveSize = 65536;
constexpr int kServerReceiveGrowth = 32768;
constexpr int kClientOutputSize = 131072;
constexpr int kMaxServerClients = 1014;
// How long a connecting client waits for the greeting and for the handshake reply, and how long
// a server waits for an accepted client's handshake.
constexpr int kHandshakeWaitMs = 5000;

struct xjSocket {
  int fd = -1;
  int broadcastFd = -1;
  int32_t type = SOCKET_TCP;
  int32_t state = SOCKET_STATE_PLAIN;
  bool debugger = false;  // a connection of the remote debugger
  bool raw = false;       // connected without the handshake: its bytes are not reassembled
  IBuffer* output = nullptr;  // replies of an accepted client or of a UDP server; owned
  std::vector<uint8_t> receive;  // the receive buffer of a script's socket (65536 when made)
  int32_t id = -1;               // slot index (the id of its events)
  char ip[16] = {};              // peer address as dotted text
  uint16_t port = 0;             // peer port (UDP: the last sender's)
  int32_t receiveTimeout = 120;
  int32_t sendTimeout = 120;
  std::vector<uint8_t> staging;  // a packet being assembled for sending
  std::vector<uint8_t> held;     // an incomplete frame, handshake or command of a stream
  std::vector<uint8_t> joined;   // held bytes joined with a new read, while they are walked
  int64_t acceptedAt = 0;        // when a server accepted it (microseconds)
  xjServer* owner = nullptr;     // the server that accepted it; it alone reads the socket
  int32_t walking = 0;           // nesting of walks over its received bytes
  std::vector<uint8_t> backlog;  // bytes read but not yet walked: a poll's events ran out first
  size_t backlogAt = 0;          // of the backlog, the bytes walked already
  int32_t pollEvents = 0;        // events left to a script's socket in the current poll
  int32_t behindPolls = 0;       // polls in a row that ended with bytes left waiting (events used)
  bool dead = false;             // destroyed while walked: deleted once the walk ends
};

struct xjServer {
  xjSocket* listener = nullptr;         // TCP: the listening socket; UDP: the datagram socket
  std::vector<xjSocket*> members;       // the listening socket, then the clients; null = free
  std::vector<uint8_t> receive;         // 65536 bytes when made; grows by 32768
  int32_t clientOutputSize = kClientOutputSize;
  int32_t id = -1;
  bool debuggerServer = false;
  int32_t type = SOCKET_TCP;
  int32_t maxClients = kMaxServerClients;
  int32_t clientCount = 0;
  int32_t polling = 0;  // nesting of polls: a poll started inside its own events is skipped
  bool tableFullReported = false;  // the log said that the slot table is full (until a slot is had)
  bool dead = false;    // destroyed inside its own poll: deleted once the poll ends
};

// --- sockets --------------------------------------------------------------------------------
// Starts the socket layer once (raises the descriptor limit so a full server fits).
int xjSocket_Init();
xjSocket* xjSocket_New(int type);
// Makes the descriptor of the socket's type and sets its options; see xj_socket.cpp.
int xjSocket_Create(xjSocket* s);
int xjSocket_SetTimeouts(xjSocket* s, int receiveMs, int sendMs);
// Shuts down and closes the descriptor (and the broadcast one for Close).
void xjSocket_Shutdown(xjSocket* s);
void xjSocket_Close(xjSocket* s);
// Closes the socket and frees it, or, while its bytes are being walked, marks it for later.
void xjSocket_Delete(xjSocket* s);
// Writes the console text of the last socket error (nothing for numbers without a text).
void xjSocket_ErrorText();
int xjSocket_PendingBytes(xjSocket* s);
int xjSocket_Send(xjSocket* s, const void* data, int length);
// Resolves a host to an IPv4 address: 0 or the resolver's error code.
int xjSocket_Resolve(const char* host, uint32_t* ip);
// The dotted text of a host's address; false when it cannot be resolved.
bool xjSocket_ResolveText(const char* host, char out[16]);
int xjSocket_Connect(xjSocket* s, const char* host, int port);
int xjSocket_ConnectHandshake(xjSocket* s, const char* host, int port);
// Reads everything pending into the receive buffer (growing it), at least `most` bytes when as
// many are pending (TCP), or the next datagram (UDP); the count read.
int xjSocket_ReadAvailable(xjSocket* s, size_t most = kMaxReadPerPoll);
int xjSocket_SendPacket(xjSocket* s, const void* data, int n);
int xjSocket_SendPacketTo(xjSocket* s, const char* host, int port, const void* data, int n);
int xjSocket_Broadcast(xjSocket* s, int port, const void* data, int n);
// Walks received bytes (null: the socket's receive buffer) and raises one data event per piece.
void xjSocket_Deliver(xjSocket* s, int length, const uint8_t* data);
// A script's socket in a poll: first the bytes an earlier poll left in its backlog (among them
// what a server sent behind its handshake reply), then, while events are left, a read (the count
// read, for xjSocket_DeliverPolled; 0 when nothing was read or an event destroyed the socket). A
// UDP socket reads every datagram waiting, walking each as it comes: its result is 0.
int xjSocket_ReadPolled(xjSocket* s);
// Walks what xjSocket_ReadPolled read with the events left; the rest goes to the backlog.
void xjSocket_DeliverPolled(xjSocket* s, int length);
// Bytes of the backlog not yet walked.
inline size_t xjSocket_BacklogBytes(const xjSocket* s) { return s->backlog.size() - s->backlogAt; }
// The network last-error value: the resolver's code of the last failed lookup; cleared whenever
// a socket object is made.
int Net_LastError();
// Where broadcasts go: 255.255.255.255 unless a test sets another address.
void xjSocket_SetBroadcastAddress(uint32_t ip);

// --- servers --------------------------------------------------------------------------------
xjServer* xjServer_New();
int xjServer_Start(xjServer* server, int type, int port, int maxClients, bool debugger);
void xjServer_Poll(xjServer* server);
// Hands a client's bytes on (the handshake first); with `events`, at most that many data events
// (counted down). The count of bytes taken: fewer than `length` when the events ran out.
size_t xjServer_ClientData(xjServer* server, xjSocket* client, const uint8_t* data, int length,
                           int* events = nullptr);
void xjServer_SetId(xjServer* server, int id);
// Removes a client from the member set and the count (the client itself is not deleted).
void xjServer_Forget(xjServer* server, xjSocket* client);
// Closes the listening socket and frees the server's connections and buffers; the object is
// freed now, or after its poll when it is being polled.
void xjServer_Delete(xjServer* server);
// The address the next server binds to: any address for scripts' servers; the debugger's
// server binds to the loopback address only.
constexpr uint32_t kAnyAddress = 0;
constexpr uint32_t kLoopbackAddress = 0x7F000001u;

// Frees the objects whose deletion waited for the end of a walk or a poll.
void Net_CollectDead();

// Sends all the bytes, waiting (at most kHandshakeWaitMs) while the socket cannot take more;
// the count sent.
int xjSocket_SendAll(xjSocket* s, const void* data, int length);
