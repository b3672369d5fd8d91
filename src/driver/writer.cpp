#include "driver/writer.h"

#include <cerrno>
#include <cstring>
#include <string>
#include <system_error>

#include "support/Failure.h"

namespace velk::writer {

namespace {

std::string reason(int error, const char* fallback) {
  return error != 0 ? std::strerror(error) : fallback;
}

}  // namespace

std::ofstream create(const std::filesystem::path& file) {
  errno = 0;
  std::ofstream out(file, std::ios::out | std::ios::trunc | std::ios::binary);
  if (!out) {
    throw UnexpectedFailure("cannot create output file " + file.string() + ": " +
                            reason(errno, "cannot open"));
  }
  return out;
}

void finish(std::ofstream& out, const std::filesystem::path& file) {
  // A failed write leaves its errno behind: the writer stops at the first failure.
  if (out) {
    errno = 0;
    out.flush();
  }
  if (out) {
    errno = 0;
    out.close();
    if (!out.fail()) return;
  }
  const int error = errno;
  if (out.is_open()) out.close();
  std::error_code ignored;
  std::filesystem::remove(file, ignored);
  throw UnexpectedFailure("cannot write output file " + file.string() + ": " +
                          reason(error, "write error"));
}

}  // namespace velk::writer
