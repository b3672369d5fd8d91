// Runs a function on a fresh thread with a very large stack and waits for it. The stages recurse
// over the syntax tree, so a program nested a hundred thousand levels deep needs far more stack
// than the main thread has; reserved stack costs nothing until it is touched.
#pragma once

#include <cstddef>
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

// The stack reserved for the compilation thread. Sanitized builds use several times more stack
// per call, so they reserve more to reach the same nesting depth.
#ifdef VELK_ADDRESS_SANITIZER
constexpr std::size_t defaultSize = std::size_t{4} << 30;
#else
constexpr std::size_t defaultSize = std::size_t{1} << 30;
#endif

// Runs `body` on a new thread with `stackSize` bytes of stack and waits for it to finish.
// Throws UnexpectedFailure when the thread cannot be started.
void runRaw(const std::function<void()>& body, std::size_t stackSize);

// Starts `body` on a new thread with `stackSize` bytes of stack (or less, when the address space
// is short) and returns at once; the thread ends when `body` returns, which must not throw.
// Throws UnexpectedFailure when the thread cannot be started.
void startDetached(std::function<void()> body, std::size_t stackSize = defaultSize);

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
