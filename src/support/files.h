// The few host file services the driver needs: tests on a path as written, its last name
// component, and reading a whole file. Failures to read are unexpected failures.
#pragma once

#include <filesystem>
#include <string>

namespace velk::files {

// Whether the path names something that exists (following symbolic links).
bool exists(const std::filesystem::path& path);

// Whether the path names a regular file (following symbolic links).
bool isRegularFile(const std::filesystem::path& path);

// The last name component of the path as written, not resolved: "dir/sub/a.velk" gives "a.velk".
std::string baseName(const std::filesystem::path& path);

// The whole content of the file as bytes; throws UnexpectedFailure naming the reason.
std::string readWholeFile(const std::filesystem::path& path);

}  // namespace velk::files
