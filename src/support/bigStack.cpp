#include "support/bigStack.h"

#include <pthread.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <string>

#include "support/Failure.h"
#include "support/addressSpace.h"

#ifdef VELK_ADDRESS_SANITIZER
#include <fcntl.h>
#include <sanitizer/asan_interface.h>
#include <sanitizer/common_interface_defs.h>
#include <unistd.h>
#endif

namespace velk::bigStack {

namespace {

// The most stack that one more byte of source can take: one more level of nesting in the stage
// with the largest frames (the grammar, on an opening parenthesis, takes about 3.5 KiB in the
// release build). The sanitizers' frames are several times larger.
#ifdef VELK_ADDRESS_SANITIZER
constexpr std::uint64_t stackPerSourceByte = std::uint64_t{16} << 10;
#else
constexpr std::uint64_t stackPerSourceByte = std::uint64_t{4} << 10;
#endif

// The stack of a small program, as much as a main thread usually has.
constexpr std::size_t ordinaryStack = std::size_t{8} << 20;

// The least stack worth starting a thread with.
constexpr std::size_t smallestStack = std::size_t{1} << 20;

struct Bounds {
  std::uintptr_t lowest = 0;
  std::size_t size = 0;
};

Bounds currentBounds() {
  pthread_attr_t attr;
  if (pthread_getattr_np(pthread_self(), &attr) != 0) return {};
  void* lowest = nullptr;
  std::size_t size = 0;
  const int error = pthread_attr_getstack(&attr, &lowest, &size);
  pthread_attr_destroy(&attr);
  if (error != 0) return {};
  return {reinterpret_cast<std::uintptr_t>(lowest), size};
}

// The lowest address that a descent may reach on the calling thread: the bottom of its stack plus
// a reserve for the frames that follow the last check (library calls, unwinding, sanitizers): a
// quarter of the stack, at least what throwing takes (the unwinder's frames, some kilobytes), so
// that a tiny stack stops a descent with a failure rather than overflowing as it unwinds.
std::uintptr_t headroomLimit() {
  const Bounds stack = currentBounds();
  if (stack.size == 0) return 0;
  constexpr std::size_t leastReserve = std::size_t{16} << 10;
  return stack.lowest +
         std::clamp<std::size_t>(stack.size / 4, leastReserve, std::size_t{16} << 20);
}

std::uintptr_t frameAddress() {
  return reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0));
}

}  // namespace

std::size_t sizeFor(std::uint64_t sourceBytes) {
  // The headroom check keeps a quarter of the stack in reserve.
  std::uint64_t size = sourceBytes < defaultSize / stackPerSourceByte
                           ? sourceBytes * stackPerSourceByte / 3 * 4
                           : std::uint64_t{defaultSize};
  size = std::clamp<std::uint64_t>(size, ordinaryStack, defaultSize);
  if (const std::optional<std::uint64_t> limit = addressSpace::limit())
    size = std::min(size, std::max<std::uint64_t>(*limit / 8, smallestStack));
  constexpr std::uint64_t page = 64 << 10;
  return static_cast<std::size_t>((size + page - 1) / page * page);
}

std::size_t currentSize() {
  return currentBounds().size;
}

bool hasHeadroom() {
  static thread_local const std::uintptr_t limit = headroomLimit();
  return frameAddress() >= limit;
}

namespace {

#ifdef VELK_ADDRESS_SANITIZER
// AddressSanitizer marks the edges of every frame, and a throw clears the marks of the frames it
// unwinds, but only when they lie within 64 MB of the top of the stack: beyond that it warns (once
// per process) and leaves them, and then reports the next use of their memory as an overflow. A
// descent stopped by the headroom check is often deeper, so its frames are cleared here, as the
// sanitizer would, and the warning about a cleanup that is done anyway is sent nowhere (its
// reports go back to standard error afterwards).
void clearFramesToUnwind() {
  const Bounds stack = currentBounds();
  constexpr std::uintptr_t page = 4096;
  const std::uintptr_t from = (frameAddress() - page) & ~(page - 1);
  const std::uintptr_t top = stack.lowest + stack.size;
  if (stack.size == 0 || from >= top) return;
  __asan_unpoison_memory_region(reinterpret_cast<void*>(from), top - from);
  const int nowhere = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  if (nowhere < 0) return;
  __sanitizer_set_report_fd(reinterpret_cast<void*>(static_cast<std::intptr_t>(nowhere)));
  __asan_handle_no_return();
  __sanitizer_set_report_fd(reinterpret_cast<void*>(static_cast<std::intptr_t>(STDERR_FILENO)));
  ::close(nowhere);
}
#endif

[[noreturn, gnu::noinline]] void stopTooDeep() {
  throw UnexpectedFailure("the program is nested too deeply for the compiler's stack");
}

}  // namespace

void prepareToUnwind() {
#ifdef VELK_ADDRESS_SANITIZER
  clearFramesToUnwind();
#endif
}

void ensureHeadroom() {
  static thread_local const std::uintptr_t limit = headroomLimit();
  if (frameAddress() < limit) {
    // Before the call: the sanitizer's cleanup runs before every call that does not return.
    prepareToUnwind();
    stopTooDeep();
  }
}

namespace {

[[noreturn]] void fail(const char* what, int error) {
  throw UnexpectedFailure(std::string("cannot start the compilation thread (") + what +
                          "): " + std::strerror(error));
}

// Starts a thread running `entry(arg)` with `stackSize` bytes of stack. Where the address space
// refuses that much and `shrink` allows, the size is halved until the thread starts or the stack
// would become too small to be of use: a smaller stack still compiles every program of ordinary
// depth, and deeper ones stop at the headroom check. The thread, or the error that prevented it.
std::optional<pthread_t> startThread(void* (*entry)(void*), void* arg, std::size_t stackSize,
                                     bool shrink, int& error) {
  for (;;) {
    pthread_attr_t attr;
    if ((error = pthread_attr_init(&attr)) != 0) fail("attributes", error);
    if ((error = pthread_attr_setstacksize(&attr, stackSize)) != 0) {
      pthread_attr_destroy(&attr);
      fail("stack size", error);
    }
    pthread_t thread;
    error = pthread_create(&thread, &attr, entry, arg);
    pthread_attr_destroy(&attr);
    if (error == 0) return thread;
    if ((error != EAGAIN && error != ENOMEM) || !shrink || stackSize / 2 < smallestStack)
      return std::nullopt;
    stackSize /= 2;
  }
}

void* trampoline(void* body) {
  (*static_cast<const std::function<void()>*>(body))();
  return nullptr;
}

void* runOwned(void* body) {
  const std::unique_ptr<std::function<void()>> owned(static_cast<std::function<void()>*>(body));
  (*owned)();
  return nullptr;
}

}  // namespace

void runRaw(const std::function<void()>& body, std::size_t stackSize) {
  // The body never lets an exception escape (run() catches them), so the thread ends normally.
  int error = 0;
  const std::optional<pthread_t> thread = startThread(
      trampoline, const_cast<void*>(static_cast<const void*>(&body)), stackSize, true, error);
  if (!thread) {
    if (error != EAGAIN && error != ENOMEM) fail("create", error);
    body();
    return;
  }
  if (int joinError = pthread_join(*thread, nullptr)) fail("join", joinError);
}

void startDetached(std::function<void()> body, std::size_t stackSize) {
  auto owned = std::make_unique<std::function<void()>>(std::move(body));
  int error = 0;
  const std::optional<pthread_t> thread =
      startThread(runOwned, owned.get(), stackSize, false, error);
  if (!thread) fail("create", error);
  owned.release();
  pthread_detach(*thread);
}

}  // namespace velk::bigStack
