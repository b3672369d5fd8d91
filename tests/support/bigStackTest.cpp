#include "support/bigStack.h"

#include <gtest/gtest.h>

#include <pthread.h>

#include <cstddef>
#include <stdexcept>
#include <utility>

#include "support/Failure.h"

namespace velk::bigStack {
namespace {

// Deep enough to overflow an ordinary 8 MiB stack, also without sanitizers.
int depth(int n) {
  volatile char frame[128] = {};
  if (n == 0) return frame[0];
  return depth(n - 1) + 1 + frame[n % 128];
}

TEST(BigStackTest, DeepRecursionRunsAndItsResultComesBack) {
  EXPECT_EQ(run([] { return depth(500000); }), 500000);
}

TEST(BigStackTest, AReservationTheSystemRefusesFallsBackToASmallerStack) {
  // No system maps 64 TiB of stack at once; a thread still starts, with a halved stack, and
  // the body runs there rather than on the calling thread.
  constexpr std::size_t refused = std::size_t{1} << 46;
  const pthread_t caller = pthread_self();
  const auto [onCaller, size] = run(
      [&] {
        return std::pair{pthread_equal(pthread_self(), caller) != 0, currentSize()};
      },
      refused);
  EXPECT_FALSE(onCaller);
  EXPECT_LT(size, refused);
  EXPECT_GE(size, std::size_t{1} << 20);
}

TEST(BigStackTest, ExceptionsPropagateToTheCaller) {
  EXPECT_THROW(run([]() -> int { throw UnexpectedFailure("inner"); }), UnexpectedFailure);
  EXPECT_THROW(run([] { throw std::logic_error("void body"); }), std::logic_error);
}

TEST(BigStackTest, ResultsThatAreNotDefaultConstructibleAreMoved) {
  struct Token {
    explicit Token(int v) : value(v) {}
    int value;
  };
  EXPECT_EQ(run([] { return Token(7); }).value, 7);
}

}  // namespace
}  // namespace velk::bigStack
