// 200,000 framed 64-byte packets over the loopback address: our layer (a script's client socket
// polled by Net_PollAll, the stream split by the framing walk into a counting sink) against a
// minimal poll() receiver doing the same split into a counter; and, for information, our layer
// delivering each packet as the game gets it (a buffer and a data event). One sender thread
// writes the same stream each time.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>
#include <vector>

#include "net/net_builtins.h"
#include "net/net_events.h"
#include "net/net_internal.h"
#include "net/net_socket.h"
#include "script/ds/ds.h"
#include "script/ds/socket_slots.h"
#include "script/function_table.h"

namespace {

constexpr int kPackets = 200000;
constexpr int kPayload = 64;
int64_t g_Count = 0;
int64_t g_Sum = 0;

std::vector<uint8_t> Stream() {
  std::vector<uint8_t> s(static_cast<size_t>(kPackets) * (12 + kPayload));
  for (int i = 0; i < kPackets; ++i) {
    uint8_t* p = s.data() + static_cast<size_t>(i) * (12 + kPayload);
    uint32_t head[3] = {0xDEADC0DEu, 12, kPayload};
    std::memcpy(p, head, 12);
    std::memset(p + 12, i & 255, kPayload);
  }
  return s;
}

// A listener on a free loopback port; its port.
int Listen(int* port) {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
  listen(fd, 1);
  socklen_t n = sizeof a;
  getsockname(fd, reinterpret_cast<sockaddr*>(&a), &n);
  *port = ntohs(a.sin_port);
  return fd;
}

void SendAll(int fd, const std::vector<uint8_t>& bytes) {
  size_t at = 0;
  while (at < bytes.size()) {
    ssize_t n = send(fd, bytes.data() + at, std::min<size_t>(bytes.size() - at, 1 << 16), MSG_NOSIGNAL);
    if (n <= 0) return;
    at += static_cast<size_t>(n);
  }
}

// Our layer: a script's client socket read by the per-step poll and split by the framing walk.
// With `events` each piece goes as the game gets it (a buffer of its own and a data event,
// counted by the event hook); without, the walk hands the pieces to a counting sink.
void RunOurLayer(benchmark::State& state, bool events) {
  const std::vector<uint8_t> stream = Stream();
  int id;
  if (!Function_Find("ds_map_create", &id)) DS_Register();
  Net_Register();
  NetHooks hooks;
  hooks.performNetworkEvent = [](int32_t) { ++g_Count; };
  Net_SetHooks(hooks);
  if (!events) Net_SetPieceSink([](xjSocket*, const uint8_t* bytes, size_t) { g_Sum += bytes[0]; ++g_Count; });
  for (auto _ : state) {
    int port = 0;
    int listener = Listen(&port);
    int slot = Net_AllocSlot();
    xjSocket* s = xjSocket_New(SOCKET_TCP);
    s->id = slot;
    Net_Slots[slot].socket = s;
    std::thread accept_and_send([&] {
      int fd = accept(listener, nullptr, nullptr);
      SendAll(fd, stream);
      close(fd);
    });
    xjSocket_Connect(s, "127.0.0.1", port);
    g_Count = 0;
    // Bounded: a lost packet ends the run with the count short rather than never.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (g_Count < kPackets && std::chrono::steady_clock::now() < end) Net_PollAll();
    if (g_Count < kPackets) {
      fprintf(stderr, "got %lld of %d\n", static_cast<long long>(g_Count), kPackets);
      state.SkipWithError("packets lost");
    }
    accept_and_send.join();
    Net_DestroySocket(slot);
    close(listener);
  }
  state.counters["packets"] = static_cast<double>(g_Count);
  Net_SetPieceSink(nullptr);
}

void BM_OurLayer(benchmark::State& state) { RunOurLayer(state, false); }
void BM_OurLayerWithEvents(benchmark::State& state) { RunOurLayer(state, true); }


void BM_PlainPoll(benchmark::State& state) {
  const std::vector<uint8_t> stream = Stream();
  std::vector<uint8_t> buffer(1 << 20);
  for (auto _ : state) {
    int port = 0;
    int listener = Listen(&port);
    std::thread accept_and_send([&] {
      int fd = accept(listener, nullptr, nullptr);
      SendAll(fd, stream);
      close(fd);
    });
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(static_cast<uint16_t>(port));
    connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    int64_t count = 0, sum = 0;
    size_t have = 0;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (count < kPackets && std::chrono::steady_clock::now() < end) {
      pollfd p{fd, POLLIN, 0};
      if (poll(&p, 1, 100) <= 0) continue;
      ssize_t n = recv(fd, buffer.data() + have, buffer.size() - have, 0);
      if (n <= 0) break;
      have += static_cast<size_t>(n);
      size_t at = 0;
      // The same split: header, length, payload; a cut frame waits for the next read.
      while (have - at >= 12) {
        uint32_t head[3];
        std::memcpy(head, buffer.data() + at, 12);
        if (head[0] != 0xDEADC0DEu || head[1] != 12 || have - at - 12 < head[2]) break;
        sum += buffer[at + 12];
        ++count;
        at += 12 + head[2];
      }
      std::memmove(buffer.data(), buffer.data() + at, have - at);
      have -= at;
    }
    benchmark::DoNotOptimize(sum);
    accept_and_send.join();
    close(fd);
    close(listener);
    g_Count = count;
  }
  state.counters["packets"] = static_cast<double>(g_Count);
}

BENCHMARK(BM_OurLayer)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK(BM_OurLayerWithEvents)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK(BM_PlainPoll)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
