// A thread wrapper for worker threads that share a record with the main thread, and the lock
// that guards such a record.
#pragma once

#include <pthread.h>

#include <atomic>
#include <cstdint>
#include <mutex>

class Thread {
 public:
  using RunFunction = int32_t (*)(Thread* thread);

  Thread() = default;
  // Waits for a thread still running: the thread uses this object until it returns.
  ~Thread();
  Thread(const Thread&) = delete;
  Thread& operator=(const Thread&) = delete;

  // Stores the run function and argument, sets the running flag and starts a thread that
  // calls run(this). False on failure: the system error code is kept in LastError() (callers
  // print "Error %d creating ogg thread\n" with it) and the flag is cleared.
  bool Start(RunFunction run, void* argument);
  // Waits without time-out until the thread has ended; returns at once when none was started.
  void WaitForExit();
  static void Sleep(uint32_t milliseconds);

  bool IsRunning() const { return running.load(std::memory_order_acquire) != 0; }
  uint32_t LastError() const { return lastError; }
  void* GetArgument() const { return argument; }
  int32_t ExitCode() const { return exitCode; }

 private:
  static void* Entry(void* self);

  pthread_t handle{};
  uint32_t lastError = 0;
  std::atomic<uint8_t> running{0};  // set by Start, cleared when run returns
  void* argument = nullptr;
  RunFunction run = nullptr;
  int32_t exitCode = 0;
  bool joinable = false;
};

// A named mutual-exclusion lock (not recursive: no holder locks it twice).
class Mutex {
 public:
  explicit Mutex(const char* name);
  ~Mutex() = default;
  Mutex(const Mutex&) = delete;
  Mutex& operator=(const Mutex&) = delete;

  bool Lock();  // blocks until held; true
  void Unlock();
  const char* Name() const { return name; }

 private:
  std::mutex lock;
  const char* name;
};
