#include "support/parallel.h"

#include <sched.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <mutex>
#include <new>
#include <optional>
#include <vector>

#include "support/Failure.h"
#include "support/addressSpace.h"
#include "support/bigStack.h"

namespace velk::parallel {

namespace {

// The long-lived worker threads. A run publishes its body under the lock and counts the workers
// that still have to finish; each worker waits for the next run, takes part when its number is
// within the run's, and reports back.
class Pool {
 public:
  // Made once and never destroyed: its threads wait on it until the process ends.
  static Pool& instance() {
    static Pool* const pool = new Pool;
    return *pool;
  }

  void run(unsigned threads, const std::function<void(unsigned)>& body) {
    if (threads <= 1 || busy_.exchange(true)) {
      body(0);
      return;
    }
    struct Release {
      std::atomic<bool>& busy;
      ~Release() { busy.store(false); }
    } release{busy_};
    const unsigned helpers = start(threads - 1);
    std::vector<std::exception_ptr> failures(helpers + 1);
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      job_ = &body;
      failures_ = &failures;
      wanted_ = helpers;
      pending_ = helpers;
      ++generation_;
    }
    wake_.notify_all();
    try {
      body(0);
    } catch (...) {
      failures[0] = std::current_exception();
    }
    {
      std::unique_lock<std::mutex> lock(mutex_);
      done_.wait(lock, [&] { return pending_ == 0; });
      job_ = nullptr;
      failures_ = nullptr;
    }
    for (const std::exception_ptr& failure : failures)
      if (failure) std::rethrow_exception(failure);
  }

 private:
  Pool() = default;

  // Makes sure `count` workers exist, as far as threads can be started and the address space
  // allows; how many do. A worker's stack is at least as large as the calling thread's, so that a
  // piece of work nests as deeply wherever it runs: workers started for a smaller stack are
  // replaced (only a process that compiles several programs, like the tests, meets them). Under a
  // limit on the address space the stacks of the threads taking part may take a quarter of it, so
  // that most of it stays for the program's data.
  unsigned start(unsigned count) {
    const std::size_t stack = bigStack::currentSize();
    if (stack == 0) return 0;
    if (stack > workerStack_) {
      {
        const std::lock_guard<std::mutex> lock(mutex_);
        ++era_;
      }
      wake_.notify_all();
      started_ = 0;
      workerStack_ = stack;
    }
    if (const std::optional<std::uint64_t> limit = addressSpace::limit()) {
      const std::uint64_t fit = *limit / 4 / workerStack_;  // the calling thread included
      count = static_cast<unsigned>(std::min<std::uint64_t>(count, fit > 0 ? fit - 1 : 0));
    }
    while (started_ < count) {
      std::uint64_t now, era;
      {
        const std::lock_guard<std::mutex> lock(mutex_);
        now = generation_;
        era = era_;
      }
      const unsigned index = started_ + 1;
      try {
        bigStack::startDetached([this, index, now, era] { work(index, now, era); }, workerStack_);
      } catch (const UnexpectedFailure&) {
        break;
      } catch (const std::bad_alloc&) {
        break;
      }
      ++started_;
    }
    return std::min(started_, count);
  }

  // Worker `index` (from 1) of the workers started in `era`, which has seen the runs up to
  // `seen`; it ends when its workers are replaced.
  void work(unsigned index, std::uint64_t seen, std::uint64_t era) {
    for (;;) {
      const std::function<void(unsigned)>* job = nullptr;
      std::vector<std::exception_ptr>* failures = nullptr;
      {
        std::unique_lock<std::mutex> lock(mutex_);
        wake_.wait(lock, [&] { return generation_ != seen || era_ != era; });
        if (era_ != era) return;
        seen = generation_;
        if (index > wanted_) continue;
        job = job_;
        failures = failures_;
      }
      try {
        (*job)(index);
      } catch (...) {
        (*failures)[index] = std::current_exception();
      }
      const std::lock_guard<std::mutex> lock(mutex_);
      if (--pending_ == 0) done_.notify_one();
    }
  }

  std::atomic<bool> busy_{false};  // a run is in progress
  unsigned started_ = 0;
  std::size_t workerStack_ = 0;  // the stack of every worker

  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable done_;
  std::uint64_t generation_ = 0;
  std::uint64_t era_ = 0;  // counts the replacements of the workers
  const std::function<void(unsigned)>* job_ = nullptr;
  std::vector<std::exception_ptr>* failures_ = nullptr;
  unsigned wanted_ = 0;
  unsigned pending_ = 0;
};

}  // namespace

unsigned defaultThreads() {
  cpu_set_t cpus;
  CPU_ZERO(&cpus);
  int count = 1;
  if (sched_getaffinity(0, sizeof cpus, &cpus) == 0) count = CPU_COUNT(&cpus);
  return static_cast<unsigned>(std::clamp(count, 1, 8));
}

void onThreads(unsigned threads, const std::function<void(unsigned worker)>& body) {
  Pool::instance().run(threads, body);
}

}  // namespace velk::parallel
