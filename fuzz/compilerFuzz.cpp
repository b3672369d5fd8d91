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
#include "parsing/direct.h"
#include "parsing/parser.h"

namespace {

[[noreturn]] void fault(const char* what, const velk::fuzz::Outcome& outcome) {
  std::fprintf(stderr, "fault: %s (status %d)\n%s\n", what, outcome.status,
               outcome.reports.c_str());
  std::abort();
}

[[noreturn]] void fault(const char* what) {
  std::fprintf(stderr, "fault: %s\n", what);
  std::abort();
}

// Well-formed programs are read by the direct descent and everything else by the grammar, so the
// direct reading must never take what the grammar rejects, and must give the grammar's tree.
void checkDirectReading(std::string_view bytes) {
  velk::bigStack::run([bytes] {
    const std::u16string source = velk::text::decodeUtf8(bytes);
    velk::Arena arena;
    const velk::ast::Program* direct = velk::parser::parseDirect(source, arena);
    if (direct == nullptr) return 0;
    const auto grammar = velk::parsing::parseAll(velk::parser::parser(), source, &arena);
    if (!grammar.value) fault("the direct reading took a program the grammar rejects");
    if (!velk::ast::equalWithPositions(direct, *grammar.value))
      fault("the direct reading built another tree than the grammar");
    return 0;
  });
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
  checkDirectReading(bytes);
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
