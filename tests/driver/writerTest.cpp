#include "driver/writer.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>

#include "support/Failure.h"

namespace velk::writer {
namespace {

TEST(WriterTest, EveryLineEndsWithOneNewlineAndNothingElseIsWritten) {
  const struct {
    const char* name;
    Chain<std::string> lines;
    std::string text;
  } cases[] = {
      {"empty sequence, empty output", {}, ""},
      {"lines in order", Chain<std::string>{"a", "b"} + Chain<std::string>::of("c"), "a\nb\nc\n"},
      {"a line holding newlines gets only the final one", {"# x\n# y", ""}, "# x\n# y\n\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::ostringstream out;
    writeTo(c.lines, out);
    EXPECT_EQ(out.str(), c.text);
  }
}

// The text leaves in chunks of many lines: lines on both sides of every chunk boundary arrive
// whole and in order.
TEST(WriterTest, OutputLongerThanOneChunkIsComplete) {
  Chain<std::string> lines;
  std::string expected;
  for (int i = 0; i < 30000; ++i) {
    std::string line = "\tline " + std::to_string(i);
    expected += line + '\n';
    lines += Chain<std::string>::of(std::move(line));
  }
  std::ostringstream out;
  writeTo(lines, out);
  EXPECT_EQ(out.str(), expected);
}

// A line whose text is made as it is written, and may fail then (a statement's comment nested
// beyond the stack, say).
struct FailingLine {
  bool fails;
};
void appendText(std::string& out, const FailingLine& line) {
  if (line.fails) throw UnexpectedFailure("no text");
  out += "fine";
}

class WriterFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / "velk-writer-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::filesystem::path dir_;
};

TEST_F(WriterFileTest, WritesAFreshFileReplacingOldContent) {
  const auto file = dir_ / "prog.s";
  std::ofstream(file) << "old content that is longer\n";
  writeFile(Chain<std::string>{"x", "y"}, file);
  std::ifstream in(file);
  std::stringstream content;
  content << in.rdbuf();
  EXPECT_EQ(content.str(), "x\ny\n");
}

TEST_F(WriterFileTest, ALineThatFailsToBeMadeRemovesThePartialFile) {
  const auto file = dir_ / "prog.s";
  for (std::size_t before : {std::size_t{0}, std::size_t{100000}}) {
    SCOPED_TRACE(before);
    Chain<FailingLine> lines;
    for (std::size_t k = 0; k < before; ++k)
      lines += Chain<FailingLine>::of({false});
    lines += Chain<FailingLine>::of({true});
    EXPECT_THROW(writeFile(lines, file), UnexpectedFailure);
    EXPECT_FALSE(std::filesystem::exists(file));
  }
}

TEST_F(WriterFileTest, UncreatableFileIsAnUnexpectedFailure) {
  const auto file = dir_ / "prog.s";
  std::filesystem::create_directory(file);
  EXPECT_THROW(writeFile(Chain<std::string>{"x"}, file), UnexpectedFailure);
  EXPECT_TRUE(std::filesystem::is_directory(file));
}

TEST_F(WriterFileTest, WriteErrorRemovesThePartialFileAndFails) {
  // The output name leads to a device that accepts the open but fails every write.
  const auto file = dir_ / "prog.s";
  std::filesystem::create_symlink("/dev/full", file);
  for (std::size_t count : {std::size_t{1}, std::size_t{100000}}) {
    SCOPED_TRACE(count);
    if (!std::filesystem::is_symlink(file)) std::filesystem::create_symlink("/dev/full", file);
    Chain<std::string> lines;
    for (std::size_t i = 0; i < count; ++i)
      lines += Chain<std::string>::of("\tmov rax, rbx");
    try {
      writeFile(lines, file);
      ADD_FAILURE() << "no failure reported";
    } catch (const UnexpectedFailure& failure) {
      EXPECT_NE(std::string(failure.what()).find("No space left on device"), std::string::npos)
          << failure.what();
    }
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(file)));
    EXPECT_TRUE(std::filesystem::exists("/dev/full"));
  }
}

}  // namespace
}  // namespace velk::writer
