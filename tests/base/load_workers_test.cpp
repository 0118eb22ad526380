// The loader's worker pool: every share of a pass runs exactly once, passes follow each other
// without mixing, and a pass started while another runs is still done whole.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "base/load_workers.h"

namespace {

TEST(LoadWorkers, EveryShareRunsOnceInEveryPass) {
  for (size_t count : {size_t{0}, size_t{1}, size_t{2}, size_t{8}, size_t{13}, size_t{100}}) {
    for (int pass = 0; pass < 50; ++pass) {
      std::vector<std::atomic<int>> runs(count);
      auto work = [&](size_t share) { runs[share].fetch_add(1); };
      LoadWorkers_ForEach(count, work);
      for (size_t s = 0; s < count; ++s) ASSERT_EQ(runs[s].load(), 1) << "count " << count << " share " << s;
    }
  }
}

// Passes whose share counts go up and down: a thread still leaving a pass with fewer shares must
// not take a share of it when the next pass, with more, begins (that share would run twice, and
// counted into the next pass it would leave that pass's caller waiting for ever).
TEST(LoadWorkers, ShareCountsThatChangeFromPassToPass) {
  for (int pass = 0; pass < 20000; ++pass) {
    const size_t count = pass % 2 == 0 ? 2 : 8;
    std::atomic<int> runs[8] = {};
    auto work = [&](size_t share) { runs[share].fetch_add(1); };
    LoadWorkers_ForEach(count, work);
    for (size_t s = 0; s < count; ++s) ASSERT_EQ(runs[s].load(), 1) << "pass " << pass << " share " << s;
  }
}

TEST(LoadWorkers, PiecesAreAllTaken) {
  std::vector<std::atomic<int>> runs(1000);
  auto fn = [&](size_t piece) { runs[piece].fetch_add(1); };
  LoadWorkers_ForEachPiece(LoadWorkers_Count(), runs.size(), fn);
  for (size_t p = 0; p < runs.size(); ++p) ASSERT_EQ(runs[p].load(), 1) << p;
}

TEST(LoadWorkers, PassesFromTwoThreadsAreBothDoneWhole) {
  std::atomic<int> total{0};
  auto caller = [&] {
    for (int pass = 0; pass < 200; ++pass) {
      std::atomic<int> here{0};
      auto work = [&](size_t) { here.fetch_add(1); };
      LoadWorkers_ForEach(8, work);
      if (here.load() == 8) total.fetch_add(1);
    }
  };
  std::thread other(caller);
  caller();
  other.join();
  EXPECT_EQ(total.load(), 400);
}

}  // namespace
