#include "base/load_workers.h"

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>

#include "base/thread.h"

namespace {

constexpr size_t kMaxWorkers = 8;

// The worker threads are started on the first parallel pass and then sleep between passes
// (starting seven threads costs about a quarter of a millisecond, and a load runs several
// passes). The pool lives until the process ends: a sleeping thread cannot be joined at exit.
//
// A pass is a number of shares. The caller and the threads take shares one at a time from
// `claim`, which holds the pass number in its high half, the pass's share count and the next
// share in its low one, so a thread that wakes late cannot take a share of a pass that is over
// (the count it checks the share against is the one of the same pass: with the count kept apart,
// a thread that had read the full claim of the pass before could read the larger count of the
// next one and take a share of the old pass, running it twice and counting it into the next),
// and the caller waits only for shares that were taken, never for a thread that has not woken
// up yet.
struct Pool {
  std::mutex lock;
  std::condition_variable wake, done;
  std::atomic<uint64_t> claim{0};
  std::atomic<void (*)(void*, size_t)> work{nullptr};
  std::atomic<void*> context{nullptr};
  std::atomic<size_t> finished{0};  // shares of the current pass done
  size_t threads = 0;
  std::mutex busy;  // one pass at a time
  Thread slots[kMaxWorkers - 1];
};

// claim: pass number (32 bits) | share count (16 bits) | next share (16 bits).
constexpr unsigned kShareBits = 16;
constexpr unsigned kPassShift = 2 * kShareBits;
constexpr uint64_t kShareMask = (uint64_t{1} << kShareBits) - 1;

// Takes and runs shares of the pass `pass` until none is left.
void TakeShares(Pool& pool, uint64_t pass) {
  for (;;) {
    uint64_t c = pool.claim.load(std::memory_order_acquire);
    if (c >> kPassShift != pass) return;
    const size_t count = static_cast<size_t>((c >> kShareBits) & kShareMask);
    const size_t share = static_cast<size_t>(c & kShareMask);
    if (share >= count) return;
    void (*work)(void*, size_t) = pool.work.load(std::memory_order_relaxed);
    void* context = pool.context.load(std::memory_order_relaxed);
    // The exchange fails when another took the share or the pass changed, so what was read
    // above belongs to this share's pass when it succeeds.
    if (!pool.claim.compare_exchange_weak(c, c + 1, std::memory_order_acq_rel)) continue;
    work(context, share);
    if (pool.finished.fetch_add(1, std::memory_order_acq_rel) + 1 == count) {
      std::lock_guard<std::mutex> hold(pool.lock);
      pool.done.notify_all();
    }
  }
}

int32_t RunWorker(Thread* thread) {
  Pool& pool = *static_cast<Pool*>(thread->GetArgument());
  uint64_t seen = 0;
  for (;;) {
    auto next = [&] { return pool.claim.load(std::memory_order_acquire) >> kPassShift != seen; };
    {
      std::unique_lock<std::mutex> hold(pool.lock);
      pool.wake.wait(hold, next);
    }
    seen = pool.claim.load(std::memory_order_acquire) >> kPassShift;
    TakeShares(pool, seen);
  }
}

Pool* StartedPool() {
  static Pool* pool = [] {
    auto* p = new Pool();
    for (size_t i = 0; i + 1 < kMaxWorkers; ++i) {
      if (!p->slots[p->threads].Start(RunWorker, p)) break;
      ++p->threads;
    }
    return p;
  }();
  return pool;
}

}  // namespace

void LoadWorkers_Run(size_t count, void (*work)(void* context, size_t worker), void* context) {
  if (count == 0) return;
  Pool* pool = count > 1 && count <= kShareMask ? StartedPool() : nullptr;
  // A single share, a pass started while another runs, or no thread to help: done here whole
  // (the result of a pass never depends on which thread did which share).
  std::unique_lock<std::mutex> busy;
  if (pool != nullptr) busy = std::unique_lock<std::mutex>(pool->busy, std::try_to_lock);
  if (pool == nullptr || !busy.owns_lock() || pool->threads == 0) {
    for (size_t w = 0; w < count; ++w) work(context, w);
    return;
  }
  const uint64_t pass = ((pool->claim.load(std::memory_order_relaxed) >> kPassShift) + 1) & 0xffffffffu;
  pool->work.store(work, std::memory_order_relaxed);
  pool->context.store(context, std::memory_order_relaxed);
  pool->finished.store(0, std::memory_order_relaxed);
  {
    // Under the lock, so that a thread about to sleep cannot miss the new pass.
    std::lock_guard<std::mutex> hold(pool->lock);
    pool->claim.store(pass << kPassShift | static_cast<uint64_t>(count) << kShareBits, std::memory_order_release);
  }
  pool->wake.notify_all();
  TakeShares(*pool, pass);
  std::unique_lock<std::mutex> hold(pool->lock);
  pool->done.wait(hold, [&] { return pool->finished.load(std::memory_order_acquire) == count; });
}

size_t LoadWorkers_Count() {
  long n = sysconf(_SC_NPROCESSORS_ONLN);
  if (n < 1) return 1;
  return static_cast<size_t>(n) > kMaxWorkers ? kMaxWorkers : static_cast<size_t>(n);
}
