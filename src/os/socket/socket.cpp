// The socket layer's shared parts: the back-end choice, the error texts and the dotted form of
// IPv4 addresses.
#include "os/socket/socket.h"

#include <atomic>
#include <cstdio>

namespace {

// Callers fetch the current function table through Socket_Backend and call through it; the other
// functions here are pure helpers that touch no socket. The pointer is atomic, so one thread may
// switch tables while others look them up. It is not owned: a table that is set must outlive its
// use. Null stands for POSIX.
std::atomic<const SocketBackend*> g_Backend{nullptr};

struct ErrorRow {
  int code;
  const char* text;
};

// The texts the console shows for socket errors; other numbers show nothing.
const ErrorRow kErrorTexts[] = {
    {10004, "Error (WSAEINTR): interrupted system call\r\n"},
    {10009, "Error (WSAEBADF): bad file number\r\n"},
    {10013, "Error (WSAEACCES): permission denied\r\n"},
    {10014, "Error (WSAEFAULT): bad address\r\n"},
    {10022, "Error (WSAEINVAL): invalid argument\r\n"},
    {10024, "Error (WSAEMFILE): too many open files\r\n"},
    {10035, "Error (WSAEWOULDBLOCK): operation would block\r\n"},
    {10036, "Error (WSAEINPROGRESS): operation now in progress\r\n"},
    {10037, "Error (WSAEALREADY): operation already in progress\r\n"},
    {10038, "Error (WSAENOTSOCK): socket operation on non-socket\r\n"},
    {10039, "Error (WSAEDESTADDRREQ): destination address required\r\n"},
    {10040, "Error (WSAEDESTADDRREQ): message too long\r\n"},
    {10041, "Error (WSAEPROTOTYPE): protocol wrong type for socket\r\n"},
    {10042, "Error (WSAEPROTOTYPE): bad protocol option / protocol not available\r\n"},
    {10043, "Error (WSAEPROTONOSUPPORT): protocol not suppported\r\n"},
    {10045, "Error (WSAEOPNOTSUPP): operation not supported on socket\r\n"},
    {10060, "Error (WSAETIMEDOUT): Connection timed out.\r\n"},
    {10061, "Error (WSAECONNREFUSED): Connection refused.\r\n"},
    {10108, "Error (WSASERVICE_NOT_FOUND): (Winsock2)\r\n"},
};

}  // namespace

const SocketBackend* Socket_Backend() {
  const SocketBackend* b = g_Backend.load();
  return b != nullptr ? b : Socket_PosixBackend();
}

void Socket_SetBackend(const SocketBackend* backend) { g_Backend.store(backend); }

// Numbers without a row, such as SOCKERR_NETDOWN, give null, so check before printing. The text is
// static and already ends in a line break.
const char* Socket_ErrorText(int error) {
  for (const ErrorRow& row : kErrorTexts)
    if (row.code == error) return row.text;
  return nullptr;
}

void Socket_FormatIp(uint32_t ip, char out[16]) {
  std::snprintf(out, 16, "%d.%d.%d.%d", static_cast<int>(ip >> 24), static_cast<int>((ip >> 16) & 255),
                static_cast<int>((ip >> 8) & 255), static_cast<int>(ip & 255));
}

bool Socket_ParseDotted(const char* text, uint32_t* ip) {
  if (text == nullptr) return false;
  uint32_t value = 0;
  const char* p = text;
  for (int part = 0; part < 4; ++part) {
    if (part > 0) {
      if (*p != '.') return false;
      ++p;
    }
    if (*p < '0' || *p > '9') return false;
    uint32_t n = 0;
    int digits = 0;
    while (*p >= '0' && *p <= '9') {
      n = n * 10 + static_cast<uint32_t>(*p - '0');
      // Checked at each digit, so n cannot overflow; 256 and 0001 both fail, while 010 is read as
      // decimal 10.
      if (++digits > 3 || n > 255) return false;
      ++p;
    }
    value = (value << 8) | n;
  }
  if (*p != 0) return false;
  *ip = value;
  return true;
}
