/*
 * Tests threads, the mutex and the clock with its message pump. The thread cases pass a run
 * function and one argument to Start, then wait for the exit before they look at results. The
 * timing cases count pump calls through a global, because the pump callback takes no argument.
 */
#include "base/thread.h"

#include <gtest/gtest.h>

#include <atomic>

#include "base/timing.h"

namespace {

int32_t ReturnAtOnce(Thread* thread) { return 7; }

struct Counter {
  Mutex mutex{"CounterMutex"};
  int64_t value = 0;  // only touched under the lock
};

// The increment is a read, an add and a write; without the lock two threads could read the same
// value and lose a count.
int32_t AddMany(Thread* thread) {
  auto* counter = static_cast<Counter*>(thread->GetArgument());
  for (int i = 0; i < 100000; ++i) {
    counter->mutex.Lock();
    ++counter->value;
    counter->mutex.Unlock();
  }
  return 0;
}

std::atomic<int> g_pumps{0};
void CountPump() { g_pumps.fetch_add(1); }

}  // namespace

TEST(Thread, RunningFlagClearsWhenTheRunFunctionReturns) {
  Thread thread;
  int argument = 5;
  ASSERT_TRUE(thread.Start(ReturnAtOnce, &argument));
  EXPECT_EQ(thread.GetArgument(), &argument);
  thread.WaitForExit();
  EXPECT_FALSE(thread.IsRunning());
  EXPECT_EQ(thread.ExitCode(), 7);
  thread.WaitForExit();  // a second wait returns at once

  Thread never;
  never.WaitForExit();
  EXPECT_FALSE(never.Start(nullptr, nullptr));
  EXPECT_FALSE(never.IsRunning());
}

TEST(Thread, MutexExcludesBetweenThreads) {
  // The counter lives on this stack and the threads hold its address, so all three must have ended
  // before it is read or goes out of scope.
  Counter counter;
  Thread a, b, c;
  ASSERT_TRUE(a.Start(AddMany, &counter));
  ASSERT_TRUE(b.Start(AddMany, &counter));
  ASSERT_TRUE(c.Start(AddMany, &counter));
  a.WaitForExit();
  b.WaitForExit();
  c.WaitForExit();
  EXPECT_EQ(counter.value, 300000);
  EXPECT_STREQ(counter.mutex.Name(), "CounterMutex");
}

TEST(Timing, ClockStartsNearZeroAndNeverDecreases) {
  Timing_Init();
  int64_t previous = Timing_Time();
  EXPECT_GE(previous, 0);
  for (int i = 0; i < 1000; ++i) {
    int64_t now = Timing_Time();
    EXPECT_GE(now, previous);
    previous = now;
  }
}

TEST(Timing, SleepPumpsOnlyWhenItWaits) {
  Timing_SetMessagePump(CountPump);
  g_pumps = 0;
  Timing_Sleep(0);
  Timing_Sleep(-5);
  EXPECT_EQ(g_pumps.load(), 0);

  int64_t before = Timing_Time();
  Timing_Wait(1500);
  EXPECT_GE(Timing_Time() - before, 1500);
  EXPECT_GT(g_pumps.load(), 0);
  // The pump is global state; removing it keeps later tests from calling CountPump.
  Timing_SetMessagePump(nullptr);
}
