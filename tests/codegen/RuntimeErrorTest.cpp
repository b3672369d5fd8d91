// The runtime error handlers as a program meets them. Each handler's message and status, reached
// from a source program, is a golden program under tests/programs/run/; the numbering of their
// messages among the program's own texts is pinned by the goldens under tests/programs/codegen/.
// What a golden cannot show is a program running out of memory, which needs a limit on it.
#include <gtest/gtest.h>

#include "testing/runProgram.h"

namespace velk {
namespace {

// Array literals and pairs both allocate through the checked allocation: whichever runs out
// first ends the program with the message, after everything printed before it.
TEST(RuntimeError, AProgramThatAllocatesWithoutEndStopsWithTheOutOfMemoryMessage) {
  const char* const sources[] = {
      "begin println \"start\"; while true do int[] a = [1, 2, 3, 4, 5, 6, 7, 8] done end",
      "begin println \"start\"; while true do pair(int, int) p = newpair(1, 2) done end",
  };
  for (const char* source : sources) {
    SCOPED_TRACE(source);
    const test::RunResult result = test::compileAndRun(source, "", "ulimit -v 100000; ");
    EXPECT_EQ(result.status, 255);
    EXPECT_EQ(result.output, "start\nfatal error: out of memory");
  }
}

}  // namespace
}  // namespace velk
