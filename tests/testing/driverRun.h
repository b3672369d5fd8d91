// The driver run as the executable runs it, in the working directory (see InTempDir).
#pragma once

#include <string>

namespace velk::test {

struct DriverRun {
  int status;
  std::string out, err;
  // Whether NAME.s is a regular file after the run.
  bool written;
};

// Runs `velk-compiler NAME.velk` in the working directory, in-process.
DriverRun runDriver(const std::string& name);

// Writes `source` into NAME.velk first.
DriverRun runDriver(const std::string& name, const std::string& source);

}  // namespace velk::test
