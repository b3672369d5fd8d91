#include "support/parallel.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <vector>

#include "support/bigStack.h"

namespace velk::parallel {
namespace {

// Tasks taken from a shared counter are each done exactly once, however many workers take part.
TEST(Parallel, EveryTaskIsDoneOnceOnAnyNumberOfThreads) {
  EXPECT_GE(defaultThreads(), 1u);
  EXPECT_LE(defaultThreads(), 8u);
  for (unsigned threads : {1u, 2u, 8u}) {
    SCOPED_TRACE(threads);
    std::vector<std::atomic<int>> done(5000);
    std::atomic<std::size_t> next{0};
    std::vector<std::atomic<int>> workers(threads);
    onThreads(threads, [&](unsigned worker) {
      ++workers[worker];
      for (std::size_t k; (k = next++) < done.size();)
        ++done[k];
    });
    for (const auto& count : done)
      EXPECT_EQ(count.load(), 1);
    for (const auto& runs : workers)
      EXPECT_LE(runs.load(), 1);
    EXPECT_EQ(workers[0].load(), 1);
  }
}

// The lowest failing worker's exception comes back once all have returned; the pool serves the
// next run as before.
TEST(Parallel, AFailureIsRethrownAfterEveryWorkerHasReturned) {
  std::atomic<int> returned{0};
  try {
    onThreads(4, [&](unsigned worker) {
      ++returned;
      if (worker == 0) throw std::runtime_error("worker 0");
      throw std::logic_error("other");
    });
    ADD_FAILURE() << "no failure";
  } catch (const std::runtime_error& failure) {
    EXPECT_STREQ(failure.what(), "worker 0");
  }
  EXPECT_GE(returned.load(), 1);
  std::atomic<int> again{0};
  onThreads(4, [&](unsigned) { ++again; });
  EXPECT_GE(again.load(), 1);
}

// Every worker has at least the stack of the thread that starts the run, so that a piece of work
// nests as deeply wherever it runs: workers started for a smaller stack are replaced.
TEST(Parallel, EveryWorkerHasTheStackOfTheCallingThread) {
  for (const std::size_t stack : {std::size_t{16} << 20, std::size_t{64} << 20}) {
    SCOPED_TRACE(stack);
    bigStack::run(
        [] {
          const std::size_t calling = bigStack::currentSize();
          std::atomic<unsigned> smaller{0}, ran{0};
          onThreads(4, [&](unsigned) {
            ++ran;
            if (bigStack::currentSize() < calling) ++smaller;
          });
          EXPECT_EQ(smaller.load(), 0u);
          EXPECT_GE(ran.load(), 1u);
        },
        stack);
  }
}

// A run started from inside a run has the calling worker to itself.
TEST(Parallel, ANestedRunUsesTheCallingThreadAlone) {
  std::atomic<int> inner{0};
  onThreads(3, [&](unsigned) {
    onThreads(3, [&](unsigned worker) {
      EXPECT_EQ(worker, 0u);
      ++inner;
    });
  });
  EXPECT_GE(inner.load(), 1);
  EXPECT_LE(inner.load(), 3);
}

}  // namespace
}  // namespace velk::parallel
