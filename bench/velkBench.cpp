// Times one compilation stage by stage: reading, parsing, semantic analysis
// (renaming and type checking), generation and writing, each with its wall time and the process's
// peak resident memory after it. Links the compiler's library and calls the stage functions
// directly, so the compiler itself carries no timing code.
//   velk-bench SOURCE.velk OUTPUT.s
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <variant>

#include "driver/Main.h"
#include "driver/writer.h"
#include "parsing/parser.h"
#include "support/arena.h"
#include "support/bigStack.h"
#include "support/files.h"
#include "support/text.h"

namespace {

using Clock = std::chrono::steady_clock;

long peakMegabytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss / 1024;
}

// Prints one stage's line and restarts the clock.
void report(const char* stage, Clock::time_point& start) {
  const Clock::time_point now = Clock::now();
  const double ms = std::chrono::duration<double, std::milli>(now - start).count();
  std::printf("%-18s %9.1f ms   peak %6ld MB\n", stage, ms, peakMegabytes());
  start = Clock::now();
}

int run(const std::string& sourcePath, const std::string& outputPath) {
  const Clock::time_point begin = Clock::now();
  Clock::time_point start = begin;
  // The run's memory by stage, as the compiler holds it: the bytes, the names and the syntax tree
  // in arenas that die once the typed program is made (the tree's blocks given back function by
  // function meanwhile), their blocks taken again by the line stores.
  velk::BlockPool pool;
  velk::Arena typedNodes(&pool);
  std::optional<velk::Arena> bytesArena(&pool);
  const std::string_view bytes = velk::files::InputFile(sourcePath).readAll(*bytesArena);
  const std::int32_t lineCount =
      static_cast<std::int32_t>(std::count(bytes.begin(), bytes.end(), '\n'));
  report("read", start);

  std::optional<velk::Arena> names(&pool);
  std::optional<velk::Arena> syntax(&pool);
  bool readInOrder = false;
  const velk::parser::ParseResult parsed =
      velk::parser::parseBytes(bytes, *syntax, &*names, &readInOrder);
  report("parsing", start);
  if (const std::string* message = std::get_if<std::string>(&parsed)) {
    std::printf("syntax error\n%.400s\n", message->c_str());
    return velk::Main::syntaxError;
  }

  std::ostringstream reports;
  std::u16string decoded;
  const auto typed = velk::Main::analyse(
      std::get<const velk::ast::Program*>(parsed),
      [&] { return std::u16string_view(decoded = velk::text::decodeUtf8(bytes)); }, typedNodes,
      reports, readInOrder ? &*syntax : nullptr);
  syntax.reset();
  names.reset();
  bytesArena.reset();
  report("semantic analysis", start);
  if (const int* status = std::get_if<int>(&typed)) {
    std::printf("rejected with status %d\n%.400s\n", *status, reports.str().c_str());
    return *status;
  }

  const auto lines = velk::Main::backend(*std::get<const velk::microVelk::Program*>(typed), &pool);
  report("generation", start);

  velk::writer::writeFile(lines, outputPath);
  report("writing", start);

  const double total = std::chrono::duration<double>(Clock::now() - begin).count();
  std::printf("%-18s %9.1f ms   %d lines, %.0f lines/s\n", "total", total * 1000, lineCount,
              lineCount / total);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: velk-bench SOURCE.velk OUTPUT.s\n");
    return 2;
  }
  try {
    return velk::bigStack::run([&] { return run(argv[1], argv[2]); });
  } catch (const std::exception& failure) {
    std::fprintf(stderr, "velk-bench: %s\n", failure.what());
    return 1;
  }
}
