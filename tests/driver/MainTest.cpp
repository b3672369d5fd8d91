#include "driver/Main.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <map>
#include <random>
#include <set>
#include <sstream>

#include "driver/writer.h"
#include "support/arena.h"
#include "support/text.h"
#include "testing/tempDir.h"

namespace velk {
namespace {

class MainTest : public test::InTempDir {
 protected:
  // Truncates an existing file, so a loop can reuse one name from case to case. Binary mode keeps
  // the bytes as given, and the temporary stream closes at the end of the statement, so the
  // content is there before the next line runs. The parent directory must already exist, because
  // opening a file does not create it.
  static void touch(const std::string& name, const std::string& content = "") {
    std::ofstream(name, std::ios::binary) << content;
  }
};

const std::string usageText =
    "Usage: velk-compiler [options] <file>\n"
    "\n"
    "  -h, --help  Prints this help message\n"
    "  <file>      Input VELK source file\n";
// Ends the error text of a rejected command line once, after all its messages. When --help follows
// an error, the usage goes to standard output and this line is left out.
const std::string hint = "Try --help for more information.\n";

// args holds what follows the program name, so an empty list stands for a bare call. out and err
// are whole texts, not prefixes.
struct CommandLineCase {
  const char* name;
  std::vector<std::string> args;
  int status;
  std::string out;
  std::string err;
};

TEST_F(MainTest, CommandLineTextsStreamsAndStatuses) {
  // These files may be empty because the cases that name them end in an error or in the help text
  // before anything is compiled. They must still exist, or a missing-file error could hide the one
  // being tested.
  touch("a.velk");
  touch("b.velk");
  touch("UPPER.VELK");
  // Unlike the files above, this one and c.velk are really compiled, so they need a valid program.
  touch(".velk", "begin skip end\n");
  // The directory carries the right extension, so its rejection must come from the kind of file
  // and not from the name.
  std::filesystem::create_directories("dir.velk");
  std::filesystem::create_directories("sub/deeper");
  touch("sub/deeper/c.velk", "begin skip end\n");

  // A file is checked for existence, then for being regular, then for its extension: /dev/null
  // lacks the extension too, yet is reported as not regular. Arguments count from left to right,
  // so an error before --help is printed and one after it is not. Several errors get a line each,
  // with a single hint at the end.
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
      {"malformed bytes of an argument are shown as replacement characters",
       {"--\xff", "x\xe2\x82.velk"},
       1,
       "",
       "Error: Unknown option --\xef\xbf\xbd\nError: File does not exist\n" + hint},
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

// A lone dash does not mean standard input; it passes through the same file checks as other names.
// Once a file called '-' exists, the complaint moves from the missing file to the extension.
TEST_F(MainTest, DashIsAFileWhenOneOfThatNameExists) {
  touch("-");
  std::ostringstream out, err;
  EXPECT_EQ(Main::main({"-"}, out, err), 1);
  EXPECT_EQ(err.str(), "Error: File must have .velk extension\n" + hint);
}

// Directories are dropped and one .velk becomes .s, so a.velk.velk keeps its inner extension. The
// bare name .velk is the edge case: std::filesystem sees it as a stem without an extension, so
// replace_extension would give .velk.s instead of .s.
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

// The link passes the checks for existence, regular file and extension, so the failure arises only
// on reading. That is why the message starts with the program name and the input file rather than
// with 'Error:'.
TEST_F(MainTest, UnreadableInputIsAnUnexpectedFailureWithNothingOnStandardOutput) {
  // Reading this regular file at offset 0 fails with an I/O error, even for root.
  std::filesystem::create_symlink("/proc/self/mem", "mem.velk");
  std::ostringstream out, err;
  EXPECT_EQ(Main::main({"mem.velk"}, out, err), 1);
  EXPECT_EQ(out.str(), "");
  // rfind with start 0 can match only at the very beginning, so this is a prefix test. The reason
  // that follows is left open and shown if the check fails.
  EXPECT_EQ(err.str().rfind("velk-compiler: mem.velk: ", 0), 0u) << err.str();
  EXPECT_FALSE(std::filesystem::exists("mem.s"));

  // The diagnostic names the file as written, with malformed bytes replaced.
  std::filesystem::create_symlink("/proc/self/mem", "m\xff.velk");
  std::ostringstream out2, err2;
  EXPECT_EQ(Main::main({"m\xff.velk"}, out2, err2), 1);
  EXPECT_EQ(err2.str().rfind("velk-compiler: m\xef\xbf\xbd.velk: ", 0), 0u) << err2.str();
}

// Main::main writes into the working directory, but Main::compile without an output path derives
// it from the source's own directory. The last two checks tell these apart: a.velk.s must be in
// sub and not here.
TEST_F(MainTest, CompileWithoutAnOutputFileWritesBesideTheSource) {
  std::filesystem::create_directory("sub");
  touch("sub/a.velk.velk", "begin\n  skip\nend\n");
  std::ostringstream reports;
  EXPECT_EQ(Main::compile(std::filesystem::absolute("sub/a.velk.velk"), std::nullopt, reports), 0);
  EXPECT_EQ(reports.str(), "");
  EXPECT_TRUE(std::filesystem::is_regular_file("sub/a.velk.s"));
  EXPECT_FALSE(std::filesystem::exists("a.velk.s"));
}

// What stands at the output name before the run, and what must stand there after it.
enum class Before { Nothing, OldFile, Directory, FullDevice };
// OldFile asks for the old content unchanged, Assembly for generated code in its place, and
// DeviceLink for the symbolic link itself to survive a failed write.
enum class After { Nothing, OldFile, Directory, DeviceLink, Assembly };

struct OutputCase {
  const char* name;
  const char* source;
  Before before;
  int status;
  // Only the beginning of standard output, since the full reports are not pinned down here. An
  // empty string means that nothing at all may be printed.
  std::string outStart;
  std::string err;
  After after;
};

TEST_F(MainTest, OutputFileIsTouchedOnlyAfterSuccessfulGeneration) {
  const char* valid = "begin\n  println 1\nend\n";
  const OutputCase cases[] = {
      {"success writes prog.s in the working directory", valid, Before::Nothing, 0, "", "",
       After::Assembly},
      {"success replaces an old file", valid, Before::OldFile, 0, "", "", After::Assembly},
      {"syntax error leaves an old file alone", "begin\n  println 1;\nend\n", Before::OldFile, 100,
       "(line ", "", After::OldFile},
      {"semantic errors leave an old file alone", "begin\n  println y\nend\n", Before::OldFile, 200,
       "Semantic error:\n", "", After::OldFile},
      {"an output name taken by a directory fails", valid, Before::Directory, 1, "",
       "velk-compiler: sub/prog.velk: cannot create output file prog.s: Is a directory\n",
       After::Directory},
      {"a write error fails and leaves the link to the device", valid, Before::FullDevice, 1, "",
       "velk-compiler: sub/prog.velk: cannot write output file prog.s: No space left on device\n",
       After::DeviceLink},
  };
  std::filesystem::create_directory("sub");
  for (const OutputCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The case before may have left a file, a directory or a link. remove_all copes with each of
    // them and with a missing name, and it removes a link without following it, so the device
    // stays untouched.
    std::filesystem::remove_all("prog.s");
    touch("sub/prog.velk", c.source);
    switch (c.before) {
      case Before::Nothing:
        break;
      case Before::OldFile:
        touch("prog.s", "old\n");
        break;
      case Before::Directory:
        std::filesystem::create_directory("prog.s");
        break;
      case Before::FullDevice:
        // Opening /dev/full succeeds and writing to it fails for lack of space, so this case
        // reaches the write step, whereas the directory case already fails on opening.
        std::filesystem::create_symlink("/dev/full", "prog.s");
        break;
    }
    std::ostringstream out, err;
    EXPECT_EQ(Main::main({"sub/prog.velk"}, out, err), c.status);
    EXPECT_EQ(out.str().substr(0, c.outStart.size()), c.outStart);
    // Reports end with exactly one newline; nothing else reaches standard output.
    const std::string printed = out.str();
    EXPECT_TRUE(c.outStart.empty() ? printed.empty()
                                   : printed.back() == '\n' && printed[printed.size() - 2] != '\n')
        << printed;
    EXPECT_EQ(err.str(), c.err);
    // The input lies in sub, so this catches output placed beside the source, as Main::compile
    // does when given no output path.
    EXPECT_FALSE(std::filesystem::exists("sub/prog.s"));
    std::stringstream content;
    // is_regular_file follows links, so the link to /dev/full is not opened here; reading that
    // device yields zero bytes without end.
    if (std::filesystem::is_regular_file("prog.s")) content << std::ifstream("prog.s").rdbuf();
    switch (c.after) {
      case After::Nothing:
        EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status("prog.s")));
        break;
      case After::OldFile:
        EXPECT_EQ(content.str(), "old\n");
        break;
      case After::Directory:
        EXPECT_TRUE(std::filesystem::is_directory("prog.s"));
        break;
      case After::DeviceLink:
        EXPECT_EQ(std::filesystem::read_symlink("prog.s"), "/dev/full");
        break;
      case After::Assembly:
        // Looks only for the main label and a final newline, so changes elsewhere in the generated
        // code do not break this test.
        EXPECT_NE(content.str().find("main:\n"), std::string::npos);
        EXPECT_EQ(content.str().back(), '\n');
        break;
    }
  }
  // The full-device case runs last, so this is checked after the loop: handling a failed write
  // must not reach through the link and delete the device.
  EXPECT_TRUE(std::filesystem::exists("/dev/full"));
}

// A standard output that takes nothing, as a full disk or a closed descriptor would.
class RefusingBuffer : public std::streambuf {
 protected:
  // No buffer area is set, so a single character comes straight here, and the eof result turns the
  // stream bad.
  int_type overflow(int_type) override { return traits_type::eof(); }
  // Accepting 0 of the requested characters is a failure for the stream as well. The inherited
  // sync() still reports success, so a stream that is never written to stays good.
  std::streamsize xsputn(const char*, std::streamsize) override { return 0; }
};

// The reports are lost, so the driver returns 1 instead of the 100 or 200 that such errors
// normally give, and names on standard error what could not be written. The last case marks the
// limit: a successful compilation prints nothing, so a refusing stream does not matter and the
// status stays 0.
TEST_F(MainTest, OutputThatCannotReachStandardOutputIsAFailure) {
  touch("ok.velk", "begin\n  skip\nend\n");
  touch("syntax.velk", "begin\n  skip;\nend\n");
  touch("semantic.velk", "begin\n  x = 1\nend\n");
  const CommandLineCase cases[] = {
      {"usage", {"--help"}, 1, "", "velk-compiler: cannot write the usage to standard output\n"},
      {"syntax error",
       {"syntax.velk"},
       1,
       "",
       "velk-compiler: syntax.velk: cannot write the reports to standard output\n"},
      {"semantic errors",
       {"semantic.velk"},
       1,
       "",
       "velk-compiler: semantic.velk: cannot write the reports to standard output\n"},
      {"a compilation prints nothing there", {"ok.velk"}, 0, "", ""},
  };
  for (const CommandLineCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Buffer and stream are new for each case, because a stream stays bad after a failed write and
    // would spoil the next one. The buffer is declared first since the stream keeps a pointer to
    // it.
    RefusingBuffer refusing;
    std::ostream out(&refusing);
    std::ostringstream err;
    EXPECT_EQ(Main::main(c.args, out, err), c.status);
    EXPECT_EQ(err.str(), c.err);
  }
}

std::string repeat(const std::string& text, std::size_t times) {
  std::string out;
  for (std::size_t k = 0; k < times; ++k)
    out += text;
  return out;
}

// `count` functions, each calling the one before it and the one after it, with names of a
// few shapes (a long one among them) used throughout; `error` is placed in function `count / 2`.
std::string manyFunctions(std::size_t count, const std::string& error) {
  std::string source = "begin\n";
  for (std::size_t k = 0; k < count; ++k) {
    const std::string next = std::to_string((k + 1) % count);
    const std::string before = std::to_string((k + count - 1) % count);
    source += "  int f" + std::to_string(k) + "(int n, string s) is\n" +
              "    int aLongerNameThanEightUnits = n * 2;\n" +
              "    if n <= 0 then return 0 else skip fi;\n" + (k == count / 2 ? error : "") +
              "    int a = call f" + next + "(n - 1, s);\n" + "    int b = call f" + before +
              "(aLongerNameThanEightUnits - 1, \"text " + std::to_string(k) + "\");\n" +
              "    println s;\n    return a + b\n  end\n";
  }
  return source + "  int r = call f0(3, \"start\");\n  println r\nend\n";
}

// The typed program holds nothing of the front end's memory: every large block the source text and
// the syntax tree held is overwritten as soon as it is given back (during the analysis for the
// blocks of checked functions), handed out again and overwritten before generation (the small
// ones go back to the heap, where the sanitizer build catches any use), and the output is the same
// as that of a run whose front end kept its memory.
TEST(MainMemory, TheTypedProgramOutlivesTheFrontEndsMemory) {
  const std::string sources[] = {
      "begin\n  int f(int n, string s) is\n    println s;\n    return n + 1\n  end\n"
      "  int[] numbers = [1, 2, 3];\n  pair(int, char) p = newpair(4, 'x');\n"
      "  string s = \"a string\";\n  int r = call f(numbers[0], s);\n"
      "  char c = snd p;\n  while r < 10 do r = r + 1 done;\n  println c\nend\n",
      "begin\n  int longerNameThanEightUnits = 1;\n  int e = 2;\n"
      "  begin int e = 3; println longerNameThanEightUnits + e end;\n  println e\nend\n",
      // Large enough for blocks that are handed out again.
      "begin\n  int counter = 0;\n" +
          repeat("  counter = counter + 1;\n  println \"step\";\n", 20000) +
          "  println counter\nend\n",
      // Each function's blocks go back once it is checked: calls to earlier and later functions.
      manyFunctions(3000, ""),
  };
  for (const std::string& source : sources) {
    SCOPED_TRACE(source);
    std::ostringstream plainReports;
    Arena plain;
    const auto kept = Main::frontend(text::decodeUtf8(source), plain, plainReports);
    ASSERT_TRUE(std::holds_alternative<const microVelk::Program*>(kept)) << plainReports.str();
    std::ostringstream expected;
    writer::writeTo(Main::backend(*std::get<const microVelk::Program*>(kept)), expected);

    BlockPool pool(true);
    Arena typed(&pool);
    std::ostringstream reports;
    const auto result = Main::frontendOfBytes(source, typed, reports);
    ASSERT_TRUE(std::holds_alternative<const microVelk::Program*>(result)) << reports.str();
    if (source.size() > 100'000) {
      EXPECT_GT(pool.freeBytes(), 0u);
    }
    while (pool.freeBytes() >= BlockPool::blockBytes)
      std::memset(pool.take(BlockPool::blockBytes), 0xA5, BlockPool::blockBytes);
    std::ostringstream written;
    writer::writeTo(Main::backend(*std::get<const microVelk::Program*>(result)), written);
    EXPECT_EQ(written.str(), expected.str());
  }
}

// After the first error the syntax tree stays whole for the reports: an error in a function
// among many, in the main body, and one of renaming and one of checking, report as a run that
// kept everything reports.
TEST(MainMemory, ReportsAfterFunctionsGaveTheirBlocksBackAreThoseOfAWholeTree) {
  const std::string sources[] = {
      manyFunctions(3000, "    println undeclaredHere;\n"),
      manyFunctions(3000, "    bool wrong = n + 1;\n"),
      manyFunctions(3000, "    int c = call missing(n);\n    int n = 2;\n"),
      manyFunctions(3000, "").substr(0, manyFunctions(3000, "").size() - 4) +
          "  println unknownAtTheEnd\nend\n",
  };
  for (const std::string& source : sources) {
    std::ostringstream expected;
    Arena plain;
    const auto kept = Main::frontend(text::decodeUtf8(source), plain, expected);
    ASSERT_TRUE(std::holds_alternative<int>(kept));

    BlockPool pool(true);
    Arena typed(&pool);
    std::ostringstream reports;
    const auto result = Main::frontendOfBytes(source, typed, reports);
    ASSERT_TRUE(std::holds_alternative<int>(result));
    EXPECT_EQ(std::get<int>(result), std::get<int>(kept));
    EXPECT_FALSE(reports.str().empty());
    EXPECT_EQ(reports.str(), expected.str());
  }
}

// Small programs of a few functions whose names, and their variables', come from one small pool:
// calls to earlier and later functions, variables named like functions declared before or after
// them, functions declared twice, and now and then a call of a function that does not exist.
std::string tangledFunctions(std::mt19937& random) {
  const auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
  const char* const pool[] = {"f", "g", "h0", "h1", "x"};
  const auto name = [&] { return std::string(pool[pick(5)]); };
  std::vector<std::string> functions;
  const int count = 1 + pick(5);
  for (int k = 0; k < count; ++k)
    functions.push_back(name());
  std::string source = "begin\n";
  for (const std::string& function : functions) {
    source += "  int " + function + "(int a) is\n";
    std::set<std::string> declared{"a"};
    for (int k = pick(4); k > 0; --k) {
      const std::string variable = name() + "v" + std::to_string(pick(2));
      if (!declared.insert(variable).second) continue;
      const std::string callee =
          pick(8) == 0 ? "missing" : functions[static_cast<std::size_t>(pick(count))];
      source += pick(2) == 0 ? "    int " + variable + " = call " + callee + "(a - 1);\n"
                             : "    int " + name() + " = a + " + std::to_string(pick(9)) + ";\n";
    }
    source += "    return a\n  end\n";
  }
  return source + "  int r = call " + functions.back() + "(2);\n  println r\nend\n";
}

// Each function is analysed as soon as it is read where it can be; whatever the program, the
// result is the one an analysis of the whole tree gives: the same status, the same reports, the
// same output, uids included.
TEST(MainMemory, FunctionsAnalysedAsTheyAreReadGiveWhatAWholeTreeGives) {
  std::mt19937 random(7);
  std::map<int, int> statuses;
  for (int k = 0; k < 400; ++k) {
    const std::string source = tangledFunctions(random);
    SCOPED_TRACE(source);
    std::ostringstream expected;
    Arena plain;
    const auto whole = Main::frontend(text::decodeUtf8(source), plain, expected);

    BlockPool pool(true);
    Arena typed(&pool);
    std::ostringstream reports;
    const auto asRead = Main::frontendOfBytes(source, typed, reports);
    ASSERT_EQ(reports.str(), expected.str());
    ASSERT_EQ(whole.index(), asRead.index());
    if (const int* status = std::get_if<int>(&whole)) {
      EXPECT_EQ(std::get<int>(asRead), *status);
      ++statuses[*status];
      continue;
    }
    ++statuses[0];
    std::ostringstream wanted;
    writer::writeTo(Main::backend(*std::get<const microVelk::Program*>(whole)), wanted);
    std::ostringstream written;
    writer::writeTo(Main::backend(*std::get<const microVelk::Program*>(asRead)), written);
    ASSERT_EQ(written.str(), wanted.str());
  }
  // Both outcomes are common enough to matter.
  EXPECT_GT(statuses[0], 100);
  EXPECT_GT(statuses[Main::semanticErrors], 50);
}

using namespace ast;

// Builds small syntax trees by hand, as the parser would, and runs the semantic half of the front
// end over them.
class AnalyseTest : public ::testing::Test {
 protected:
  const Ident* ident(std::u16string v, std::int32_t line, std::int32_t column) {
    return make<Ident>(arena_, std::move(v), Position{line, column});
  }
  // stmts must not be empty, as Stmts takes its first statement apart from the rest and front() on
  // an empty vector is undefined. The head is copied before erase moves the others down: a, b
  // becomes head a and rest b, and a single statement leaves an empty rest.
  const Program* program(std::vector<Stmt> stmts) {
    Stmt head = stmts.front();
    stmts.erase(stmts.begin());
    return make<Program>(arena_, std::vector<const FuncDecl*>{}, Stmts(head, std::move(stmts)),
                         Position{1, 1});
  }
  // Holds the typed program when there are no errors, otherwise the exit status, with the reports
  // already written to reports_.
  std::variant<const microVelk::Program*, int> analyse(const Program* tree,
                                                       std::u16string_view source) {
    return Main::analyse(tree, source, arena_, reports_);
  }

  // Holds the hand-built tree and is also passed to Main::analyse, so the nodes live until the
  // test ends. GoogleTest creates a new fixture for each test, so reports_ starts empty every
  // time.
  Arena arena_;
  std::ostringstream reports_;
};

TEST_F(AnalyseTest, ErrorFreeProgramYieldsTheTypedProgramAndPrintsNothing) {
  const auto result = analyse(program({make<Skip>(arena_, Position{2, 3})}), u"begin\n  skip\nend");
  // An assertion, not an expectation: std::get throws on the wrong alternative, so the test has to
  // stop here if a status came back.
  ASSERT_TRUE(std::holds_alternative<const microVelk::Program*>(result));
  EXPECT_NE(std::get<const microVelk::Program*>(result), nullptr);
  EXPECT_EQ(reports_.str(), "");
}

TEST_F(AnalyseTest, RenamerErrorsComeFirstAndNeverSuppressTheChecker) {
  // begin
  //   int x = true;
  //   println y
  // end
  const std::u16string source = u"begin\n  int x = true;\n  println y\nend";
  const Program* tree = program({
      make<VarDecl>(arena_, make<IntType>(arena_, Position{2, 3}), ident(u"x", 2, 7),
                    make<BoolLiter>(arena_, true, Position{2, 11}), Position{2, 3}),
      make<Print>(arena_, ident(u"y", 3, 11), true, Position{3, 3}),
  });
  const auto result = analyse(tree, source);
  ASSERT_TRUE(std::holds_alternative<int>(result));
  EXPECT_EQ(std::get<int>(result), 200);
  const std::string out = reports_.str();
  const std::string undeclared =
      "Semantic error:\n(line 3, column 11):\nUndeclared variable y\n"
      "  >  int x = true;\n  >  println y\n             ^\n  >end\n";
  EXPECT_EQ(out.substr(0, undeclared.size()), undeclared);
  // The search starts past the first report, so a mismatch printed ahead of it would not count.
  EXPECT_NE(out.find("Semantic error:\n(line 2, column 11):\nType mismatch: ", undeclared.size()),
            std::string::npos)
      << out;
}

}  // namespace
}  // namespace velk
