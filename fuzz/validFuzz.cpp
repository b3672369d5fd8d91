// Fuzz target over the back end: the input bytes steer the valid-program generator, and the
// program it writes must compile, twice to the same assembly. A rejected program is a fault of
// the compiler or of the generator; both are worth a look.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>
#include <string_view>

#include "inProcess.h"
#include "validProgram.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  velk::fuzz::Choices choices =
      velk::fuzz::Choices::fromBytes(std::string_view(reinterpret_cast<const char*>(data), size));
  const std::string program = velk::fuzz::generateValidProgram(choices);
  try {
    const velk::fuzz::Outcome first = velk::fuzz::compileInMemory(program);
    if (first.status != velk::Main::success) {
      std::fprintf(stderr, "fault: a valid program was rejected (status %d)\n%s\n%s\n",
                   first.status, program.c_str(), first.reports.c_str());
      std::abort();
    }
    if (velk::fuzz::compileInMemory(program).assembly != first.assembly) {
      std::fprintf(stderr, "fault: two compilations differ\n%s\n", program.c_str());
      std::abort();
    }
  } catch (const std::exception& failure) {
    std::fprintf(stderr, "fault: exception escaped the compiler: %s\n%s\n", failure.what(),
                 program.c_str());
    std::abort();
  }
  return 0;
}
