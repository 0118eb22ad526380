// A server's clients that send more than a step reads: each gives at most 64 MiB in one poll and
// all together no more; one with more to give is disconnected, its bytes dropped, and the log
// says why. The flood is made by a socket back end that hands out bytes for the server's side of
// chosen connections, as a client sending without pause would; everything else is real.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <map>

#include "net_test_util.h"

namespace {

using namespace nettest;

// Bytes each flooding descriptor still has to give (-1: without end), and those it gave.
std::map<int, int64_t> g_Left;
std::map<int, int64_t> g_Given;

// A flooding descriptor is readable while it has bytes to give.
int FloodPoll(const int* fds, int count, uint8_t* readable, int timeoutMicros) {
  int ready = Socket_PosixBackend()->PollReadable(fds, count, readable, timeoutMicros);
  if (ready < 0) return ready;
  ready = 0;
  for (int i = 0; i < count; ++i) {
    auto it = g_Left.find(fds[i]);
    if (it != g_Left.end() && it->second != 0) readable[i] = 1;
    ready += readable[i];
  }
  return ready;
}

int FloodPending(int fd, int* count) {
  auto it = g_Left.find(fd);
  if (it == g_Left.end()) return Socket_PosixBackend()->Pending(fd, count);
  *count = it->second < 0 ? 1 << 20 : static_cast<int>(std::min<int64_t>(it->second, 1 << 20));
  return 0;
}

int FloodRecv(int fd, void* data, int length) {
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

}  // namespace
