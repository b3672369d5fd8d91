// The whole compilation of one source held in memory, as the driver runs it but without the file
// system: decode, front end, and for a valid program the back end and the writer into a string.
// Runs on a big-stack thread like the driver, so deeply nested inputs behave as they do there.
#pragma once

#include <sstream>
#include <string>
#include <string_view>
#include <variant>

#include "driver/Main.h"
#include "driver/writer.h"
#include "support/arena.h"
#include "support/bigStack.h"
#include "support/text.h"

namespace velk::fuzz {

struct Outcome {
  int status = 0;
  std::string reports;   // what the driver would print on standard output
  std::string assembly;  // the output file's content when the status is 0
};

inline Outcome compileInMemory(std::string_view bytes) {
  return bigStack::run([bytes] {
    Outcome outcome;
    const std::u16string source = text::decodeUtf8(bytes);
    Arena arena;
    std::ostringstream reports;
    const auto result = Main::frontend(source, arena, reports);
    outcome.reports = reports.str();
    if (const int* status = std::get_if<int>(&result)) {
      outcome.status = *status;
      return outcome;
    }
    std::ostringstream assembly;
    writer::writeTo(Main::backend(*std::get<const microVelk::Program*>(result)), assembly);
    outcome.assembly = assembly.str();
    return outcome;
  });
}

}  // namespace velk::fuzz
