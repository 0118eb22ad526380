// Helpers of the network tests: the networking events recorded with their map and buffer, the
// network built-ins called as scripts call them, and plain loopback sockets for the far side.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "base/timing.h"
#include "net/net_builtins.h"
#include "net/net_events.h"
#include "net/net_socket.h"
#include "script/buffer/buffer.h"
#include "script/builtin_args.h"
#include "script/ds/ds.h"
#include "script/ds/ds_map_class.h"
#include "script/ds/socket_slots.h"
#include "support/builtin_call.h"
#include "support/captured_messages.h"
#include "support/test_values.h"

namespace nettest {

// One networking event as the game saw it.
struct Event {
  int type = 0;
  int id = -1;
  // Stays -1 when the event's map has no "socket" key; type and id are read without that check and
  // become -999 when theirs is absent.
  int socket = -1;
  // The map's "size" entry, read only when the map has a "buffer" key. The length of bytes comes
  // from the buffer itself, so the two can differ.
  int size = -1;
  std::string bytes;  // the buffer's contents while the event ran
  std::string ip;
  int map = -1;
};

inline std::vector<Event>& Events() {
  static std::vector<Event> events;
  return events;
}
// Runs inside each recorded event (after it is recorded), e.g. to destroy a socket.
inline std::function<void(const Event&)>& OnEvent() {
  static std::function<void(const Event&)> f;
  return f;
}

// Gives -999 both for an absent key and for a value that is not a real; *found tells them apart,
// as it is true whenever the key exists.
inline double MapReal(int map, const char* key, bool* found = nullptr) {
  CDS_Map* m = DS_Map_Get(map);
  RValue k = testvalues::BorrowedText(key);
  DS_MapNode* n = m != nullptr ? m->Find(&k) : nullptr;
  if (found != nullptr) *found = n != nullptr;
  return n != nullptr && RValue_GetKind(&n->value) == VALUE_REAL ? n->value.val : -999;
}

inline std::string MapText(int map, const char* key) {
  CDS_Map* m = DS_Map_Get(map);
  RValue k = testvalues::BorrowedText(key);
  DS_MapNode* n = m != nullptr ? m->Find(&k) : nullptr;
  if (n == nullptr) return "<absent>";
  if (RValue_GetKind(&n->value) != VALUE_STRING) return "<not a string>";
  return n->value.str != nullptr ? n->value.str : "";
}

// Installed by SetUp as the performNetworkEvent hook. The event is stored before the callback
// runs, and the callback's reference points into the vector, so it holds only until another event
// is recorded.
inline void Record(int32_t map) {
  Event e;
  e.map = map;
  e.type = static_cast<int>(MapReal(map, "type"));
  e.id = static_cast<int>(MapReal(map, "id"));
  bool has = false;
  double socket = MapReal(map, "socket", &has);
  if (has) e.socket = static_cast<int>(socket);
  double buffer = MapReal(map, "buffer", &has);
  if (has) {
    e.size = static_cast<int>(MapReal(map, "size"));
    IBuffer* b = Buffer_Get(static_cast<int>(buffer));
    if (b != nullptr) e.bytes.assign(reinterpret_cast<const char*>(b->m_pData), static_cast<size_t>(b->m_Size));
  }
  e.ip = MapText(map, "ip");
  Events().push_back(e);
  if (OnEvent()) OnEvent()(Events().back());
}

class NetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    int id;
    // The built-ins outlive a single test, so they are registered only when a lookup by name
    // fails; id is just the lookup's output.
    if (!Function_Find("ds_map_create", &id)) DS_Register();
    if (!Function_Find("network_create_socket", &id)) Net_Register();
    Net_ClearSlots();
    Net_InstallSlotOps();
    NetHooks hooks;
    hooks.performNetworkEvent = Record;
    Net_SetHooks(hooks);
    Events().clear();
    OnEvent() = nullptr;
    testvalues::StartCapture(Builtin_SetErrorSink);
  }
  void TearDown() override {
    // Cleared before the sockets go, so that an event raised while they are destroyed cannot run a
    // callback that refers to locals of the finished test body.
    OnEvent() = nullptr;
    for (int i = 0; i < NET_SLOT_COUNT; ++i) Net_DestroySocket(i);
    Net_CollectDead();
    Net_SetHooks(NetHooks{});
    testvalues::StopCapture(Builtin_SetErrorSink);
    RValue_Free(&m_Result);
    DS_DestroyAll();
    // The maps are gone after DS_DestroyAll, so no index may carry over into the next test.
    Net_AsyncMapIndex = -1;
  }
  // Every call writes to the one m_Result, so read or copy a result before the next Call or Num.
  RValue& Call(const char* name, std::vector<RValue> args) {
    return testvalues::CallBuiltin(m_Result, -777, name, args);
  }
  double Num(const char* name, std::vector<RValue> args) { return Call(name, std::move(args)).val; }
  std::vector<std::string>& Reports() { return testvalues::CapturedReports(); }
  RValue m_Result{};
};

inline RValue R(double d) { return testvalues::Real(d); }
inline RValue T(const char* s) { return testvalues::BorrowedText(s); }

// A socket bound to a free port of 127.0.0.1; its port in *port.
inline int BoundLoopbackSocket(int type, int* port) {
  int fd = socket(AF_INET, type, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // The port is still 0 from the zeroed address, which lets the system choose a free one;
  // getsockname then reads it back. The caller owns the descriptor and must still call listen on a
  // stream socket.
  bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
  socklen_t n = sizeof a;
  getsockname(fd, reinterpret_cast<sockaddr*>(&a), &n);
  *port = ntohs(a.sin_port);
  return fd;
}

// A port of 127.0.0.1 that was free a moment ago.
inline int FreePort(int type = SOCK_STREAM) {
  int port = 0;
  close(BoundLoopbackSocket(type, &port));
  return port;
}

// A plain client socket connected to 127.0.0.1:port (-1 on failure).
inline int Dial(int port) {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons(static_cast<uint16_t>(port));
  // On loopback this completes once the listener's backlog takes the connection, before the other
  // side accepts it, so one thread can dial first and poll afterwards.
  if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    close(fd);
    return -1;
  }
  int one = 1;
  setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  return fd;
}

// Loops because send may take only part of the bytes. MSG_NOSIGNAL turns a closed peer into an
// error return instead of a SIGPIPE that would end the test process; the rest is then dropped
// silently.
inline void SendAll(int fd, const std::string& bytes) {
  size_t at = 0;
  while (at < bytes.size()) {
    ssize_t n = send(fd, bytes.data() + at, bytes.size() - at, MSG_NOSIGNAL);
    if (n <= 0) return;
    at += static_cast<size_t>(n);
  }
}

// Reads exactly n bytes (at most 3 s), fewer when the peer closes or the time runs out.
inline std::string ReadN(int fd, size_t n) {
  std::string out;
  int64_t end = Timing_Time() + 3000000;
  while (out.size() < n && Timing_Time() < end) {
    pollfd p{fd, POLLIN, 0};
    // Waits in slices of 50 ms so that the deadline, in microseconds, is checked again even when
    // nothing arrives.
    if (poll(&p, 1, 50) <= 0) continue;
    char buf[65536];
    // Asks for no more than is still missing, so later bytes stay queued for the next ReadN.
    ssize_t got = recv(fd, buf, std::min(sizeof buf, n - out.size()), 0);
    if (got <= 0) break;
    out.append(buf, static_cast<size_t>(got));
  }
  return out;
}

// Lowest byte first whatever the host's order: Word(12) is 0C 00 00 00.
inline std::string Word(uint32_t v) {
  std::string s(4, '\0');
  for (int i = 0; i < 4; ++i) s[static_cast<size_t>(i)] = static_cast<char>((v >> (8 * i)) & 255);
  return s;
}
inline uint32_t WordAt(const std::string& s, size_t at) {
  uint32_t v = 0;
  // Starts at the highest byte, and needs four bytes from at onwards. The uint8_t cast keeps a
  // byte of 0x80 or more from being sign-extended over the other bits.
  for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<uint8_t>(s[at + static_cast<size_t>(i)]);
  return v;
}
inline std::string Frame(const std::string& payload) {
  // Three words, then the payload, with only the payload's length in the third: Frame("abc") is 15
  // bytes, DE C0 AD DE, 0C 00 00 00, 03 00 00 00, then abc.
  return Word(0xDEADC0DE) + Word(12) + Word(static_cast<uint32_t>(payload.size())) + payload;
}
inline std::string Handshake() { return Word(0xCAFEBABE) + Word(0xDEADB00B) + Word(16) + Word(0); }

// Polls the table until `done` holds or 3 s pass.
inline bool PumpUntil(const std::function<bool()>& done) {
  int64_t end = Timing_Time() + 3000000;
  // The condition is tested before the clock, so one that already holds polls nothing and one met
  // by the last poll still counts.
  while (!done()) {
    if (Timing_Time() > end) return false;
    Net_PollAll();
  }
  return true;
}

}  // namespace nettest
