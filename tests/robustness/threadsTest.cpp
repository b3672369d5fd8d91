// Whole compilations with threads: a large program is generated and written by several workers,
// and compilations running at the same time in one process share the workers and the
// process-wide tables. The tsan preset runs these under ThreadSanitizer.
#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "driver/Main.h"
#include "testing/driverRun.h"
#include "testing/largeProgram.h"
#include "testing/tempDir.h"

namespace velk {
namespace {

struct Outcome {
  int status;
  std::string out, err, assembly;
  bool operator==(const Outcome&) const = default;
};

// Compiles `source` as NAME.velk in the working directory, as the executable does.
Outcome compile(const std::string& name, const std::string& source) {
  const test::DriverRun run = test::runDriver(name, source);
  std::ifstream written(name + ".s", std::ios::binary);
  std::stringstream assembly;
  assembly << written.rdbuf();
  return {run.status, run.out, run.err, assembly.str()};
}

class Threads : public test::InTempDir {};

// Each compilation gives what it gives alone, whichever of them gets the workers: a valid
// program, one with semantic errors (reported after the whole program was checked) and one with
// a syntax error at its very end (read again by the grammar).
TEST_F(Threads, CompilationsAtTheSameTimeGiveWhatEachGivesAlone) {
  const std::string valid = test::manyPieces();
  const std::string sources[] = {
      valid,
      valid.substr(0, valid.rfind("println")) + "println y + true\nend\n",
      valid.substr(0, valid.rfind("end")),
  };
  std::vector<Outcome> alone;
  for (std::size_t k = 0; k < std::size(sources); ++k)
    alone.push_back(compile("alone" + std::to_string(k), sources[k]));
  EXPECT_EQ(alone[0].status, Main::success);
  EXPECT_GT(alone[0].assembly.size(), 1'000'000u);
  EXPECT_EQ(alone[1].status, Main::semanticErrors);
  EXPECT_EQ(alone[2].status, Main::syntaxError);

  constexpr std::size_t copies = 3;
  std::vector<Outcome> together(copies * std::size(sources));
  std::vector<std::thread> threads;
  for (std::size_t k = 0; k < together.size(); ++k)
    threads.emplace_back([&, k] {
      together[k] = compile("together" + std::to_string(k), sources[k % std::size(sources)]);
    });
  for (std::thread& thread : threads)
    thread.join();
  for (std::size_t k = 0; k < together.size(); ++k) {
    SCOPED_TRACE(k);
    EXPECT_TRUE(together[k] == alone[k % std::size(sources)]) << together[k].out.substr(0, 300);
  }
}

// The golden program `path` under tests/programs: its source and its exact standard output.
struct Golden {
  std::string source, out;
};
Golden golden(const std::string& path) {
  const auto read = [](const std::string& file) {
    std::ifstream in(std::string(VELK_GOLDEN_DIR) + "/" + file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  };
  const std::string expected = read(path + ".expected");
  return {read(path + ".velk"), expected.substr(expected.find('\n') + 1)};
}

// Two syntax errors reported at the same moment, in a process whose grammar has not run yet (ctest
// runs each test in a process of its own): one in a parameter list, one in an expression, so the
// two threads build different rules and their token parsers at once, and each report is exactly
// the one its program gives alone.
TEST_F(Threads, TwoSyntaxErrorsAtOnceEachGetTheirOwnMessage) {
  const Golden programs[] = {golden("syntax/program/bad-parameter-list"),
                             golden("syntax/expressions/chained-equalities")};
  std::vector<Outcome> outcomes(std::size(programs));
  std::atomic<std::size_t> ready = 0;
  std::vector<std::thread> threads;
  for (std::size_t k = 0; k < std::size(programs); ++k)
    threads.emplace_back([&, k] {
      // Both threads start their compilation together, so both build the grammar.
      ++ready;
      while (ready < std::size(programs))
        std::this_thread::yield();
      outcomes[k] = compile("syntax" + std::to_string(k), programs[k].source);
    });
  for (std::thread& thread : threads)
    thread.join();
  for (std::size_t k = 0; k < std::size(programs); ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(outcomes[k].status, Main::syntaxError);
    EXPECT_EQ(outcomes[k].out, programs[k].out);
    EXPECT_EQ(outcomes[k].err, "");
  }
}

}  // namespace
}  // namespace velk
