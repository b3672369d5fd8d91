#include "driver/Main.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

namespace velk {
namespace {

// Runs each test in a fresh working directory, so relative file arguments and the output file
// stay inside it.
class MainTest : public ::testing::Test {
 protected:
  void SetUp() override {
    previous_ = std::filesystem::current_path();
    std::string pattern = (std::filesystem::temp_directory_path() / "velk-main-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    std::filesystem::current_path(dir_);
  }
  void TearDown() override {
    std::filesystem::current_path(previous_);
    std::filesystem::remove_all(dir_);
  }

  static void touch(const std::string& name, const std::string& content = "") {
    std::ofstream(name, std::ios::binary) << content;
  }

  std::filesystem::path previous_, dir_;
};

const std::string usageText =
    "Usage: velk-compiler [options] <file>\n"
    "\n"
    "  -h, --help  Prints this help message\n"
    "  <file>      Input VELK source file\n";
const std::string hint = "Try --help for more information.\n";

struct CommandLineCase {
  const char* name;
  std::vector<std::string> args;
  int status;
  std::string out;
  std::string err;
};

TEST_F(MainTest, CommandLineTextsStreamsAndStatuses) {
  touch("a.velk");
  touch("b.velk");
  touch("UPPER.VELK");
  touch(".velk");
  std::filesystem::create_directories("dir.velk");
  std::filesystem::create_directories("sub/deeper");
  touch("sub/deeper/c.velk");

  const CommandLineCase cases[] = {
      {"no arguments", {}, 1, "", "Error: Missing argument <file>\n" + hint},
      {"missing file", {"nope.velk"}, 1, "", "Error: File does not exist\n" + hint},
      {"directory named .velk", {"dir.velk"}, 1, "", "Error: File must be a regular file\n" + hint},
      {"special file", {"/dev/null"}, 1, "", "Error: File must be a regular file\n" + hint},
      {"upper-case extension",
       {"UPPER.VELK"},
       1,
       "",
       "Error: File must have .velk extension\n" + hint},
      {"unknown long option before a valid file",
       {"--verbose", "a.velk"},
       1,
       "",
       "Error: Unknown option --verbose\n" + hint},
      {"unknown short group", {"-vx", "a.velk"}, 1, "", "Error: Unknown option -vx\n" + hint},
      {"two valid files", {"a.velk", "b.velk"}, 1, "", "Error: Unknown argument 'b.velk'\n" + hint},
      {"single dash is a missing file", {"-"}, 1, "", "Error: File does not exist\n" + hint},
      {"after --, dash and a name are a path",
       {"--", "-a.velk"},
       1,
       "",
       "Error: File does not exist\n" + hint},
      {"missing file, then help",
       {"nope.velk", "--help"},
       0,
       usageText,
       "Error: File does not exist\n"},
      {"help, then missing file", {"--help", "nope.velk"}, 0, usageText, ""},
      {"short help after a valid file", {"a.velk", "-h"}, 0, usageText, ""},
      {"a file named exactly .velk", {".velk"}, 0, "", ""},
      {"a file in a subdirectory", {"sub/deeper/c.velk"}, 0, "", ""},
  };
  for (const CommandLineCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::ostringstream out, err;
    EXPECT_EQ(Main::main(c.args, out, err), c.status);
    EXPECT_EQ(out.str(), c.out);
    EXPECT_EQ(err.str(), c.err);
  }
}

TEST_F(MainTest, DashIsAFileWhenOneOfThatNameExists) {
  touch("-");
  std::ostringstream out, err;
  EXPECT_EQ(Main::main({"-"}, out, err), 1);
  EXPECT_EQ(err.str(), "Error: File must have .velk extension\n" + hint);
}

TEST(MainOutputName, BaseNameInWorkingDirectoryWithOneExtensionRemoved) {
  const struct {
    const char* arg;
    const char* output;
  } cases[] = {
      {"prog.velk", "prog.s"}, {"dir/sub/prog.velk", "prog.s"}, {"/abs/path/prog.velk", "prog.s"},
      {".velk", ".s"},         {"a.velk.velk", "a.velk.s"},     {"../up.velk", "up.s"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arg);
    EXPECT_EQ(Main::outputFileFor(c.arg), std::filesystem::path(c.output));
  }
}

TEST_F(MainTest, UnreadableInputIsAnUnexpectedFailureWithNothingOnStandardOutput) {
  // Reading this regular file at offset 0 fails with an I/O error, even for root.
  std::filesystem::create_symlink("/proc/self/mem", "mem.velk");
  std::ostringstream out, err;
  EXPECT_EQ(Main::main({"mem.velk"}, out, err), 1);
  EXPECT_EQ(out.str(), "");
  EXPECT_EQ(err.str().rfind("velk-compiler: mem.velk: ", 0), 0u) << err.str();
  EXPECT_FALSE(std::filesystem::exists("mem.s"));
}

}  // namespace
}  // namespace velk
