// Running one piece of work on several threads at once. The stages that split their work (code
// generation by function, writing by stretch of output) hand `onThreads` a body that takes tasks
// from a shared counter until none is left, so the result never depends on how many threads
// took part, or on which thread did what: one thread alone does it all in order.
#pragma once

#include <functional>

namespace velk::parallel {

// The number of threads the stages use unless told otherwise: the processors this process may
// run on, at most 8.
unsigned defaultThreads();

// Runs `body(worker)` for every worker from 0 to `threads` - 1 at the same time and returns once
// all have returned; the calling thread is worker 0. The other workers are long-lived threads
// with stacks as large as the calling thread's, started when first needed; workers started for a
// smaller stack are replaced by new ones. Fewer workers take part when threads cannot be started,
// when their stacks would take more than a quarter of a limited address space, when the calling
// thread's stack is unknown, or when the workers are busy already (a nested or concurrent call),
// down to the calling thread alone. The exception of the lowest worker that threw is rethrown
// once all have returned.
void onThreads(unsigned threads, const std::function<void(unsigned worker)>& body);

}  // namespace velk::parallel
