// Fresh directories for tests. The same test may run from several build trees at once, so every
// use gets a directory of its own under the system's temporary directory.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

namespace velk::test {

// A new empty directory, removed with everything in it when this goes.
class TempDir {
 public:
  // The directory's name starts with `prefix`; throws std::runtime_error when none can be made.
  explicit TempDir(const std::string& prefix = "velk-test");
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// Runs each test in a fresh working directory, so relative file arguments and the output file
// stay inside it; the working directory before the test is restored after it.
class InTempDir : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // The test's working directory.
  std::filesystem::path dir_;

 private:
  std::filesystem::path previous_;
  std::optional<TempDir> temp_;
};

}  // namespace velk::test
