// The one exception of the compiler: an unexpected failure (unreadable input, uncreatable output,
// an internal inconsistency). User errors are values; only this stops a compilation abruptly, and
// the driver turns it into a diagnostic on standard error and status 1.
#pragma once

#include <stdexcept>
#include <string>

namespace velk {

struct UnexpectedFailure : std::runtime_error {
  explicit UnexpectedFailure(const std::string& what) : std::runtime_error(what) {}
};

}  // namespace velk
