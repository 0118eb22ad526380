#include "base/timing.h"

#include <time.h>

#include <atomic>

#include "base/thread.h"

namespace {

std::atomic<int64_t> g_startCount{0};
std::atomic<int64_t> g_seedCount{0};
std::atomic<TimingMessagePump> g_pump{nullptr};

constexpr int64_t kMaxSleep = 3000000;

// The monotonic counter in nanoseconds (its frequency is 1e9 per second).
int64_t CounterNow() {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<int64_t>(now.tv_sec) * 1000000000LL + now.tv_nsec;
}

// Initialised before main, so the clock reads sensibly even before the first Timing_Init.
struct ClockStart {
  ClockStart() {
    g_startCount.store(CounterNow());
    g_seedCount.store(g_startCount.load());
  }
} g_clockStart;

}  // namespace

void Timing_Init() {
  int64_t now = CounterNow();
  g_startCount.store(now, std::memory_order_relaxed);
  g_seedCount.store(now, std::memory_order_relaxed);
}

// The counter already counts nanoseconds, so dividing the difference keeps microsecond
// precision without the multiplication that would overflow after hours of running.
int64_t Timing_Time() {
  return (CounterNow() - g_startCount.load(std::memory_order_relaxed)) / 1000;
}

int64_t Timing_StartCount() { return g_seedCount.load(std::memory_order_relaxed); }

void Timing_SetMessagePump(TimingMessagePump pump) { g_pump.store(pump); }

void Timing_Sleep(int64_t us) {
  if (us <= 0) return;
  if (us > kMaxSleep) us = kMaxSleep;
  int64_t start = Timing_Time();
  int64_t target = start + us;
  if (us >= 2000) Thread::Sleep(static_cast<uint32_t>((us - 1000) / 1000));
  for (;;) {
    if (TimingMessagePump pump = g_pump.load()) pump();
    int64_t now = Timing_Time();
    if (now < start || now >= target) break;
  }
}

void Timing_Wait(int64_t us) { Timing_Sleep(us); }
