#include "codegen/asmGenerator.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

#include "driver/Main.h"
#include "driver/writer.h"
#include "support/Failure.h"
#include "support/arena.h"
#include "support/bigStack.h"
#include "support/text.h"
#include "testing/largeProgram.h"
#include "testing/lineTexts.h"
#include "testing/runProgram.h"

namespace velk::asmGenerator {
namespace {

using namespace assemblyIR;

using test::lineTexts;

TEST(AsmGenerator, EscapesOnlyTheSourceEscapes) {
  struct Case {
    std::u16string text;
    std::string expected;
  };
  const Case cases[] = {
      {u"", ""},
      {u"a\tb\"\\", "a\\tb\\\"\\\\"},
      {u"\b\f\n\r'", "\\b\\f\\n\\r\\'"},
      {std::u16string(u"\0x", 2), "\\0x"},
      {std::u16string(u"a\0", 2), "a\\0"},
      // A digit after a NUL would otherwise be read as part of its octal escape.
      {std::u16string(u"\0"
                      u"1",
                      2),
       "\\0001"},
      {std::u16string(u"\0"
                      u"9",
                      2),
       "\\0009"},
      {u"\u0001\u001b\u007f", "\x01\x1b\x7f"},
      {u"\u00e9", "\xc3\xa9"},
      {u"\\0", "\\\\0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    EXPECT_EQ(LabelGenerator::escaped(c.text), c.expected);
  }
}

TEST(AsmGenerator, ConcatAllKeepsOrderAndSkipsEmptyRuns) {
  LineStore store;
  Lines a(store, LabelDef{"a"});
  Lines b(store, LabelDef{"b"}, LabelDef{"c"});
  EXPECT_EQ(lineTexts(concatAll(a, {Lines(), b, Lines(), a})),
            (std::vector<std::string>{"a:", "b:", "c:", "a:"}));
  EXPECT_TRUE(concatAll(Lines(), {}).empty());
}

// The typed program of `source`, which must be valid, in `arena`.
const microVelk::Program& typed(const std::string& source, Arena& arena) {
  std::ostringstream reports;
  const auto result = Main::frontend(text::decodeUtf8(source), arena, reports);
  if (const auto* const* program = std::get_if<const microVelk::Program*>(&result))
    return **program;
  throw std::runtime_error("not a valid program: " + reports.str());
}

std::string repeat(const std::string& text, std::size_t times) {
  std::string out;
  out.reserve(text.size() * times);
  for (std::size_t k = 0; k < times; ++k)
    out += text;
  return out;
}

std::string nestedIfs(std::size_t depth) {
  return "begin " + repeat("if true then ", depth) + "println 1" + repeat(" else skip fi", depth) +
         " end";
}

// The bytes of the statement comments in the written text of `program`, each line's newline
// included.
std::uint64_t writtenCommentBytes(const microVelk::Program& program) {
  std::uint64_t written = 0;
  for (const std::string& line : lineTexts(generateAsm(program)))
    if (line.starts_with("#")) written += line.size() + 1;
  return written;
}

// Writes the text of `program`, its comments bound to `bound`, to a sink that keeps nothing, on
// every thread, as the compiler does: the reason of the failure, or nothing.
std::string failureOfWriting(const microVelk::Program& program, std::uint64_t bound) {
  const Listing listing = generateAsm(program, parallel::defaultThreads(), bound);
  std::uint64_t bytes = 0;
  try {
    writeWithin(program, listing, [&] {
      writer::writeText(
          listing,
          [&](std::string_view piece) {
            bytes += piece.size();
            return true;
          },
          parallel::defaultThreads());
    });
  } catch (const UnexpectedFailure& failure) {
    return failure.what();
  }
  return bytes == 0 ? "nothing written" : "";
}

std::string repeatedNesting(std::uint64_t bytes) {
  return "the assembly would exceed 2 GiB: the comment of each statement repeats the statements "
         "nested in it, and together they take " +
         std::to_string(bytes) + " bytes";
}

// Nested `if`s whose comments come to at most the bound are written whole; one level more stops
// the writing, with the reason and the bytes the comments would take.
TEST(AsmGenerator, StatementCommentsAreBoundedTo2GiB) {
  // Each level adds the same text to every comment inside it, so the total is quadratic in the
  // depth: the three smallest depths give it for every depth.
  std::uint64_t small[3];
  for (std::size_t depth = 1; depth <= 3; ++depth) {
    Arena arena;
    small[depth - 1] = writtenCommentBytes(typed(nestedIfs(depth), arena));
  }
  const std::uint64_t first = small[1] - small[0], second = small[2] - 2 * small[1] + small[0];
  const auto bytesAt = [&](std::uint64_t depth) {
    return small[0] + (depth - 1) * first + (depth - 1) * (depth - 2) / 2 * second;
  };
  {
    Arena arena;
    EXPECT_EQ(writtenCommentBytes(typed(nestedIfs(50), arena)), bytesAt(50));
  }
  std::uint64_t deepest = 1;
  while (bytesAt(deepest + 1) <= maxCommentBytes)
    ++deepest;

  // Deep programs take the compiler's large stack.
  bigStack::run([&] {
    Arena arena;
    EXPECT_EQ(failureOfWriting(typed(nestedIfs(deepest), arena), maxCommentBytes), "");
    EXPECT_EQ(failureOfWriting(typed(nestedIfs(deepest + 1), arena), maxCommentBytes),
              repeatedNesting(bytesAt(deepest + 1)));
  });
}

// The reason names what makes the comments large: the repetition of nested statements when the
// comments would fit without it, else the statements' own texts (a flat program with a long
// string literal, a comment with line feeds). Shown against a bound just below each program's
// comments, as written.
TEST(AsmGenerator, TheReasonNamesWhatMakesTheCommentsLarge) {
  const struct {
    std::string source;
    std::string cause;
  } cases[] = {
      {nestedIfs(40), "repeats the statements nested in it"},
      {"begin println \"" + std::string(400, 'a') + "\" end",
       "spells out its typed form, a string literal character by character"},
      {"begin int f(int x, char c) is if x > 0 then int r = call f(x - 1, '\\n'); return r else "
       "return 0 fi end "
       "char c = '\\n'; while c != 'a' do c = 'a'; println \"a\\nb\"; begin int x = call f(2, c) "
       "end "
       "done; read c end",
       "repeats the statements nested in it"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.source);
    Arena arena;
    const microVelk::Program& program = typed(c.source, arena);
    const std::uint64_t bytes = writtenCommentBytes(program);
    EXPECT_EQ(failureOfWriting(program, bytes), "");
    EXPECT_EQ(failureOfWriting(program, bytes - 1),
              "the assembly would exceed 2 GiB: the comment of each statement " + c.cause +
                  ", and together they take " + std::to_string(bytes) + " bytes");
  }
}

}  // namespace
}  // namespace velk::asmGenerator

namespace velk::asmGenerator {
namespace {

using test::manyPieces;

// Pieces made apart and renumbered give what one generator going through the program in order
// gives: local labels defined in order (none of the branches nest), each string constant numbered
// at its first use, and the same lines whatever the number of threads.
TEST(AsmGenerator, PiecesAreNumberedAsOneGeneratorWould) {
  Arena arena;
  const microVelk::Program& program = typed(manyPieces(), arena);
  // The whole text, made on `writers` threads.
  const auto text = [&](unsigned generators, unsigned writers) {
    std::string out;
    writer::writeText(
        generateAsm(program, generators),
        [&](std::string_view piece) {
          out += piece;
          return true;
        },
        writers);
    return out;
  };
  const std::string whole = text(1, 1);
  EXPECT_EQ(text(8, 8), whole);
  EXPECT_EQ(text(3, 1), whole);
  EXPECT_EQ(text(1, 5), whole);
  std::vector<std::string> alone;
  std::istringstream lines(whole);
  for (std::string line; std::getline(lines, line);)
    alone.push_back(line);

  std::size_t locals = 0;
  std::vector<bool> seen;
  std::int64_t lastConstant = -1;
  bool ordered = true;
  for (const std::string& line : alone) {
    if (line.starts_with(".L") && line.ends_with(":") &&
        line.find_first_not_of("0123456789", 2) == line.size() - 1) {
      EXPECT_EQ(line, ".L" + std::to_string(locals) + ":");
      ++locals;
    }
    const std::size_t at = line.find("[rip + .L.str");
    if (at == std::string::npos) continue;
    const std::size_t k = std::stoul(line.substr(at + 13));
    if (k >= seen.size()) seen.resize(k + 1);
    if (!seen[k] && static_cast<std::int64_t>(k) <= lastConstant) ordered = false;
    if (!seen[k]) lastConstant = static_cast<std::int64_t>(k);
    seen[k] = true;
  }
  EXPECT_GT(locals, 2000u);
  EXPECT_TRUE(ordered);
}

// A compilation leaves nothing behind that changes the next one: labels, string constants and
// the generator's tables start afresh, so a program compiles to the same assembly after others.
TEST(AsmGenerator, EachCompilationStartsAfresh) {
  const std::string first = "begin println \"a\"; if true then skip else skip fi end";
  const std::string others[] = {
      "begin skip end",
      "begin int f(int x) is while x > 0 do x = x - 1 done; return x end "
      "println \"b\"; int y = call f(3); if y == 0 then println \"c\" else skip fi end",
      manyPieces(),
  };
  const std::string alone = test::compileSource(first);
  ASSERT_NE(alone, "");
  for (const std::string& other : others) {
    (void)test::compileSource(other);
    EXPECT_EQ(test::compileSource(first), alone);
  }
}

}  // namespace
}  // namespace velk::asmGenerator
