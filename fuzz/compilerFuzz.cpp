// Fuzz target over the whole compiler: any bytes as a source file. Every input must end in one
// of the user-facing outcomes (compiled, one syntax error, semantic errors) with a report that
// matches its status; a crash, a sanitizer report, an escaping exception or a slow input is a
// fault.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string_view>

#include "inProcess.h"

namespace {

[[noreturn]] void fault(const char* what, const velk::fuzz::Outcome& outcome) {
  std::fprintf(stderr, "fault: %s (status %d)\n%s\n", what, outcome.status,
               outcome.reports.c_str());
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  velk::fuzz::Outcome outcome;
  try {
    outcome = velk::fuzz::compileInMemory(bytes);
  } catch (const std::exception& failure) {
    std::fprintf(stderr, "fault: exception escaped the compiler: %s\n", failure.what());
    std::abort();
  }
  switch (outcome.status) {
    case velk::Main::success:
      if (!outcome.reports.empty()) fault("reports printed for a compiled program", outcome);
      break;
    case velk::Main::syntaxError:
    case velk::Main::semanticErrors:
    case velk::Main::semanticInternalError:
      if (outcome.reports.empty() || outcome.reports.back() != '\n')
        fault("an error status without a complete report", outcome);
      if (!outcome.assembly.empty()) fault("assembly written for a rejected program", outcome);
      break;
    default:
      fault("a status the front end never returns", outcome);
  }
  return 0;
}
