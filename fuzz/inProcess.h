// The whole compilation of one source held in memory, as the driver runs it but without the file
// system: the front end over the bytes (with the syntax tree's blocks given back as the analysis
// goes), and for a valid program the back end and the writer into a string. The run's pool
// overwrites every block given back, so a read of released memory shows in the output. Runs on a
// big-stack thread like the driver, so deeply nested inputs behave as they do there.
#pragma once

#include <sstream>
#include <string>
#include <string_view>
#include <variant>

#include "codegen/asmGenerator.h"
#include "driver/Main.h"
#include "driver/writer.h"
#include "support/arena.h"
#include "support/bigStack.h"

namespace velk::fuzz {

struct Outcome {
  int status = 0;
  std::string reports;   // what the driver would print on standard output
  std::string assembly;  // the output file's content when the status is 0
};

inline Outcome compileInMemory(std::string_view bytes) {
  return bigStack::run([bytes] {
    Outcome outcome;
    BlockPool pool(true);
    Arena typed(&pool);
    std::ostringstream reports;
    const auto result = Main::frontendOfBytes(bytes, typed, reports);
    outcome.reports = reports.str();
    if (const int* status = std::get_if<int>(&result)) {
      outcome.status = *status;
      return outcome;
    }
    const microVelk::Program& program = *std::get<const microVelk::Program*>(result);
    const assemblyIR::Listing listing = Main::backend(program, &pool);
    std::ostringstream assembly;
    asmGenerator::writeWithin(program, listing, [&] { writer::writeTo(listing, assembly); });
    outcome.assembly = assembly.str();
    return outcome;
  });
}

}  // namespace velk::fuzz
