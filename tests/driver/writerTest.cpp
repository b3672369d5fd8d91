#include "driver/writer.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <initializer_list>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/Failure.h"
#include "testing/tempDir.h"

namespace velk::writer {
namespace {

using namespace assemblyIR;

// A listing of one run, the lines that `fill` appends, in a store of its own.
struct Output {
  LineStore store;
  Listing listing;
  template <typename Fill>
  explicit Output(Fill&& fill, std::optional<Relocation> relocation = std::nullopt) {
    Lines lines(store);
    fill(lines);
    listing.add(lines, std::move(relocation));
  }
};

// A label definition per name: each line is the name and a colon.
Output labelLines(std::initializer_list<const char*> names) {
  return Output([&](Lines& lines) {
    for (const char* name : names)
      lines.append(LabelDef{name});
  });
}

// `count` lines of "\tmov rax, rbx".
Output moveLines(std::size_t count) {
  return Output([&](Lines& lines) {
    for (std::size_t k = 0; k < count; ++k)
      lines.append(Move(RAX, Register(Size::Q64, RegName::BX)));
  });
}

// Lines whose text cannot be made once written (as a statement's comment nested beyond the
// stack would fail): a constant label that the run's relocation does not place, after `before`
// good lines.
Output failingLines(std::size_t before) {
  return Output(
      [&](Lines& lines) {
        for (std::size_t k = 0; k < before; ++k)
          lines.append(Return());
        lines.append(Jump(LabelArg{Label::constant(3)}, Cond::Always));
      },
      Relocation{0, {}});
}

std::string textOf(const Listing& listing, unsigned threads) {
  std::string text;
  writeText(
      listing,
      [&](std::string_view piece) {
        text += piece;
        return true;
      },
      threads);
  return text;
}

TEST(WriterTest, EveryLineEndsWithOneNewlineAndNothingElseIsWritten) {
  LineStore store;
  const struct {
    const char* name;
    Lines lines;
    std::string text;
  } cases[] = {
      {"empty listing, empty output", Lines(), ""},
      {"lines in order", Lines(store, LabelDef{"a"}, LabelDef{"b"}) + Lines(store, Return()),
       "a:\nb:\n\tret \n"},
      {"a comment holding newlines gets only the final one; one of newlines alone, an empty line",
       Lines(store, Comment{"x\ny\n"}, Comment{"\n\n"}), "# x\n# y\n\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Listing listing;
    listing.add(c.lines);
    std::ostringstream out;
    writeTo(listing, out);
    EXPECT_EQ(out.str(), c.text);
  }
}

// The text leaves in pieces of about a megabyte: lines on both sides of every boundary arrive
// whole and in order, the same however many threads make it, across runs of several stores,
// stretches of several chunks and relocated runs.
TEST(WriterTest, AListingIsWrittenTheSameOnAnyNumberOfThreads) {
  std::vector<std::unique_ptr<LineStore>> stores;
  Listing listing;
  std::string expected;
  for (int part = 0; part < 5; ++part) {
    stores.push_back(std::make_unique<LineStore>());
    Lines lines(*stores.back());
    const int count = part % 2 == 0 ? 150000 : 3;
    for (int i = 0; i < count; ++i) {
      lines.append(Move(RAX, ImmediateVal{part * 1000000 + i}));
      expected += "\tmov rax, " + std::to_string(part * 1000000 + i) + "\n";
    }
    lines.append(Jump(LabelArg{Label::local(1)}, Cond::Always));
    expected += "\tjmp .L" + std::to_string(part * 10 + 1) + "\n";
    listing.add(lines, Relocation{static_cast<std::uint32_t>(part * 10), {}});
    listing.add(Lines());
  }
  EXPECT_EQ(listing.parts().size(), 5u);
  EXPECT_EQ(listing.size(), 3u * 150001 + 2 * 4);
  for (unsigned threads : {1u, 2u, 8u}) {
    SCOPED_TRACE(threads);
    const std::string text = textOf(listing, threads);
    EXPECT_TRUE(text == expected) << "lengths " << text.size() << " and " << expected.size();
  }
}

// A sink that refuses or throws ends the writing at once, on every thread, and so does a line
// whose text cannot be made.
TEST(WriterTest, WritingStopsOnceTheSinkRefusesOrALineFails) {
  const Output moves = moveLines(400000);
  for (unsigned threads : {1u, 8u}) {
    SCOPED_TRACE(threads);
    int pieces = 0;
    writeText(
        moves.listing,
        [&](std::string_view) {
          ++pieces;
          return pieces < 2;
        },
        threads);
    EXPECT_EQ(pieces, 2);
    EXPECT_THROW(writeText(
                     moves.listing,
                     [](std::string_view) -> bool { throw UnexpectedFailure("full"); }, threads),
                 UnexpectedFailure);
    const Output failing = failingLines(400000);
    EXPECT_THROW((void)textOf(failing.listing, threads), UnexpectedFailure);
  }
}

class WriterFileTest : public ::testing::Test {
 protected:
  static std::string content(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  // The names in a directory, sorted: a temporary file left behind shows here.
  static std::vector<std::string> names(const std::filesystem::path& dir) {
    std::vector<std::string> found;
    for (const auto& entry : std::filesystem::directory_iterator(dir))
      found.push_back(entry.path().filename().string());
    std::sort(found.begin(), found.end());
    return found;
  }

  test::TempDir temp_{"velk-writer"};
  const std::filesystem::path dir_ = temp_.path();
};

// A large output goes into the file whole and in order on any number of threads, whether the
// batches of text the threads make are longer than the pieces the file takes or shorter: the
// end of a batch that waits to go with the next one is never lost or written twice.
TEST_F(WriterFileTest, ALargeListingIsWrittenWholeOnAnyNumberOfThreads) {
  // Runs of lines, each its own stretch: moves (short text for their records) and long labels.
  const std::string longName(300, 'n');
  std::vector<std::unique_ptr<LineStore>> stores;
  Listing moves, labels;
  for (int part = 0; part < 40; ++part) {
    for (Listing* listing : {&moves, &labels}) {
      stores.push_back(std::make_unique<LineStore>());
      Lines lines(*stores.back());
      for (int k = 0; k < 20000; ++k) {
        if (listing == &moves)
          lines.append(Move(RAX, ImmediateVal{part * 100000 + k}));
        else if (k % 20 == 0)
          lines.append(LabelDef{longName + std::to_string(part * 100000 + k)});
      }
      listing->add(lines);
    }
  }
  const auto file = dir_ / "prog.s";
  for (const Listing* listing : {&moves, &labels}) {
    const std::string expected = textOf(*listing, 1);
    for (unsigned threads : {1u, 2u, 8u}) {
      SCOPED_TRACE(threads);
      writeFile(*listing, file, threads);
      const std::string text = content(file);
      EXPECT_TRUE(text == expected) << "lengths " << text.size() << " and " << expected.size();
    }
  }
  EXPECT_EQ(names(dir_), std::vector<std::string>{"prog.s"});
}

TEST_F(WriterFileTest, WritesAFreshFileReplacingOldContent) {
  const auto file = dir_ / "prog.s";
  std::ofstream(file) << "old content that is longer\n";
  writeFile(labelLines({"x", "y"}).listing, file);
  EXPECT_EQ(content(file), "x:\ny:\n");
  EXPECT_EQ(names(dir_), std::vector<std::string>{"prog.s"});
}

// The earlier file is replaced as a whole, never written into: another link to it keeps its
// text, and nothing of it stays in the directory, however often it is replaced.
TEST_F(WriterFileTest, AnotherLinkToTheEarlierFileKeepsItsText) {
  const auto file = dir_ / "prog.s";
  std::ofstream(file) << "earlier\n";
  std::filesystem::create_hard_link(file, dir_ / "kept.s");
  for (const char* label : {"x", "y"}) {
    SCOPED_TRACE(label);
    writeFile(labelLines({label}).listing, file);
    EXPECT_EQ(content(file), std::string(label) + ":\n");
    EXPECT_EQ(content(dir_ / "kept.s"), "earlier\n");
    EXPECT_EQ(names(dir_), (std::vector<std::string>{"kept.s", "prog.s"}));
  }
}

// A new file is made, not the old one rewritten: it gets the mode that any new file would get
// under the umask, whatever the mode of the file it replaces.
TEST_F(WriterFileTest, TheResultHasTheModeOfANewFile) {
  const auto file = dir_ / "prog.s";
  const mode_t previous = ::umask(027);
  writeFile(labelLines({"x"}).listing, file);
  std::filesystem::permissions(file, std::filesystem::perms::all);
  writeFile(labelLines({"y"}).listing, file);
  ::umask(previous);
  struct stat info {};
  ASSERT_EQ(::stat(file.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0640u);
  EXPECT_EQ(content(file), "y:\n");
}

TEST_F(WriterFileTest, ALineThatFailsToBeMadeLeavesNoFileOrTheEarlierOne) {
  const auto file = dir_ / "prog.s";
  for (const bool earlier : {false, true}) {
    for (std::size_t before : {std::size_t{0}, std::size_t{100000}}) {
      SCOPED_TRACE(std::to_string(earlier) + " " + std::to_string(before));
      std::filesystem::remove(file);
      if (earlier) std::ofstream(file) << "earlier\n";
      const Output failing = failingLines(before);
      EXPECT_THROW(writeFile(failing.listing, file), UnexpectedFailure);
      if (earlier) {
        EXPECT_EQ(content(file), "earlier\n");
        EXPECT_EQ(names(dir_), std::vector<std::string>{"prog.s"});
      } else {
        EXPECT_TRUE(names(dir_).empty());
      }
    }
  }
}

TEST_F(WriterFileTest, UncreatableFileIsAnUnexpectedFailure) {
  const auto file = dir_ / "prog.s";
  std::filesystem::create_directory(file);
  try {
    writeFile(labelLines({"x"}).listing, file);
    ADD_FAILURE() << "no failure reported";
  } catch (const UnexpectedFailure& failure) {
    EXPECT_EQ(std::string(failure.what()),
              "cannot create output file " + file.string() + ": Is a directory");
  }
  EXPECT_TRUE(std::filesystem::is_directory(file));
  EXPECT_EQ(names(dir_), std::vector<std::string>{"prog.s"});
}

// A link stays a link: the file it leads to is replaced, through relative links read from their
// own directories, and a link to nothing yet gets its file.
TEST_F(WriterFileTest, ALinkStaysALinkAndItsTargetIsReplaced) {
  std::filesystem::create_directories(dir_ / "out" / "deep");
  std::ofstream(dir_ / "out" / "deep" / "real.s") << "old\n";
  std::filesystem::create_symlink("deep/real.s", dir_ / "out" / "hop.s");
  std::filesystem::create_symlink("out/hop.s", dir_ / "prog.s");
  writeFile(labelLines({"new"}).listing, dir_ / "prog.s");
  EXPECT_EQ(std::filesystem::read_symlink(dir_ / "prog.s"), "out/hop.s");
  EXPECT_EQ(std::filesystem::read_symlink(dir_ / "out" / "hop.s"), "deep/real.s");
  EXPECT_EQ(content(dir_ / "out" / "deep" / "real.s"), "new:\n");
  EXPECT_EQ(names(dir_ / "out" / "deep"), std::vector<std::string>{"real.s"});

  std::filesystem::create_symlink(dir_ / "out" / "later.s", dir_ / "dangling.s");
  writeFile(labelLines({"first"}).listing, dir_ / "dangling.s");
  EXPECT_TRUE(std::filesystem::is_symlink(dir_ / "dangling.s"));
  EXPECT_EQ(content(dir_ / "out" / "later.s"), "first:\n");
}

// The temporary file is made beside the link's target, so that it can be renamed onto it: a
// link into another file system works.
TEST_F(WriterFileTest, ALinkToAnotherFileSystemIsFollowed) {
  std::string pattern = "/dev/shm/velk-writer-XXXXXX";
  struct stat here {
  }, there{};
  if (::mkdtemp(pattern.data()) == nullptr) GTEST_SKIP() << "no /dev/shm";
  const std::filesystem::path other = pattern;
  ASSERT_EQ(::stat(dir_.c_str(), &here), 0);
  ASSERT_EQ(::stat(other.c_str(), &there), 0);
  if (here.st_dev == there.st_dev) {
    std::filesystem::remove_all(other);
    GTEST_SKIP() << "/dev/shm is on the same file system";
  }
  std::filesystem::create_symlink(other / "real.s", dir_ / "prog.s");
  EXPECT_NO_THROW(writeFile(labelLines({"x"}).listing, dir_ / "prog.s"));
  EXPECT_EQ(content(other / "real.s"), "x:\n");
  EXPECT_EQ(names(other), std::vector<std::string>{"real.s"});
  std::filesystem::remove_all(other);
}

// A failed write keeps the user's link, and whatever it leads to, as they were.
TEST_F(WriterFileTest, AFailedWriteLeavesTheLinkAndWhatItLeadsTo) {
  const auto file = dir_ / "prog.s";
  // A device that accepts the open but fails every write: written in place, as it cannot be
  // replaced.
  std::filesystem::create_symlink("/dev/full", file);
  for (std::size_t count : {std::size_t{1}, std::size_t{100000}}) {
    SCOPED_TRACE(count);
    try {
      writeFile(moveLines(count).listing, file);
      ADD_FAILURE() << "no failure reported";
    } catch (const UnexpectedFailure& failure) {
      EXPECT_EQ(std::string(failure.what()),
                "cannot write output file " + file.string() + ": No space left on device");
    }
    EXPECT_EQ(std::filesystem::read_symlink(file), "/dev/full");
    EXPECT_TRUE(std::filesystem::is_character_file("/dev/full"));
  }

  // A regular file reached through a link, with a line that fails.
  std::filesystem::remove(file);
  std::ofstream(dir_ / "real.s") << "earlier\n";
  std::filesystem::create_symlink("real.s", file);
  EXPECT_THROW(writeFile(failingLines(1).listing, file), UnexpectedFailure);
  EXPECT_EQ(std::filesystem::read_symlink(file), "real.s");
  EXPECT_EQ(content(dir_ / "real.s"), "earlier\n");
  EXPECT_EQ(names(dir_), (std::vector<std::string>{"prog.s", "real.s"}));
}

// A FIFO cannot be replaced: it takes the text as it is written, and stays a FIFO.
TEST_F(WriterFileTest, AFifoIsWrittenInPlace) {
  const auto file = dir_ / "prog.s";
  ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);
  std::string received;
  std::thread reader([&] { received = content(file); });
  writeFile(moveLines(100000).listing, file);
  reader.join();
  EXPECT_EQ(received.size(), 100000 * std::string("\tmov rax, rbx\n").size());
  struct stat info {};
  ASSERT_EQ(::lstat(file.c_str(), &info), 0);
  EXPECT_TRUE(S_ISFIFO(info.st_mode));
}

// Room on the disk is reserved ahead of a large text; what the text did not fill is given back,
// so the file holds no more than its own bytes, whatever the pieces it came in.
TEST_F(WriterFileTest, RoomReservedAheadIsGivenBackAtTheEnd) {
  const auto file = dir_ / "prog.s";
  const std::string large((std::size_t{3} << 20) + 5, 'x');
  const std::string small(10, 'y');
  {
    OutputFile out(file);
    out.write(std::string_view(large).substr(0, std::size_t{1} << 20));
    out.write(small);
    out.write(large);
    out.finish();
  }
  const std::uintmax_t bytes = (std::size_t{1} << 20) + small.size() + large.size();
  EXPECT_EQ(std::filesystem::file_size(file), bytes);
  struct stat info {};
  ASSERT_EQ(::stat(file.c_str(), &info), 0);
  EXPECT_LE(static_cast<std::uintmax_t>(info.st_blocks) * 512, bytes + (64 << 10));
  EXPECT_EQ(names(dir_), std::vector<std::string>{"prog.s"});
}

// Past the file size limit a write fails (the signal that would end the process is ignored):
// a clear failure, no partial file, the earlier file intact.
TEST_F(WriterFileTest, AFileBeyondTheSizeLimitIsAWriteError) {
  const auto file = dir_ / "prog.s";
  std::ofstream(file) << "earlier\n";
  struct rlimit previous {};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &previous), 0);
  struct rlimit limited = previous;
  limited.rlim_cur = 64 << 10;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);
  std::string message;
  try {
    writeFile(moveLines(100000).listing, file);
  } catch (const UnexpectedFailure& failure) {
    message = failure.what();
  }
  ::setrlimit(RLIMIT_FSIZE, &previous);
  EXPECT_EQ(message, "cannot write output file " + file.string() + ": File too large");
  EXPECT_EQ(content(file), "earlier\n");
  EXPECT_EQ(names(dir_), std::vector<std::string>{"prog.s"});
}

}  // namespace
}  // namespace velk::writer
