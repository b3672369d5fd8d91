// Runs a function on a fresh thread with a very large stack and waits for it. The stages recurse
// over the syntax tree, so a program nested a hundred thousand levels deep needs far more stack
// than the main thread has; reserved stack costs nothing until it is touched, unless the address
// space is limited, where the stack is sized by the source and by a fraction of the limit.
#pragma once

#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <optional>
#include <type_traits>
#include <utility>

#if defined(__SANITIZE_ADDRESS__)
#define VELK_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VELK_ADDRESS_SANITIZER 1
#endif
#endif

namespace velk::bigStack {

// The largest stack the compilation thread is given. Sanitized builds use several times more
// stack per call, so they reserve more to reach the same nesting depth.
#ifdef VELK_ADDRESS_SANITIZER
constexpr std::size_t defaultSize = std::size_t{4} << 30;
#else
constexpr std::size_t defaultSize = std::size_t{1} << 30;
#endif

// The stack for compiling a source of `sourceBytes` bytes: room for the deepest program of that
// size (every level of nesting takes at least one byte of source), at most `defaultSize`, and
// under a limit on the address space at most an eighth of it.
std::size_t sizeFor(std::uint64_t sourceBytes);

// The size of the calling thread's stack.
std::size_t currentSize();

// Runs `body` on a new thread with `stackSize` bytes of stack, or less when the address space
// refuses that much, and waits for it to finish. Where no thread can be started at all, `body`
// runs on the calling thread, whose stack stops deep programs sooner.
void runRaw(const std::function<void()>& body, std::size_t stackSize);

// Starts `body` on a new thread with exactly `stackSize` bytes of stack and returns at once; the
// thread ends when `body` returns, which must not throw. Throws UnexpectedFailure when the thread
// cannot be started.
void startDetached(std::function<void()> body, std::size_t stackSize);

// For a descent that unwinds by returning: whether more than a small reserve of the calling
// thread's stack is left.
bool hasHeadroom();

// Before a throw that may unwind a deep descent (one that gives up without a diagnostic): under
// AddressSanitizer, clears the marks of the frames it will unwind, as ensureHeadroom does.
void prepareToUnwind();

// Stops a stage that recurses over the program before it overflows the stack: throws
// UnexpectedFailure ("the program is nested too deeply ...") once less than a small reserve of the
// calling thread's stack is left. Stages call it on every level of their descent; it is cheap.
void ensureHeadroom();

// Runs `f` on a thread with a large stack; returns its result or rethrows its exception.
template <typename F>
auto run(F&& f, std::size_t stackSize = defaultSize) -> std::invoke_result_t<F&> {
  using Result = std::invoke_result_t<F&>;
  std::exception_ptr failure;
  if constexpr (std::is_void_v<Result>) {
    runRaw(
        [&] {
          try {
            f();
          } catch (...) {
            failure = std::current_exception();
          }
        },
        stackSize);
    if (failure) std::rethrow_exception(failure);
  } else {
    std::optional<Result> result;
    runRaw(
        [&] {
          try {
            result.emplace(f());
          } catch (...) {
            failure = std::current_exception();
          }
        },
        stackSize);
    if (failure) std::rethrow_exception(failure);
    return std::move(*result);
  }
}

}  // namespace velk::bigStack
