#include "support/parallel.h"

#include <sched.h>
#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <mutex>
#include <vector>

#include "support/Failure.h"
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

  // Makes sure `count` workers exist, as far as threads can be started; how many do. Under a
  // limit on the address space, whose room the workers' large stacks would take from the
  // program's data, the calling thread works alone.
  unsigned start(unsigned count) {
    if (addressSpaceLimited()) return 0;
    while (started_ < count) {
      std::uint64_t now;
      {
        const std::lock_guard<std::mutex> lock(mutex_);
        now = generation_;
      }
      const unsigned index = started_ + 1;
      try {
        bigStack::startDetached([this, index, now] { work(index, now); });
      } catch (const UnexpectedFailure&) {
        break;
      }
      ++started_;
    }
    return std::min(started_, count);
  }

  static bool addressSpaceLimited() {
    for (const int resource : {RLIMIT_AS, RLIMIT_DATA}) {
      rlimit limit{};
      if (getrlimit(resource, &limit) != 0 || limit.rlim_cur != RLIM_INFINITY) return true;
    }
    return false;
  }

  // Worker `index` (from 1), which has seen the runs up to `seen`.
  void work(unsigned index, std::uint64_t seen) {
    for (;;) {
      const std::function<void(unsigned)>* job = nullptr;
      std::vector<std::exception_ptr>* failures = nullptr;
      {
        std::unique_lock<std::mutex> lock(mutex_);
        wake_.wait(lock, [&] { return generation_ != seen; });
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

  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable done_;
  std::uint64_t generation_ = 0;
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
