// Deeply nested programs through the whole compiler. Nesting is bounded twice: every stage that
// recurses stops when its thread's stack runs low (so where that happens depends on the build and
// the stack), and the writing of a program whose statement comments would exceed 2 GiB stops,
// because every statement's comment repeats the statements inside it (`if` and `while` nested about
// 11,000 deep). Either way the outcome is a compiled program or one diagnostic with status 1, never
// a crash.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "driver/Main.h"
#include "support/Failure.h"
#include "support/bigStack.h"
#include "testing/driverRun.h"
#include "testing/runProgram.h"
#include "testing/tempDir.h"

namespace velk {
namespace {

std::string repeat(const std::string& text, std::size_t times) {
  std::string out;
  out.reserve(text.size() * times);
  for (std::size_t i = 0; i < times; ++i)
    out += text;
  return out;
}

// What the process writes on its standard error while `body` runs. It goes through `stderr.txt`
// of the working directory, which a sanitizer's report that ends the process leaves behind.
std::string standardErrorOf(const std::function<void()>& body) {
  std::fflush(stderr);
  const int saved = ::dup(STDERR_FILENO);
  {
    std::FILE* captured = std::fopen("stderr.txt", "w");
    ::dup2(::fileno(captured), STDERR_FILENO);
    std::fclose(captured);
  }
  body();
  std::fflush(stderr);
  ::dup2(saved, STDERR_FILENO);
  ::close(saved);
  std::ifstream captured("stderr.txt");
  std::stringstream text;
  text << captured.rdbuf();
  return text.str();
}

using Outcome = test::DriverRun;

class DepthTest : public test::InTempDir {
 protected:
  static Outcome compile(const std::string& source) {
    std::filesystem::remove("deep.s");
    return test::runDriver("deep", source);
  }

  static void expectCompiled(const Outcome& o) {
    EXPECT_EQ(o.status, 0) << o.out.substr(0, 500) << o.err;
    EXPECT_EQ(o.out, "");
    EXPECT_EQ(o.err, "");
    EXPECT_TRUE(o.written);
  }

  static void expectStopped(const Outcome& o, const std::string& reason) {
    EXPECT_EQ(o.status, 1) << o.out.substr(0, 500);
    EXPECT_EQ(o.out, "");
    EXPECT_EQ(o.err, "velk-compiler: deep.velk: " + reason + "\n");
    EXPECT_FALSE(o.written);
  }

  // The parser and the later stages name their own stack.
  static void expectTooDeep(const Outcome& o) {
    const std::string parser = "the program is nested too deeply for the parser's stack";
    const std::string compiler = "the program is nested too deeply for the compiler's stack";
    const std::string prefix = "velk-compiler: deep.velk: ";
    EXPECT_TRUE(o.err == prefix + parser + "\n" || o.err == prefix + compiler + "\n") << o.err;
    expectStopped(o, o.err.substr(prefix.size(), o.err.size() - prefix.size() - 1));
  }
};

// The reason ends with the size the comments would take.
const std::string tooLarge =
    "velk-compiler: deep.velk: the assembly would exceed 2 GiB: the comment of each statement "
    "repeats the statements nested in it, and together they take ";

// A program nested `depth` levels deep in one construct.
struct Shape {
  const char* name;
  std::function<std::string(std::size_t)> program;
};

const Shape shapes[] = {
    {"parentheses",
     [](std::size_t n) {
       return "begin int x = " + repeat("(", n) + "1" + repeat(")", n) + "; println x end\n";
     }},
    {"unary minus", [](std::size_t n) { return "begin int x = " + repeat("- ", n) + "1 end\n"; }},
    {"chr and ord",
     [](std::size_t n) { return "begin char x = " + repeat("chr ord ", n) + "'a' end\n"; }},
    {"array indices",
     [](std::size_t n) {
       return "begin int[] a = [0]; int x = " + repeat("a[", n) + "0" + repeat("]", n) + " end\n";
     }},
    {"additions", [](std::size_t n) { return "begin int x = 0" + repeat(" + 0", n) + " end\n"; }},
    {"conjunctions",
     [](std::size_t n) { return "begin bool x = true" + repeat(" && true", n) + " end\n"; }},
    {"pair elements",
     [](std::size_t n) {
       return "begin pair(pair, int) p = null; pair(pair, int) q = " + repeat("fst ", n) +
              "p end\n";
     }},
    // The right operand nests, not the chain: each level keeps a value on the stack.
    {"parenthesised subtractions",
     [](std::size_t n) {
       return "begin int x = " + repeat("1 - (", n) + "1" + repeat(")", n) + "; println x end\n";
     }},
    {"blocks",
     [](std::size_t n) {
       return "begin " + repeat("begin ", n) + "skip" + repeat(" end", n) + " end\n";
     }},
    // A pair with element types stands inside a pair type as an array's element type.
    {"written types",
     [](std::size_t n) {
       const std::string type = repeat("pair(int, ", n) + "int" + repeat(")[]", n - 1) + ")";
       return "begin " + type + " p = null; " + type + " q = p end\n";
     }},
};

std::string nestedIfs(std::size_t n) {
  return "begin " + repeat("if true then ", n) + "println 1" + repeat(" else skip fi", n) +
         " end\n";
}

std::string nestedWhiles(std::size_t n) {
  return "begin " + repeat("while false do ", n) + "skip" + repeat(" done", n) + " end\n";
}

TEST_F(DepthTest, TenThousandLevelsOfEveryConstructCompile) {
  for (const Shape& shape : shapes) {
    SCOPED_TRACE(shape.name);
    expectCompiled(compile(shape.program(10'000)));
  }
}

TEST_F(DepthTest, AHundredThousandLevelsCompileOrStopAtTheStackBound) {
  for (const Shape& shape : shapes) {
    SCOPED_TRACE(shape.name);
    const Outcome o = compile(shape.program(100'000));
    if (o.status == 0) {
      expectCompiled(o);
    } else {
      expectTooDeep(o);
    }
  }
}

// Beyond the bound, shown on a small stack: whichever stage runs out of it first stops the run
// before anything is written.
TEST_F(DepthTest, NestingBeyondTheStackStopsEveryStageWithADiagnostic) {
  for (const Shape& shape : shapes) {
    SCOPED_TRACE(shape.name);
    std::ofstream("deep.velk", std::ios::binary) << shape.program(100'000);
    std::ostringstream reports;
    const auto source = std::filesystem::absolute("deep.velk");
    try {
      bigStack::run([&] { return Main::compile(source, "deep.s", reports); }, 16 << 20);
      ADD_FAILURE() << "compiled on a small stack";
    } catch (const UnexpectedFailure& failure) {
      EXPECT_EQ(std::string(failure.what()).rfind("the program is nested too deeply for the ", 0),
                0u)
          << failure.what();
    }
    EXPECT_EQ(reports.str(), "");
    EXPECT_FALSE(std::filesystem::exists("deep.s"));
  }
}

// Chains too deep for the stages after the parser stop with the diagnostic alone, also when the
// stack they exhausted is far larger than the 64 MB within which AddressSanitizer cleans up after
// an exception on its own (in the sanitizer build, a report or a warning on standard error).
TEST_F(DepthTest, TheDeepestChainsStopWithTheDiagnosticAlone) {
  const std::string sources[] = {
      "begin int x = " + repeat("- ", 1'000'000) + "1 end\n",
      "begin int x = 0" + repeat(" + 0", 10'000'000) + " end\n",
  };
  for (const std::string& source : sources) {
    SCOPED_TRACE(source.substr(0, 20));
    std::ofstream("deep.velk", std::ios::binary) << source;
    std::ostringstream reports;
    const auto path = std::filesystem::absolute("deep.velk");
    std::string failure;
    const std::string err = standardErrorOf([&] {
      try {
        bigStack::run([&] { return Main::compile(path, "deep.s", reports); }, 256 << 20);
      } catch (const UnexpectedFailure& stopped) {
        failure = stopped.what();
      }
    });
    EXPECT_EQ(failure, "the program is nested too deeply for the compiler's stack");
    EXPECT_EQ(err, "");
    EXPECT_EQ(reports.str(), "");
    EXPECT_FALSE(std::filesystem::exists("deep.s"));
  }
}

// Both sides of the bound, to the byte, are shown by the code generator's own tests; here the
// whole run of the deepest statements stops before the file is complete, and leaves none.
TEST_F(DepthTest, IfAndWhileCompileUntilTheirCommentsWouldExceedTheBound) {
  expectCompiled(compile(nestedIfs(1001)));
  expectCompiled(compile(nestedWhiles(1001)));
  // 20,000 levels are already well beyond the bound, and quicker under the sanitizers.
  const std::string deepest[] = {
      nestedIfs(100'000),
      nestedWhiles(20'000),
      // Blocks add no statement of their own to the nesting.
      "begin " + repeat("if true then begin while false do ", 10'000) + "skip" +
          repeat(" done end else skip fi", 10'000) + " end\n",
  };
  for (const std::string& source : deepest) {
    const Outcome o = compile(source);
    EXPECT_EQ(o.status, 1) << o.out.substr(0, 500);
    EXPECT_EQ(o.out, "");
    EXPECT_EQ(o.err.rfind(tooLarge, 0), 0u) << o.err;
    EXPECT_EQ(o.err.substr(o.err.size() - 7), " bytes\n") << o.err;
    EXPECT_FALSE(o.written);
  }
}

// The deepest programs also run: the assembly of nested expressions is sound.
TEST_F(DepthTest, DeepExpressionsAssembleAndRun) {
  const Outcome o = compile("begin int[] a = [7]; int x = " + repeat("(", 10'000) +
                            repeat("a[", 5000) + "0" + repeat(" * 0]", 5000) + repeat(")", 10'000) +
                            "; println " + repeat("- ", 1001) + "x end\n");
  ASSERT_EQ(o.status, 0) << o.out.substr(0, 500) << o.err;
  const test::RunResult run = test::linkAndRun("deep.s");
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.output, "-7\n");
}

}  // namespace
}  // namespace velk
