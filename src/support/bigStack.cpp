#include "support/bigStack.h"

#include <pthread.h>

#include <cstring>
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

}  // namespace

void runRaw(const std::function<void()>& body, std::size_t stackSize) {
  pthread_attr_t attr;
  if (int error = pthread_attr_init(&attr)) fail("attributes", error);
  if (int error = pthread_attr_setstacksize(&attr, stackSize)) {
    pthread_attr_destroy(&attr);
    fail("stack size", error);
  }
  pthread_t thread;
  // The body never lets an exception escape (run() catches them), so the thread ends normally.
  int error = pthread_create(&thread, &attr, trampoline,
                             const_cast<void*>(static_cast<const void*>(&body)));
  pthread_attr_destroy(&attr);
  if (error) fail("create", error);
  if (int joinError = pthread_join(thread, nullptr)) fail("join", joinError);
}

}  // namespace velk::bigStack
