// Times one compilation stage by stage: reading, the front end (parsing, renaming and type
// checking, which take the program a function at a time), generation and writing, each with its
// wall time, the process's peak resident memory after it, and the kernel's time and the page
// faults it took. Links the compiler's library and calls the stage functions directly, so the
// compiler itself carries no timing code.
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
#include "support/arena.h"
#include "support/bigStack.h"
#include "support/files.h"

namespace {

using Clock = std::chrono::steady_clock;

rusage usageNow() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage;
}

double milliseconds(const timeval& t) {
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_usec) / 1e3;
}

// Prints one stage's line (its wall time, the peak so far, and the kernel's time and the page
// faults of every thread meanwhile) and restarts the clock.
void report(const char* stage, Clock::time_point& start, rusage& before) {
  const Clock::time_point now = Clock::now();
  const rusage usage = usageNow();
  const double ms = std::chrono::duration<double, std::milli>(now - start).count();
  std::printf("%-18s %9.1f ms   peak %6ld MB   system %6.1f ms   faults %7ld\n", stage, ms,
              usage.ru_maxrss / 1024, milliseconds(usage.ru_stime) - milliseconds(before.ru_stime),
              usage.ru_minflt - before.ru_minflt);
  before = usage;
  start = Clock::now();
}

int run(const std::string& sourcePath, const std::string& outputPath) {
  const Clock::time_point begin = Clock::now();
  Clock::time_point start = begin;
  rusage before = usageNow();
  // The run's memory by stage, as the compiler holds it: the bytes in an arena that dies once the
  // typed program is made, its blocks taken again by the line stores.
  velk::BlockPool pool;
  velk::Arena typedNodes(&pool);
  std::optional<velk::Arena> bytesArena(&pool);
  const std::string_view bytes = velk::files::InputFile(sourcePath).readAll(*bytesArena);
  const std::int32_t lineCount =
      static_cast<std::int32_t>(std::count(bytes.begin(), bytes.end(), '\n'));
  report("read", start, before);

  // Parsing and analysis go together, function by function, as the compiler runs them.
  std::ostringstream reports;
  const auto typed = velk::Main::frontendOfBytes(bytes, typedNodes, reports);
  bytesArena.reset();
  report("front end", start, before);
  if (const int* status = std::get_if<int>(&typed)) {
    std::printf("rejected with status %d\n%.400s\n", *status, reports.str().c_str());
    return *status;
  }

  const auto lines = velk::Main::backend(*std::get<const velk::microVelk::Program*>(typed), &pool);
  report("generation", start, before);

  velk::writer::writeFile(lines, outputPath);
  report("writing", start, before);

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
