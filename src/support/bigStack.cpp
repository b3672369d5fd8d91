#include "support/bigStack.h"

#include <pthread.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "support/Failure.h"

namespace velk::bigStack {

namespace {

void* trampoline(void* body) {
  (*static_cast<const std::function<void()>*>(body))();
  return nullptr;
}

[[noreturn]] void fail(const char* what, int error) {
  throw UnexpectedFailure(std::string("cannot start the compilation thread (") + what +
                          "): " + std::strerror(error));
}

// The lowest address that a descent may reach on the calling thread: the bottom of its stack plus
// a reserve for the frames that follow the last check (library calls, unwinding, sanitizers).
std::uintptr_t headroomLimit() {
  pthread_attr_t attr;
  if (pthread_getattr_np(pthread_self(), &attr) != 0) return 0;
  void* lowest = nullptr;
  std::size_t size = 0;
  const int error = pthread_attr_getstack(&attr, &lowest, &size);
  pthread_attr_destroy(&attr);
  if (error != 0) return 0;
  const std::size_t reserve = std::min<std::size_t>(size / 4, std::size_t{16} << 20);
  return reinterpret_cast<std::uintptr_t>(lowest) + reserve;
}

}  // namespace

void ensureHeadroom() {
  static thread_local const std::uintptr_t limit = headroomLimit();
  if (reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0)) < limit)
    throw UnexpectedFailure("the program is nested too deeply for the compiler's stack");
}

namespace {

// Starts a thread running `entry(arg)` with `stackSize` bytes of stack, or a smaller stack when the
// address space refuses that much: a smaller stack still compiles every program of ordinary depth,
// and deeper ones stop at the headroom check, so the size is halved until the thread starts or the
// stack would become too small to be of use.
pthread_t startThread(void* (*entry)(void*), void* arg, std::size_t stackSize) {
  constexpr std::size_t smallestStack = std::size_t{16} << 20;
  pthread_t thread;
  for (;;) {
    pthread_attr_t attr;
    if (int error = pthread_attr_init(&attr)) fail("attributes", error);
    if (int error = pthread_attr_setstacksize(&attr, stackSize)) {
      pthread_attr_destroy(&attr);
      fail("stack size", error);
    }
    const int error = pthread_create(&thread, &attr, entry, arg);
    pthread_attr_destroy(&attr);
    if (error == 0) return thread;
    if ((error != EAGAIN && error != ENOMEM) || stackSize / 2 < smallestStack)
      fail("create", error);
    stackSize /= 2;
  }
}

void* runOwned(void* body) {
  const std::unique_ptr<std::function<void()>> owned(static_cast<std::function<void()>*>(body));
  (*owned)();
  return nullptr;
}

}  // namespace

void runRaw(const std::function<void()>& body, std::size_t stackSize) {
  // The body never lets an exception escape (run() catches them), so the thread ends normally.
  const pthread_t thread =
      startThread(trampoline, const_cast<void*>(static_cast<const void*>(&body)), stackSize);
  if (int joinError = pthread_join(thread, nullptr)) fail("join", joinError);
}

void startDetached(std::function<void()> body, std::size_t stackSize) {
  auto owned = std::make_unique<std::function<void()>>(std::move(body));
  const pthread_t thread = startThread(runOwned, owned.get(), stackSize);
  owned.release();
  pthread_detach(thread);
}

}  // namespace velk::bigStack
