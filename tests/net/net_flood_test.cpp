// A server's clients that send more than a step reads: each gives at most 64 MiB in one poll and
// all together no more; one with more to give is disconnected, its bytes dropped, and the log
// says why. Connections that send many small packets: a poll raises at most kEventsPerPoll data
// events for one connection and leaves the rest, in order, for the next polls; a server's client
// that stays behind while it keeps sending is disconnected as flooding. The senders are a socket
// back end for chosen descriptors: an endless or counted supply of bytes "f", as a client sending
// without pause would give, or a model of the system's receive queue of 13-byte frames that a
// sender adds to between polls. Everything else is real.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <cerrno>
#include <map>

#include "net/framing.h"
#include "net_test_util.h"

namespace {

using namespace nettest;

// Bytes each flooding descriptor still has to give (-1: without end), and those it gave.
std::map<int, int64_t> g_Left;
std::map<int, int64_t> g_Given;

constexpr size_t kFrame = 13;  // a header and one byte, the byte counting the frames from 0

// A modelled receive queue: the stream of 13-byte frames from `taken` to `queued`.
struct Queue {
  int64_t queued = 0;  // stream bytes the sender has put in so far
  int64_t taken = 0;   // stream bytes read out of it
  int64_t total = -1;  // bytes the sender sends in all (-1: without end)
  int64_t room = 4 << 20;
};
std::map<int, Queue> g_Queues;

uint8_t StreamByte(int64_t k) {
  const int64_t frame = k / static_cast<int64_t>(kFrame);
  const size_t at = static_cast<size_t>(k % static_cast<int64_t>(kFrame));
  if (at == 12) return static_cast<uint8_t>(frame & 255);
  uint8_t header[12];
  Frame_WriteHeader(header, 1);
  return header[at];
}

// The sender adds `bytes` to each queue, as much as its room and its total allow.
void Send(int64_t bytes) {
  for (auto& [fd, q] : g_Queues) {
    int64_t add = std::min(bytes, q.room - (q.queued - q.taken));
    if (q.total >= 0) add = std::min(add, q.total - q.queued);
    if (add > 0) q.queued += add;
  }
}

// A flooding descriptor is readable while it has bytes to give, a modelled queue while it holds
// bytes.
int FloodPoll(const int* fds, int count, uint8_t* readable, int timeoutMicros) {
  int ready = Socket_PosixBackend()->PollReadable(fds, count, readable, timeoutMicros);
  if (ready < 0) return ready;
  ready = 0;
  for (int i = 0; i < count; ++i) {
    auto it = g_Left.find(fds[i]);
    if (it != g_Left.end() && it->second != 0) readable[i] = 1;
    auto q = g_Queues.find(fds[i]);
    if (q != g_Queues.end() && q->second.queued > q->second.taken) readable[i] = 1;
    ready += readable[i];
  }
  return ready;
}

int FloodPending(int fd, int* count) {
  auto q = g_Queues.find(fd);
  if (q != g_Queues.end()) {
    *count = static_cast<int>(q->second.queued - q->second.taken);
    return 0;
  }
  auto it = g_Left.find(fd);
  if (it == g_Left.end()) return Socket_PosixBackend()->Pending(fd, count);
  *count = it->second < 0 ? 1 << 20 : static_cast<int>(std::min<int64_t>(it->second, 1 << 20));
  return 0;
}

int FloodRecv(int fd, void* data, int length) {
  auto q = g_Queues.find(fd);
  if (q != g_Queues.end()) {
    int n = static_cast<int>(std::min<int64_t>(q->second.queued - q->second.taken, length));
    if (n <= 0) {
      errno = EAGAIN;
      return -1;
    }
    auto* out = static_cast<uint8_t*>(data);
    for (int i = 0; i < n; ++i) out[i] = StreamByte(q->second.taken + i);
    q->second.taken += n;
    return n;
  }
  auto it = g_Left.find(fd);
  if (it == g_Left.end()) return Socket_PosixBackend()->Recv(fd, data, length);
  int n = it->second < 0 ? length : static_cast<int>(std::min<int64_t>(it->second, length));
  std::memset(data, 'f', static_cast<size_t>(n));
  if (it->second >= 0) it->second -= n;
  g_Given[fd] += n;
  return n;
}

int CountLines(const std::string& part) {
  int n = 0;
  for (const std::string& line : testvalues::CapturedConsoleLines())
    if (line.find(part) != std::string::npos) ++n;
  return n;
}

class Flood : public NetTest {
 protected:
  void SetUp() override {
    NetTest::SetUp();
    backend_ = *Socket_PosixBackend();
    backend_.Pending = FloodPending;
    backend_.Recv = FloodRecv;
    backend_.PollReadable = FloodPoll;
    g_Left.clear();
    g_Given.clear();
    g_Queues.clear();
    port_ = FreePort();
    server_ = static_cast<int>(Num("network_create_server", {R(0), R(port_), R(4)}));
    ASSERT_GE(server_, 0);
  }
  void TearDown() override {
    Socket_SetBackend(nullptr);
    for (int fd : fds_) close(fd);
    NetTest::TearDown();
  }
  // A client past the handshake; its slot. The back end floods the server's side of it with
  // `bytes` (-1: without end) once it is set.
  int FloodingClient(int64_t bytes) {
    int fd = Dial(port_);
    fds_.push_back(fd);
    SendAll(fd, Handshake());
    size_t before = Events().size();
    EXPECT_TRUE(PumpUntil([&] { return Events().size() > before; }));
    int slot = Events().back().socket;
    EXPECT_EQ(Events().back().type, 1);
    EXPECT_EQ(ReadN(fd, 12).size(), 12u);  // the handshake's reply
    g_Left[Net_Slots[slot].socket->fd] = bytes;
    return slot;
  }
  // A client past the handshake whose side at the server then reads from a modelled queue of
  // `frames` frames (-1: without end); its slot.
  int SendingClient(int64_t frames) {
    int slot = FloodingClient(0);
    g_Left.erase(Net_Slots[slot].socket->fd);
    Queue q;
    q.total = frames < 0 ? -1 : frames * static_cast<int64_t>(kFrame);
    g_Queues[Net_Slots[slot].socket->fd] = q;
    return slot;
  }
  // One step: the sender adds `bytes`, then the poll. The data events of the step must come
  // from `slot`, in the order of the stream (counted by *next), at most kEventsPerPoll of them.
  void Step(int64_t bytes, int slot, int64_t* next) {
    Events().clear();
    Send(bytes);
    Net_PollAll();
    int data = 0;
    for (const Event& e : Events()) {
      if (e.type != 3) continue;
      ++data;
      ASSERT_EQ(e.id, slot);
      ASSERT_EQ(e.bytes.size(), 1u);
      ASSERT_EQ(static_cast<uint8_t>(e.bytes[0]), static_cast<uint8_t>(*next & 255)) << "frame " << *next;
      ++*next;
    }
    EXPECT_LE(data, kEventsPerPoll);
  }
  SocketBackend backend_{};
  std::vector<int> fds_;
  int port_ = 0;
  int server_ = -1;
};

// A client that sends without end gives 64 MiB in one step, is then disconnected (the game gets
// the disconnect event and no data) and the log says why.
TEST_F(Flood, AClientPastTheBoundOfAStepIsDisconnectedAndLogged) {
  int slot = FloodingClient(-1);
  int fd = Net_Slots[slot].socket->fd;
  Events().clear();
  Socket_SetBackend(&backend_);
  Net_PollAll();
  EXPECT_EQ(g_Given[fd], static_cast<int64_t>(kMaxReadPerPoll));
  ASSERT_EQ(Events().size(), 1u);
  EXPECT_EQ(Events()[0].type, 2);
  EXPECT_EQ(Events()[0].socket, slot);
  EXPECT_FALSE(Net_Slots[slot].inUse);
  EXPECT_EQ(CountLines("Client(" + std::to_string(slot) + ") sent more than 67108864 bytes in one step"), 1);
  EXPECT_LE(Net_Slots[server_].server->receive.size(), kMaxReadPerPoll + kServerReceiveGrowth);
}

// Two clients of 40 MiB each: one step reads 64 MiB of them in all, neither is disconnected, and
// the rest comes in the next step. A client of exactly 64 MiB is not past the bound.
TEST_F(Flood, TheClientsOfAServerShareTheBoundOfAStep) {
  const int64_t each = int64_t{40} << 20;
  int a = FloodingClient(each);
  int b = FloodingClient(each);
  int fdA = Net_Slots[a].socket->fd;
  int fdB = Net_Slots[b].socket->fd;
  Events().clear();
  Socket_SetBackend(&backend_);
  Net_PollAll();
  EXPECT_EQ(g_Given[fdA] + g_Given[fdB], static_cast<int64_t>(kMaxReadPerPoll));
  Net_PollAll();
  EXPECT_EQ(g_Given[fdA], each);
  EXPECT_EQ(g_Given[fdB], each);
  int64_t bytes = 0;
  for (const Event& e : Events()) {
    EXPECT_EQ(e.type, 3);
    EXPECT_EQ(e.bytes.find_first_not_of('f'), std::string::npos);
    bytes += static_cast<int64_t>(e.bytes.size());
  }
  EXPECT_EQ(bytes, 2 * each);
  EXPECT_TRUE(Net_Slots[a].inUse);
  EXPECT_TRUE(Net_Slots[b].inUse);

  g_Left[fdA] = static_cast<int64_t>(kMaxReadPerPoll);
  Events().clear();
  Net_PollAll();
  ASSERT_EQ(Events().size(), 1u);
  EXPECT_EQ(Events()[0].size, static_cast<int>(kMaxReadPerPoll));
  EXPECT_TRUE(Net_Slots[a].inUse);
  EXPECT_EQ(CountLines("sent more than"), 0);
}

// 40 quotas' worth of frames at once: each step raises kEventsPerPoll of them, in order, the
// rest waiting (read or not) for the next steps; every frame arrives, none twice, and the client
// stays connected. A sender that then slows down is caught up with.
TEST_F(Flood, ManyTinyFramesAreSpreadOverStepsAndNoneIsLost) {
  const int64_t frames = int64_t{40} * kEventsPerPoll + 5;
  int slot = SendingClient(frames);
  Socket_SetBackend(&backend_);
  int64_t next = 0;
  int steps = 0;
  Step(frames * static_cast<int64_t>(kFrame), slot, &next);
  EXPECT_EQ(next, kEventsPerPoll);
  while (next < frames && steps++ < 1000 && !HasFatalFailure()) Step(0, slot, &next);
  EXPECT_EQ(next, frames);
  EXPECT_GE(steps, 40);
  EXPECT_TRUE(Net_Slots[slot].inUse);
  EXPECT_EQ(CountLines("sent more than"), 0);
  // Caught up: a few frames a step come in the step they are sent.
  g_Queues.begin()->second.total = -1;
  for (int i = 0; i < 10; ++i) {
    int64_t before = next;
    Step(7 * static_cast<int64_t>(kFrame), slot, &next);
    EXPECT_EQ(next - before, 7);
  }
}

// A client that sends far more each step than a step takes: its events are bounded every step
// (the game keeps its pace) and it is disconnected as flooding once it has stayed behind, still
// sending, for kBehindPolls steps: the disconnect event, one log line, nothing delivered out of
// order before it.
TEST_F(Flood, AClientThatStaysBehindWhileSendingIsDisconnectedAsFlooding) {
  int slot = SendingClient(-1);
  Socket_SetBackend(&backend_);
  int64_t next = 0;
  int steps = 0;
  bool gone = false;
  const Queue& q = g_Queues.begin()->second;
  while (!gone && steps < kBehindPolls + 10 && !HasFatalFailure()) {
    ++steps;
    int64_t taken = q.taken;
    Step(512 << 10, slot, &next);  // 512 KiB a step: about 40,000 frames
    for (const Event& e : Events())
      if (e.type == 2 && e.socket == slot) gone = true;
    // Once behind, a step reads no more than its events can soon take.
    if (steps > 1) {
      EXPECT_LE(q.taken - taken, static_cast<int64_t>(kBehindReadPerPoll));
    }
  }
  EXPECT_TRUE(gone);
  EXPECT_EQ(steps, kBehindPolls);
  EXPECT_EQ(next, int64_t{kBehindPolls} * kEventsPerPoll);
  EXPECT_FALSE(Net_Slots[slot].inUse);
  EXPECT_EQ(CountLines("Client(" + std::to_string(slot) + ") sent more than 4096 packets a step for 300 steps; " +
                       "its bytes are dropped: 127.0.0.1"),
            1);
}

// A client that sent a large burst and stopped is behind for as long as the burst lasts but is
// not flooding: it is read to the end however many steps that takes.
TEST_F(Flood, ABurstThatEndsIsReadToTheEnd) {
  const int64_t frames = int64_t{kBehindPolls + 20} * kEventsPerPoll;
  int slot = SendingClient(frames);
  g_Queues.begin()->second.room = frames * static_cast<int64_t>(kFrame);
  Socket_SetBackend(&backend_);
  int64_t next = 0;
  Step(frames * static_cast<int64_t>(kFrame), slot, &next);
  for (int steps = 0; next < frames && steps < kBehindPolls + 30 && !HasFatalFailure(); ++steps) Step(0, slot, &next);
  EXPECT_EQ(next, frames);
  EXPECT_TRUE(Net_Slots[slot].inUse);
  EXPECT_EQ(CountLines("sent more than"), 0);
}

// A script's own socket connected to a peer that sends many tiny frames takes at most
// kEventsPerPoll of them a step, in order, and all of them in the end.
TEST_F(Flood, AScriptSocketTakesTheSameBoundAStep) {
  int port = 0;
  int listener = BoundLoopbackSocket(SOCK_STREAM, &port);
  fds_.push_back(listener);
  ASSERT_EQ(listen(listener, 1), 0);
  int sock = static_cast<int>(Num("network_create_socket", {R(0)}));
  ASSERT_EQ(Num("network_connect_raw", {R(sock), T("127.0.0.1"), R(port)}), 0);
  const int64_t frames = int64_t{5} * kEventsPerPoll + 3;
  Queue q;
  q.total = frames * static_cast<int64_t>(kFrame);
  q.room = q.total;
  g_Queues[Net_Slots[sock].socket->fd] = q;
  Socket_SetBackend(&backend_);
  int64_t next = 0;
  Step(q.total, sock, &next);
  EXPECT_EQ(next, kEventsPerPoll);
  for (int steps = 0; next < frames && steps < 20 && !HasFatalFailure(); ++steps) Step(0, sock, &next);
  EXPECT_EQ(next, frames);
}

}  // namespace
