#include "testing/tempDir.h"

#include <stdlib.h>

#include <stdexcept>
#include <system_error>

namespace velk::test {

TempDir::TempDir(const std::string& prefix) {
  std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
  if (::mkdtemp(pattern.data()) == nullptr)
    throw std::runtime_error("cannot make a temporary directory " + pattern);
  path_ = pattern;
}

TempDir::~TempDir() {
  // A test that failed half-way may leave anything behind; removing it must not throw.
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

void InTempDir::SetUp() {
  previous_ = std::filesystem::current_path();
  temp_.emplace("velk-test");
  dir_ = temp_->path();
  std::filesystem::current_path(dir_);
}

void InTempDir::TearDown() {
  std::filesystem::current_path(previous_);
  temp_.reset();
}

}  // namespace velk::test
