// A few worker threads for the loader's long passes over the code (scanning every instruction
// of a large code chunk is bound by the latency of one load after another, so splitting it over
// cores is what makes it fast).
#pragma once

#include <atomic>
#include <cstddef>

// Runs work(worker) for worker = 0 .. count-1, on the calling thread and up to count-1 pool
// threads (started on first use, then kept asleep between passes), and returns when all are
// done. Shares that no thread can take (a thread that could not be started, a pass started
// while another runs) are run by the caller, so the work is always done whole.
void LoadWorkers_Run(size_t count, void (*work)(void* context, size_t worker), void* context);

// How many workers a pass should use on this machine (at least 1, at most 8).
size_t LoadWorkers_Count();

// Calls fn(worker) on LoadWorkers_Run's workers.
template <typename Fn>
void LoadWorkers_ForEach(size_t count, Fn& fn) {
  LoadWorkers_Run(
      count, [](void* context, size_t worker) { (*static_cast<Fn*>(context))(worker); }, &fn);
}

// Calls fn(piece) for piece = 0 .. pieces-1 on `count` workers, each taking the next piece as it
// becomes free: a worker that starts late (a busy machine) simply takes fewer pieces, and the
// calling thread never waits for work that another could have done.
template <typename Fn>
void LoadWorkers_ForEachPiece(size_t count, size_t pieces, Fn& fn) {
  std::atomic<size_t> next{0};
  auto run = [&](size_t) {
    for (size_t piece; (piece = next.fetch_add(1, std::memory_order_relaxed)) < pieces;) fn(piece);
  };
  LoadWorkers_ForEach(count < pieces ? count : pieces, run);
}
