// Malformed and hostile inputs through the whole compiler: bytes that are not UTF-8, NUL bytes,
// a source of one enormous line, a source that disappears or cannot be read, and an output file
// that cannot be created or written. Each gets its clean outcome: a compiled program, one syntax
// error, or one diagnostic on standard error with status 1 and no output file.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "driver/Main.h"
#include "support/Failure.h"
#include "support/text.h"
#include "testing/driverRun.h"
#include "testing/tempDir.h"

namespace velk {
namespace {

using Outcome = test::DriverRun;

class BadInputTest : public test::InTempDir {
 protected:
  static void write(const std::string& name, const std::string& bytes) {
    std::ofstream(name, std::ios::binary) << bytes;
  }

  static Outcome compile(const std::string& bytes) { return test::runDriver("prog", bytes); }

  static Outcome run() { return test::runDriver("prog"); }

  // A failure of the run: one diagnostic naming the file, nothing on standard output.
  static void expectFailure(const Outcome& o) {
    EXPECT_EQ(o.status, 1) << o.out.substr(0, 300);
    EXPECT_EQ(o.out, "");
    EXPECT_EQ(o.err.rfind("velk-compiler: prog.velk: ", 0), 0u) << o.err;
    EXPECT_EQ(o.err.find('\n'), o.err.size() - 1) << o.err;
  }
};

// Whether the bytes are well-formed UTF-8: decoding replaces nothing that encoding does not
// give back unchanged.
bool isUtf8(const std::string& bytes) {
  return text::encodeUtf8(text::decodeUtf8(bytes)) == bytes;
}

const std::string nul(1, '\0');

TEST_F(BadInputTest, MalformedBytesAndNulBytesCompileOrGiveOneWellFormedSyntaxError) {
  struct Case {
    const char* name;
    std::string source;
    int status;
  };
  const Case cases[] = {
      {"invalid UTF-8 in a comment", "begin skip # \xff\xfe\xc3\n end\n", 0},
      {"NUL bytes in a comment", "begin skip # " + nul + nul + "\n end\n", 0},
      {"invalid UTF-8 between tokens", "begin \xc3 skip end\n", 100},
      {"an encoded surrogate in a string", "begin println \"a\xed\xa0\x80\" end\n", 100},
      {"invalid UTF-8 in a character literal", "begin char c = '\xff' end\n", 100},
      {"a truncated sequence at the very end", "begin skip end\xe2\x82", 100},
      {"an overlong encoding in an identifier", "begin int \xc0\xaf = 1 end\n", 100},
      {"a NUL byte between tokens", "begin" + nul + "skip end\n", 100},
      {"a NUL byte in a string", "begin println \"a" + nul + "b\" end\n", 100},
      {"a NUL byte in a character literal", "begin char c = '" + nul + "' end\n", 100},
      {"only NUL bytes", std::string(64, '\0'), 100},
      {"only invalid bytes", std::string(64, '\xff'), 100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove("prog.s");
    const Outcome o = compile(c.source);
    EXPECT_EQ(o.status, c.status) << o.out << o.err;
    EXPECT_EQ(o.err, "");
    EXPECT_EQ(o.written, c.status == 0);
    if (c.status != 0) {
      EXPECT_EQ(o.out.rfind("(line 1, column ", 0), 0u) << o.out;
      EXPECT_EQ(o.out.back(), '\n');
    }
    EXPECT_TRUE(isUtf8(o.out)) << o.out;
  }
}

// A hundred megabytes on one line, each way the line can end: accepted, or failing at its very
// end with the whole line in the excerpt.
TEST_F(BadInputTest, AHundredMegabyteLineCompilesOrFailsAtItsEnd) {
  const std::string line(std::size_t{100} << 20, 'x');

  Outcome o = compile("begin skip end # " + line);
  EXPECT_EQ(o.status, 0) << o.out.substr(0, 300) << o.err;
  EXPECT_TRUE(o.written);

  std::filesystem::remove("prog.s");
  o = compile("begin println \"" + line);
  EXPECT_EQ(o.status, 100) << o.err;
  EXPECT_FALSE(o.written);
  EXPECT_EQ(o.out.rfind("(line 1, column " + std::to_string(line.size() + 16) + "):\n", 0), 0u)
      << o.out.substr(0, 300);
  EXPECT_NE(o.out.find("  >begin println \"" + line + "\n"), std::string::npos);
}

TEST_F(BadInputTest, ASourceThatVanishesOrCannotBeReadIsAFailureOfTheRun) {
  std::ostringstream reports;
  // Gone between the checks of the command line and the reading.
  EXPECT_THROW(Main::compile(dir_ / "gone.velk", dir_ / "gone.s", reports), UnexpectedFailure);
  // A directory passes no read, and a FIFO without a writer neither: it does not wait for one.
  std::filesystem::create_directory("dir.velk");
  EXPECT_THROW(Main::compile(dir_ / "dir.velk", dir_ / "dir.s", reports), UnexpectedFailure);
  ASSERT_EQ(::mkfifo("fifo.velk", 0600), 0);
  EXPECT_THROW(Main::compile(dir_ / "fifo.velk", dir_ / "fifo.s", reports), UnexpectedFailure);
  EXPECT_EQ(reports.str(), "");
  EXPECT_FALSE(std::filesystem::exists("gone.s"));
  EXPECT_FALSE(std::filesystem::exists("dir.s"));
  EXPECT_FALSE(std::filesystem::exists("fifo.s"));
}

TEST_F(BadInputTest, AnOutputThatCannotBeCreatedOrWrittenIsAFailureOfTheRun) {
  write("prog.velk", "begin println 1 end\n");

  // A directory of the output's name is left as it was.
  std::filesystem::create_directory("prog.s");
  write("prog.s/kept", "kept");
  expectFailure(run());
  EXPECT_TRUE(std::filesystem::is_directory("prog.s"));
  EXPECT_TRUE(std::filesystem::exists("prog.s/kept"));
  std::filesystem::remove_all("prog.s");

  // A name that leads into a directory that does not exist.
  std::filesystem::create_symlink("missing/dir/prog.s", "prog.s");
  Outcome o = run();
  expectFailure(o);
  EXPECT_FALSE(std::filesystem::exists("missing"));
  std::filesystem::remove("prog.s");

  // A device that opens but takes no bytes, reached through a link: the link stays.
  std::filesystem::create_symlink("/dev/full", "prog.s");
  o = run();
  expectFailure(o);
  EXPECT_FALSE(o.written);
  EXPECT_EQ(std::filesystem::read_symlink("prog.s"), "/dev/full");
  EXPECT_TRUE(std::filesystem::exists("/dev/full"));
}

}  // namespace
}  // namespace velk
