// The POSIX back end of the socket layer: BSD sockets on IPv4, polled with ppoll() so that
// descriptors past 1023 (a full server's clients) can be waited on.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <vector>

#include "os/socket/socket.h"

namespace {

// Fills the socket table with system calls and turns their results into the layer's terms:
// addresses change byte order on the way in and out, and a failed descriptor call goes through
// Fail, which stores a SOCKERR_ number here and yields -1. The number is kept per thread, so
// LastError must be asked on the thread whose call failed. Success does not clear it, so it means
// something only right after a failure. Resolve stays outside this path and returns its own codes.
thread_local int g_LastError = 0;

// Several errno values can share one number: EPIPE from a send to a closed connection reads as
// SOCKERR_CONNRESET, like ECONNRESET. Values without a case become SOCKERR_OTHER.
int MapErrno(int e) {
  switch (e) {
    case EINTR: return SOCKERR_INTR;
    case EBADF: return SOCKERR_BADF;
    case EACCES: case EPERM: return SOCKERR_ACCES;
    case EFAULT: return SOCKERR_FAULT;
    case EINVAL: return SOCKERR_INVAL;
    case EMFILE: case ENFILE: return SOCKERR_MFILE;
    case EAGAIN: return SOCKERR_WOULDBLOCK;
    case EINPROGRESS: return SOCKERR_INPROGRESS;
    case EALREADY: return SOCKERR_ALREADY;
    case ENOTSOCK: return SOCKERR_NOTSOCK;
    case EDESTADDRREQ: return SOCKERR_DESTADDRREQ;
    case EMSGSIZE: return SOCKERR_MSGSIZE;
    case EPROTOTYPE: return SOCKERR_PROTOTYPE;
    case ENOPROTOOPT: return SOCKERR_NOPROTOOPT;
    case EPROTONOSUPPORT: return SOCKERR_PROTONOSUPPORT;
    case EOPNOTSUPP: return SOCKERR_OPNOTSUPP;
    case EADDRINUSE: return SOCKERR_ADDRINUSE;
    case ENETDOWN: return SOCKERR_NETDOWN;
    case ENETUNREACH: return SOCKERR_NETUNREACH;
    case ECONNABORTED: return SOCKERR_CONNABORTED;
    case ECONNRESET: case EPIPE: return SOCKERR_CONNRESET;
    case ENOTCONN: return SOCKERR_NOTCONN;
    case ETIMEDOUT: return SOCKERR_TIMEDOUT;
    case ECONNREFUSED: return SOCKERR_CONNREFUSED;
    case EHOSTUNREACH: return SOCKERR_HOSTUNREACH;
    default: return SOCKERR_OTHER;
  }
}

// Reads errno, so it must run straight after the failed call, before anything else can overwrite
// it. The fixed -1 lets callers return it directly.
int Fail() {
  g_LastError = MapErrno(errno);
  return -1;
}

sockaddr_in ToSockaddr(SocketAddress a) {
  sockaddr_in s{};
  s.sin_family = AF_INET;
  s.sin_addr.s_addr = htonl(a.ip);
  s.sin_port = htons(a.port);
  return s;
}

SocketAddress FromSockaddr(const sockaddr_in& s) {
  return SocketAddress{ntohl(s.sin_addr.s_addr), ntohs(s.sin_port)};
}

// Any kind other than SOCKET_UDP opens a TCP stream. Close-on-exec keeps the descriptor out of
// programs the game starts.
int Posix_Open(int kind) {
  int fd = kind == SOCKET_UDP ? socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_UDP)
                              : socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  return fd >= 0 ? fd : Fail();
}

// Splits milliseconds into the two timeval fields: 1500 gives 1 s and 500000 µs. Negative values
// become 0, which for these options means no timeout at all.
int SetTime(int fd, int which, int ms) {
  if (ms < 0) ms = 0;
  timeval tv{};
  tv.tv_sec = ms / 1000;
  tv.tv_usec = (ms % 1000) * 1000;
  return setsockopt(fd, SOL_SOCKET, which, &tv, sizeof tv) == 0 ? 0 : Fail();
}

int Posix_SetOption(int fd, SocketOption option, int value) {
  switch (option) {
    case SocketOption::NoDelay:
      return setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &value, sizeof value) == 0 ? 0 : Fail();
    case SocketOption::LingerOff: {
      // The zeroed struct switches lingering off whatever value holds, so close returns without
      // waiting for unsent data.
      linger l{};
      return setsockopt(fd, SOL_SOCKET, SO_LINGER, &l, sizeof l) == 0 ? 0 : Fail();
    }
    case SocketOption::NonBlocking: {
      // The current flags are read first because F_SETFL replaces the whole set; only O_NONBLOCK
      // may change.
      int flags = fcntl(fd, F_GETFL, 0);
      if (flags < 0) return Fail();
      flags = value != 0 ? (flags | O_NONBLOCK) : (flags & ~O_NONBLOCK);
      return fcntl(fd, F_SETFL, flags) == 0 ? 0 : Fail();
    }
    case SocketOption::RecvTimeoutMs: return SetTime(fd, SO_RCVTIMEO, value);
    case SocketOption::SendTimeoutMs: return SetTime(fd, SO_SNDTIMEO, value);
    case SocketOption::Broadcast:
      return setsockopt(fd, SOL_SOCKET, SO_BROADCAST, &value, sizeof value) == 0 ? 0 : Fail();
    case SocketOption::ReuseAddress:
      return setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &value, sizeof value) == 0 ? 0 : Fail();
  }
  // Reached only by a number outside the enum. No system call ran, so errno says nothing and the
  // error is set by hand.
  g_LastError = SOCKERR_NOPROTOOPT;
  return -1;
}

int Posix_Bind(int fd, SocketAddress address) {
  sockaddr_in s = ToSockaddr(address);
  return bind(fd, reinterpret_cast<sockaddr*>(&s), sizeof s) == 0 ? 0 : Fail();
}

int Posix_Listen(int fd, int backlog) {
  return listen(fd, backlog == SOCKET_BACKLOG_MAX ? SOMAXCONN : backlog) == 0 ? 0 : Fail();
}

// Close-on-exec is asked for again because an accepted descriptor does not inherit it from the
// listener. The peer address is optional, and is written only on success.
int Posix_Accept(int fd, SocketAddress* peer) {
  sockaddr_in s{};
  socklen_t n = sizeof s;
  int c = accept4(fd, reinterpret_cast<sockaddr*>(&s), &n, SOCK_CLOEXEC);
  if (c < 0) return Fail();
  if (peer != nullptr) *peer = FromSockaddr(s);
  return c;
}

int Posix_Connect(int fd, SocketAddress address) {
  sockaddr_in s = ToSockaddr(address);
  for (;;) {
    if (connect(fd, reinterpret_cast<sockaddr*>(&s), sizeof s) == 0) return 0;
    if (errno != EINTR) return Fail();
  }
}

int Posix_PeerName(int fd, SocketAddress* peer) {
  sockaddr_in s{};
  socklen_t n = sizeof s;
  if (getpeername(fd, reinterpret_cast<sockaddr*>(&s), &n) != 0) return Fail();
  *peer = FromSockaddr(s);
  return 0;
}

// MSG_DONTWAIT applies to this one call, so even a socket in blocking mode returns immediately. A
// negative length is clamped to 0, since the cast to size_t would turn it into a huge buffer size.
int Posix_Recv(int fd, void* data, int length) {
  // Never waits: a socket with nothing to read answers "would block" at once.
  ssize_t n = recv(fd, data, static_cast<size_t>(length > 0 ? length : 0), MSG_DONTWAIT);
  return n >= 0 ? static_cast<int>(n) : Fail();
}

// One call takes one datagram; the part of a UDP datagram beyond length is lost. from may be null
// when the sender does not matter.
int Posix_RecvFrom(int fd, void* data, int length, SocketAddress* from) {
  sockaddr_in s{};
  socklen_t n = sizeof s;
  ssize_t got = recvfrom(fd, data, static_cast<size_t>(length > 0 ? length : 0), MSG_DONTWAIT,
                         reinterpret_cast<sockaddr*>(&s), &n);
  if (got < 0) return Fail();
  if (from != nullptr) *from = FromSockaddr(s);
  return static_cast<int>(got);
}

// Unlike Recv this has no MSG_DONTWAIT, so a blocking socket with a full buffer can wait here,
// bounded by SendTimeoutMs if set. The result may be less than length, and the caller must send
// the rest.
int Posix_Send(int fd, const void* data, int length) {
  // A peer gone away gives an error, not the process-ending signal.
  ssize_t n = send(fd, data, static_cast<size_t>(length > 0 ? length : 0), MSG_NOSIGNAL);
  return n >= 0 ? static_cast<int>(n) : Fail();
}

int Posix_SendTo(int fd, const void* data, int length, SocketAddress to) {
  sockaddr_in s = ToSockaddr(to);
  ssize_t n = sendto(fd, data, static_cast<size_t>(length > 0 ? length : 0), MSG_NOSIGNAL,
                     reinterpret_cast<sockaddr*>(&s), sizeof s);
  return n >= 0 ? static_cast<int>(n) : Fail();
}

int Posix_Pending(int fd, int* count) {
  int n = 0;
  if (ioctl(fd, FIONREAD, &n) != 0) return Fail();
  *count = n;
  return 0;
}

void Posix_Shutdown(int fd) { shutdown(fd, SHUT_RDWR); }
void Posix_Close(int fd) { close(fd); }

// The pollfd array is kept per thread and reused, so repeated polls need no new allocation once it
// has grown. An empty set returns 0 at once instead of sleeping through the timeout. On failure
// readable is left untouched.
int Posix_PollReadable(const int* fds, int count, uint8_t* readable, int timeoutMicros) {
  if (count <= 0) return 0;
  thread_local std::vector<pollfd> set;
  set.resize(static_cast<size_t>(count));
  // Slot i of the set belongs to fds[i] and readable[i]. A descriptor of -1 is skipped by ppoll
  // and comes back as not readable.
  for (int i = 0; i < count; ++i) set[static_cast<size_t>(i)] = pollfd{fds[i], POLLIN, 0};
  timespec ts{};
  // 2500000 µs becomes 2 s and 500000000 ns; the nanosecond part has to stay below one second.
  ts.tv_sec = timeoutMicros / 1000000;
  ts.tv_nsec = static_cast<long>(timeoutMicros % 1000000) * 1000;
  int n = ppoll(set.data(), static_cast<nfds_t>(count), &ts, nullptr);
  if (n < 0) return Fail();
  int ready = 0;
  for (int i = 0; i < count; ++i) {
    // A closed or failed connection counts as readable: its read tells what happened.
    bool r = (set[static_cast<size_t>(i)].revents & (POLLIN | POLLHUP | POLLERR)) != 0;
    readable[i] = r ? 1 : 0;
    ready += r ? 1 : 0;
  }
  return ready;
}

// Takes the first IPv4 result, in host byte order. Nonzero results are getaddrinfo codes, not
// SOCKERR_ numbers, and ip is then unchanged.
int Posix_Resolve(const char* host, uint32_t* ip) {
  addrinfo hints{};
  hints.ai_family = AF_INET;
  addrinfo* result = nullptr;
  int rc = getaddrinfo(host, nullptr, &hints, &result);
  if (rc != 0) return rc;
  int out = EAI_NONAME;
  for (addrinfo* a = result; a != nullptr; a = a->ai_next) {
    if (a->ai_family == AF_INET && a->ai_addr != nullptr) {
      *ip = ntohl(reinterpret_cast<sockaddr_in*>(a->ai_addr)->sin_addr.s_addr);
      out = 0;
      break;
    }
  }
  // The list belongs to this function, and the loop leaves by break so that it is freed on success
  // too.
  freeaddrinfo(result);
  return out;
}

int Posix_LastError() { return g_LastError; }

int Posix_RaiseDescriptorLimit(int count) {
  rlimit r{};
  if (getrlimit(RLIMIT_NOFILE, &r) != 0) return -1;
  // Only ever raises the soft limit, and no further than the hard one: with 1024 soft and 4096
  // hard, asking for 2000 gives 2000 and asking for 8000 gives 4096. If setrlimit refuses, r still
  // holds the old limit, which is what gets returned.
  if (r.rlim_cur < static_cast<rlim_t>(count)) {
    rlimit want = r;
    want.rlim_cur = r.rlim_max == RLIM_INFINITY || r.rlim_max >= static_cast<rlim_t>(count)
                        ? static_cast<rlim_t>(count)
                        : r.rlim_max;
    if (setrlimit(RLIMIT_NOFILE, &want) == 0) r = want;
  }
  // The limit can be RLIM_INFINITY, which does not fit an int, so it is capped.
  return r.rlim_cur > 0x7fffffff ? 0x7fffffff : static_cast<int>(r.rlim_cur);
}

const SocketBackend kPosix = {
    "posix",        Posix_Open,     Posix_SetOption,    Posix_Bind,     Posix_Listen,
    Posix_Accept,   Posix_Connect,  Posix_PeerName,     Posix_Recv,     Posix_RecvFrom,
    Posix_Send,     Posix_SendTo,   Posix_Pending,      Posix_Shutdown, Posix_Close,
    Posix_PollReadable, Posix_Resolve, Posix_LastError, Posix_RaiseDescriptorLimit,
};

}  // namespace

const SocketBackend* Socket_PosixBackend() { return &kPosix; }
