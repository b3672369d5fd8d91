#include "support/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>

#include "support/Failure.h"

namespace velk::files {

namespace {

[[noreturn]] void failToRead(const char* reason) {
  throw UnexpectedFailure(std::string("cannot read file: ") + reason);
}

}  // namespace

bool exists(const std::filesystem::path& path) {
  std::error_code ec;
  return std::filesystem::exists(path, ec);
}

bool isRegularFile(const std::filesystem::path& path) {
  std::error_code ec;
  return std::filesystem::is_regular_file(path, ec);
}

std::string baseName(const std::filesystem::path& path) {
  return path.filename().string();
}

InputFile::InputFile(const std::filesystem::path& path) {
  // Without O_NONBLOCK, opening a FIFO waits for a writer that may never come.
  fd_ = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd_ < 0) failToRead(std::strerror(errno));
  struct stat info {};
  const int flags = ::fcntl(fd_, F_GETFL);
  if (::fstat(fd_, &info) != 0 || flags < 0 || ::fcntl(fd_, F_SETFL, flags & ~O_NONBLOCK) != 0) {
    const int error = errno;
    ::close(fd_);
    failToRead(std::strerror(error));
  }
  regular_ = S_ISREG(info.st_mode);
  if (regular_ && info.st_size > 0) size_ = static_cast<std::size_t>(info.st_size);
}

InputFile::~InputFile() {
  ::close(fd_);
}

std::string InputFile::readAll() const {
  if (!regular_) failToRead("not a regular file");
  std::string bytes;
  // The size saves the copies of growing the text.
  bytes.reserve(size_);
  char buffer[1 << 16];
  for (;;) {
    // At offsets from the start, so that reading again gives the same bytes.
    const ssize_t n = ::pread(fd_, buffer, sizeof buffer, static_cast<off_t>(bytes.size()));
    if (n > 0) {
      bytes.append(buffer, static_cast<std::size_t>(n));
    } else if (n == 0) {
      break;
    } else if (errno != EINTR) {
      failToRead(std::strerror(errno));
    }
  }
  return bytes;
}

}  // namespace velk::files
