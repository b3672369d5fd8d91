// The few host file services the driver needs: tests on a path as written, its last name
// component, and reading a whole file. A file is opened once and its kind is asked of the open
// descriptor, so that what was checked is what is read even if the path is swapped meanwhile.
// Failures to read are unexpected failures.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

#include "support/arena.h"

namespace velk::files {

// Whether the path names something that exists (following symbolic links).
bool exists(const std::filesystem::path& path);

// Whether the path names a regular file (following symbolic links).
bool isRegularFile(const std::filesystem::path& path);

// The last name component of the path as written, not resolved: "dir/sub/a.velk" gives "a.velk".
std::string baseName(const std::filesystem::path& path);

// A file opened for reading, closed when dropped. Opening never blocks: a FIFO without a writer
// or a device opens at once, and `isRegular` then says that it is not a file to read.
class InputFile {
 public:
  // Throws UnexpectedFailure naming the reason when the path cannot be opened.
  explicit InputFile(const std::filesystem::path& path);
  ~InputFile();
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;

  // Whether what was opened is a regular file.
  bool isRegular() const { return regular_; }
  // Its size in bytes when it was opened (0 for anything but a regular file).
  std::size_t size() const { return size_; }

  // The whole content as bytes, which live in `arena`; only a regular file is read. Throws
  // UnexpectedFailure naming the reason.
  std::string_view readAll(Arena& arena) const;

 private:
  int fd_ = -1;
  bool regular_ = false;
  std::size_t size_ = 0;  // when opened: only a hint, the file may change while it is read
};

}  // namespace velk::files
