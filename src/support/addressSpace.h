// The address space the process may map. Without a limit, reserving more than a run uses costs
// nothing, so the compiler's own reservations (thread stacks, the heap's growth step) are as large
// as speed and deep nesting want. Under `ulimit -v` (RLIMIT_AS) or RLIMIT_DATA every reservation
// takes room from the program's data, so each is cut to a small fraction of the limit.
#pragma once

#include <cstdint>
#include <optional>

namespace velk::addressSpace {

// The bytes the process may map: the smaller soft limit of RLIMIT_AS and RLIMIT_DATA, read once;
// nothing when neither is set.
std::optional<std::uint64_t> limit();

// Sets how the C library's heap grows, for the executable, before it starts any thread: in large
// steps without a limit; under one in steps of a small fraction of it, all threads sharing one
// heap (each thread's own would reserve 64 MiB). An allocation that fails is tried once more with
// no step before it counts as out of memory.
void configureHeap();

}  // namespace velk::addressSpace
