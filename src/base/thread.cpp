/*
 * Wraps a POSIX thread and a standard mutex. Start hands the object to Entry, which runs the
 * function and clears the running flag; WaitForExit then joins. A finished thread still has to be
 * joined before Start accepts another.
 */
#include "base/thread.h"

#include <time.h>

#include <cerrno>

Thread::~Thread() { WaitForExit(); }

void* Thread::Entry(void* self) {
  Thread* thread = static_cast<Thread*>(self);
  thread->exitCode = thread->run(thread);
  // Stored after exitCode with release order, so a caller that sees IsRunning() false also sees
  // the exit code.
  thread->running.store(0, std::memory_order_release);
  return nullptr;
}

bool Thread::Start(RunFunction runFunction, void* arg) {
  if (runFunction == nullptr || joinable) {
    lastError = EINVAL;
    return false;
  }
  run = runFunction;
  argument = arg;
  exitCode = 0;
  // Set before the thread exists; set afterwards, it could overwrite the clearing done by a thread
  // that ended quickly.
  running.store(1, std::memory_order_release);
  int rc = pthread_create(&handle, nullptr, &Thread::Entry, this);
  if (rc != 0) {
    lastError = static_cast<uint32_t>(rc);
    running.store(0, std::memory_order_release);
    return false;
  }
  lastError = 0;
  joinable = true;
  return true;
}

void Thread::WaitForExit() {
  if (!joinable) return;
  pthread_join(handle, nullptr);
  joinable = false;
}

void Thread::Sleep(uint32_t milliseconds) {
  timespec request{static_cast<time_t>(milliseconds / 1000),
                   static_cast<long>(milliseconds % 1000) * 1000000L};
  // The remaining time is written back into request, so an interrupted sleep resumes instead of
  // starting over.
  while (nanosleep(&request, &request) != 0 && errno == EINTR) {
  }
}

Mutex::Mutex(const char* lockName) : name(lockName) {}

bool Mutex::Lock() {
  lock.lock();
  return true;
}

void Mutex::Unlock() { lock.unlock(); }
