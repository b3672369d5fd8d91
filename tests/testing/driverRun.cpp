/*
 * Calls the driver's entry function inside the test process, with both output streams caught in
 * memory, and then looks for the assembly file on disk.
 */
#include "testing/driverRun.h"

#include <filesystem>
#include <fstream>
#include <sstream>

#include "driver/Main.h"

namespace velk::test {

DriverRun runDriver(const std::string& name) {
  std::ostringstream out, err;
  const int status = Main::main({name + ".velk"}, out, err);
  return {status, out.str(), err.str(), std::filesystem::is_regular_file(name + ".s")};
}

DriverRun runDriver(const std::string& name, const std::string& source) {
  // The temporary stream closes with this statement, so the source is complete before the driver
  // reads it.
  std::ofstream(name + ".velk", std::ios::binary) << source;
  return runDriver(name);
}

}  // namespace velk::test
