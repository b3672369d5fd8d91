#include "driver/writer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <system_error>
#include <utility>

#include "support/Failure.h"

namespace velk::writer {

namespace {

std::string reason(int error, const char* fallback) {
  return error != 0 ? std::strerror(error) : fallback;
}

}  // namespace

OutputFile::OutputFile(std::filesystem::path file) : file_(std::move(file)) {
  errno = 0;
  // A regular file left from an earlier run is written over and cut to size at the end, instead
  // of being emptied first: that spares the kernel freeing all of its pages only to allocate
  // them again. (Emptying means nothing to a pipe or a device.)
  fd_ = ::open(file_.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
  if (fd_ < 0) {
    throw UnexpectedFailure("cannot create output file " + file_.string() + ": " +
                            reason(errno, "cannot open"));
  }
  struct stat status {};
  if (::fstat(fd_, &status) != 0) fail(errno);
  cutAtEnd_ = S_ISREG(status.st_mode);
}

OutputFile::~OutputFile() {
  if (finished_) return;
  if (fd_ >= 0) ::close(fd_);
  std::error_code ignored;
  std::filesystem::remove(file_, ignored);
}

void OutputFile::fail(int error) {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  std::error_code ignored;
  std::filesystem::remove(file_, ignored);
  finished_ = true;
  throw UnexpectedFailure("cannot write output file " + file_.string() + ": " +
                          reason(error, "write error"));
}

void OutputFile::write(std::string_view text) {
  while (!text.empty()) {
    const ssize_t written = ::write(fd_, text.data(), text.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      fail(errno);
    }
    if (written == 0) fail(0);
    text.remove_prefix(static_cast<std::size_t>(written));
    size_ += static_cast<std::uint64_t>(written);
  }
}

void OutputFile::finish() {
  if (cutAtEnd_ && ::ftruncate(fd_, static_cast<off_t>(size_)) != 0) fail(errno);
  const int fd = std::exchange(fd_, -1);
  if (::close(fd) != 0) fail(errno);
  finished_ = true;
}

void writeTo(const assemblyIR::Listing& listing, std::ostream& out) {
  assemblyIR::writeText(
      listing,
      [&](std::string_view piece) {
        out.write(piece.data(), static_cast<std::streamsize>(piece.size()));
        return static_cast<bool>(out);
      },
      1);
}

void writeFile(const assemblyIR::Listing& listing, const std::filesystem::path& file,
               unsigned threads) {
  OutputFile out(file);
  assemblyIR::writeText(
      listing,
      [&](std::string_view piece) {
        out.write(piece);
        return true;
      },
      threads);
  out.finish();
}

}  // namespace velk::writer
