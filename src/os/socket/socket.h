// Our socket layer: IPv4 TCP and UDP sockets, polled without blocking. One interface with two
// back ends: POSIX sockets (the real one, polled with poll(), which has no limit on descriptor
// numbers) and a dummy one on which nothing can be opened (a machine without a network, tests of
// the failure paths). Errors are reported as the classic socket error numbers (10035 for "would
// block", ...), the ones the networking layer prints texts for.
#pragma once

#include <cstdint>

// Socket kinds.
enum : int { SOCKET_TCP = 0, SOCKET_UDP = 1 };

// Options of SetOption.
enum class SocketOption {
  NoDelay,        // TCP_NODELAY (value 1 on)
  LingerOff,      // SO_LINGER with both words 0
  NonBlocking,    // value 1: non-blocking mode
  RecvTimeoutMs,  // SO_RCVTIMEO
  SendTimeoutMs,  // SO_SNDTIMEO
  Broadcast,      // SO_BROADCAST
  ReuseAddress,   // SO_REUSEADDR
};

// Socket error numbers (the classic Windows socket numbering).
enum : int {
  SOCKERR_INTR = 10004,
  SOCKERR_BADF = 10009,
  SOCKERR_ACCES = 10013,
  SOCKERR_FAULT = 10014,
  SOCKERR_INVAL = 10022,
  SOCKERR_MFILE = 10024,
  SOCKERR_WOULDBLOCK = 10035,
  SOCKERR_INPROGRESS = 10036,
  SOCKERR_ALREADY = 10037,
  SOCKERR_NOTSOCK = 10038,
  SOCKERR_DESTADDRREQ = 10039,
  SOCKERR_MSGSIZE = 10040,
  SOCKERR_PROTOTYPE = 10041,
  SOCKERR_NOPROTOOPT = 10042,
  SOCKERR_PROTONOSUPPORT = 10043,
  SOCKERR_OPNOTSUPP = 10045,
  SOCKERR_ADDRINUSE = 10048,
  SOCKERR_NETDOWN = 10050,
  SOCKERR_NETUNREACH = 10051,
  SOCKERR_CONNABORTED = 10053,
  SOCKERR_CONNRESET = 10054,
  SOCKERR_NOTCONN = 10057,
  SOCKERR_TIMEDOUT = 10060,
  SOCKERR_CONNREFUSED = 10061,
  SOCKERR_HOSTUNREACH = 10065,
  SOCKERR_OTHER = 10100,
};

// The backlog of Listen that asks for the system's maximum (SOMAXCONN): clients that connect at
// the same moment wait there to be accepted instead of being lost.
constexpr int SOCKET_BACKLOG_MAX = -1;

// An IPv4 address in host byte order (127.0.0.1 is 0x7F000001) and a port.
struct SocketAddress {
  uint32_t ip = 0;
  uint16_t port = 0;
};

// What a back end fills in. Descriptors are ints, -1 for none. Results below 0 are failures,
// with the error number in LastError.
struct SocketBackend {
  const char* name;
  int (*Open)(int kind);  // a new descriptor, or -1
  int (*SetOption)(int fd, SocketOption option, int value);
  int (*Bind)(int fd, SocketAddress address);
  int (*Listen)(int fd, int backlog);  // SOCKET_BACKLOG_MAX: the system's maximum
  int (*Accept)(int fd, SocketAddress* peer);  // a new descriptor, or -1
  int (*Connect)(int fd, SocketAddress address);
  int (*PeerName)(int fd, SocketAddress* peer);
  int (*Recv)(int fd, void* data, int length);  // bytes read; 0 when the peer closed
  int (*RecvFrom)(int fd, void* data, int length, SocketAddress* from);
  int (*Send)(int fd, const void* data, int length);  // bytes sent
  int (*SendTo)(int fd, const void* data, int length, SocketAddress to);
  int (*Pending)(int fd, int* count);  // bytes waiting to be read
  void (*Shutdown)(int fd);            // both directions
  void (*Close)(int fd);
  // Waits at most timeoutMicros for any of the descriptors to become readable; readable[i] is
  // set to 1 for each that is. Returns how many are readable (0 none, -1 failure).
  int (*PollReadable)(const int* fds, int count, uint8_t* readable, int timeoutMicros);
  // An IPv4 address of a host name: 0, or the name lookup's own error code.
  int (*Resolve)(const char* host, uint32_t* ip);
  int (*LastError)();
  // Lets the process hold at least `count` descriptors (a full server needs over 1024); returns
  // the limit in force afterwards.
  int (*RaiseDescriptorLimit)(int count);
};

const SocketBackend* Socket_PosixBackend();
const SocketBackend* Socket_DummyBackend();
// The back end in use: POSIX unless one was set.
const SocketBackend* Socket_Backend();
// Sets the back end (tests); null returns to POSIX.
void Socket_SetBackend(const SocketBackend* backend);

// The console text of an error number ("Error (WSAEINTR): interrupted system call\r\n", ...);
// null for numbers without a text.
const char* Socket_ErrorText(int error);

// Dotted text ("%d.%d.%d.%d") of an address into out (16 bytes).
void Socket_FormatIp(uint32_t ip, char out[16]);
// Parses exactly four dotted decimal numbers of 0..255; false otherwise.
bool Socket_ParseDotted(const char* text, uint32_t* ip);
