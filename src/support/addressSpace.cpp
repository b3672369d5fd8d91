#include "support/addressSpace.h"

#include <malloc.h>
#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <new>

namespace velk::addressSpace {

std::optional<std::uint64_t> limit() {
  static const std::optional<std::uint64_t> bytes = [] {
    std::optional<std::uint64_t> smallest;
    for (const int resource : {RLIMIT_AS, RLIMIT_DATA}) {
      rlimit limit{};
      if (getrlimit(resource, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY)
        smallest = std::min<std::uint64_t>(smallest.value_or(limit.rlim_cur), limit.rlim_cur);
    }
    return smallest;
  }();
  return bytes;
}

namespace {

// When the heap cannot grow by its step, the allocation may still fit without it.
void dropTheStep() {
  static std::atomic<bool> dropped{false};
  if (dropped.exchange(true)) throw std::bad_alloc();
  mallopt(M_TOP_PAD, 0);
}

}  // namespace

void configureHeap() {
  // A run allocates hundreds of megabytes in small pieces; growing the heap a few pages at a time
  // would cost a system call and a page-table update each.
  constexpr std::uint64_t largestStep = std::uint64_t{64} << 20;
  if (const std::optional<std::uint64_t> bytes = limit()) {
    mallopt(M_ARENA_MAX, 1);
    mallopt(M_TOP_PAD,
            static_cast<int>(std::clamp<std::uint64_t>(*bytes / 128, 128 << 10, largestStep)));
  } else {
    mallopt(M_TOP_PAD, static_cast<int>(largestStep));
  }
  std::set_new_handler(dropTheStep);
}

}  // namespace velk::addressSpace
