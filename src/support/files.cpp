#include "support/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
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

std::string_view InputFile::readAll(Arena& arena) const {
  if (!regular_) failToRead("not a regular file");
  // Read straight into the arena, one byte more than the size so that the end is seen without
  // growing it; a file that grew meanwhile gets twice the room, the bytes read so far copied
  // there. No buffer on the stack: the compilation may run on a main thread with a small stack.
  std::size_t room = size_ + 1;
  char* bytes = arena.allocateArray<char>(room);
  std::size_t used = 0;
  for (;;) {
    if (used == room) {
      char* more = arena.allocateArray<char>(2 * room);
      std::copy_n(bytes, used, more);
      bytes = more;
      room *= 2;
    }
    // At offsets from the start, so that reading again gives the same bytes.
    const ssize_t n = ::pread(fd_, bytes + used, room - used, static_cast<off_t>(used));
    if (n > 0) {
      used += static_cast<std::size_t>(n);
    } else if (n == 0) {
      break;
    } else if (errno != EINTR) {
      failToRead(std::strerror(errno));
    }
  }
  return {bytes, used};
}

}  // namespace velk::files
