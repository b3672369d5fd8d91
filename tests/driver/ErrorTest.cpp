/*
 * Checks the text printed for semantic errors, how errors compare, and the exit status chosen for
 * a list of them. The tests build identifiers and errors by hand, with no parser or checker
 * involved, and mostly send a single error with its source through one rendering helper. They
 * compare whole reports character by character, so a changed blank, caret or newline fails. The
 * last test goes through Main::reportErrors instead and uses the same helper to build the text it
 * expects.
 */
#include "driver/Error.h"

#include <gtest/gtest.h>

#include <sstream>

#include "driver/Main.h"

namespace velk {
namespace {

using types::SemType;

// GoogleTest creates a new fixture for each test, so each starts with an empty arena, and
// identifiers made in a test body stay valid until that body ends.
class ErrorTest : public ::testing::Test {
 protected:
  // The uid matters to equality and toString alone; no report text shows it, so the rendering
  // tests leave it at -1. Line and column are taken as given and are never compared with a source.
  const ast::Ident* ident(std::u16string v, std::int32_t line, std::int32_t column,
                          std::int32_t uid = -1) {
    // The node is reached through a pointer to const and yet its uid is set afterwards, which
    // compiles only because that field is mutable.
    const ast::Ident* id = ast::make<ast::Ident>(arena_, std::move(v), ast::Position{line, column});
    id->uid = uid;
    return id;
  }

  // Renders one error by itself. The source is passed separately because an error carries a
  // position but no text, so the same error can be shown against any source.
  static std::string render(const Error& error, std::u16string_view source) {
    std::ostringstream out;
    printReports({error}, text::LineIndex(source), out);
    return out.str();
  }

  Arena arena_;
};

// One report for each kind of error. After the message come the line before, the line itself, the
// caret line and the line after. Source lines are prefixed by "  >", three characters, so a caret
// for column c follows c + 2 blanks: column 3 gives 5.
TEST_F(ErrorTest, ReportsOfEachCase) {
  const std::u16string program = u"begin\n  x = 1\nend";
  const std::u16string callSource = u"begin\n  int r = call f(1, 2)\nend\n";
  EXPECT_EQ(render(Error::UndeclaredVariable{ident(u"x", 2, 3)}, program),
            "Semantic error:\n(line 2, column 3):\nUndeclared variable x\n"
            "  >begin\n  >  x = 1\n     ^\n  >end\n");

  // An identifier is underlined over its whole name: five letters give five carets, after 9 + 2 =
  // 11 blanks.
  EXPECT_EQ(
      render(Error::DuplicateDeclaration{ident(u"total", 2, 9)}, u"begin\n  int total = 1\nend"),
      "Semantic error:\n(line 2, column 9):\nDuplicate declaration of identifier total\n"
      "  >begin\n  >  int total = 1\n           ^^^^^\n  >end\n");

  EXPECT_EQ(render(Error::UndefinedFunction{ident(u"f", 2, 20)}, callSource),
            "Semantic error:\n(line 2, column 20):\nUndefined function f\n"
            "  >begin\n  >  int r = call f(1, 2)\n                      ^\n  >end\n");

  // One parameter, two arguments: the word stays plural and the caret is one wide, whatever
  // the name's length.
  EXPECT_EQ(
      render(Error::FunctionParamsMismatch{ident(u"fun", 2, 20), 1, 2,
                                           types::FuncType{SemType::Bool(), {SemType::Int()}}},
             callSource),
      "Semantic error:\n(line 2, column 20):\nFunction expects 1 parameters, got 2\n"
      "(function fun has type (int) -> bool)\n"
      "  >begin\n  >  int r = call f(1, 2)\n                      ^\n  >end\n");
  // An empty parameter list prints as "()". With a source of one line, both neighbours are still
  // printed, as bare "  >" lines.
  EXPECT_EQ(render(Error::FunctionParamsMismatch{ident(u"g", 1, 1), 0, 2,
                                                 types::FuncType{SemType::Int(), {}}},
                   u"x"),
            "Semantic error:\n(line 1, column 1):\nFunction expects 0 parameters, got 2\n"
            "(function g has type () -> int)\n  >\n  >x\n   ^\n  >\n");
  // The return type comes first in FuncType but last in the text. An unknown type inside a pair is
  // spelled out, while an array of unknown elements prints as plain "array".
  EXPECT_EQ(
      render(Error::FunctionParamsMismatch{ident(u"h", 1, 1), 2, 0,
                                           types::FuncType{
                                               SemType::Array(SemType::Char()),
                                               {SemType::Pair(SemType::Int(), SemType::Unknown()),
                                                SemType::Array(SemType::Unknown())}}},
             u"x"),
      "Semantic error:\n(line 1, column 1):\nFunction expects 2 parameters, got 0\n"
      "(function h has type (pair(int, <unknown-type>), array) -> char[])\n  >\n  >x\n   ^\n  >\n");

  // This error holds a position and no identifier, so there is no name to measure and the caret is
  // one wide. The first type is the expected one, the second the one found.
  EXPECT_EQ(render(
                Error::TypeMismatch{
                    {2, 7}, SemType::Int(), SemType::Bool(), "assignment must have type int"},
                program),
            "Semantic error:\n(line 2, column 7):\nType mismatch: assignment must have type int\n"
            "Expected: int\nGot: bool\n  >begin\n  >  x = 1\n         ^\n  >end\n");

  EXPECT_EQ(render(Error::SemanticError{{2, 3}, "main function must not return"}, program),
            "Semantic error:\n(line 2, column 3):\nmain function must not return\n"
            "  >begin\n  >  x = 1\n     ^\n  >end\n");

  // An internal error keeps the "Semantic error:" heading and differs in the prefix of its
  // message; its effect on the exit status is tested further down.
  EXPECT_EQ(render(Error::InternalError{{2, 3}, "fst must be applied to a pair"}, program),
            "Semantic error:\n(line 2, column 3):\nInternal error: fst must be applied to a pair\n"
            "  >begin\n  >  x = 1\n     ^\n  >end\n");
}

TEST_F(ErrorTest, ExcerptEdges) {
  // The excerpt is what must follow the message, caret line included. Width is the length of the
  // name to underline, in UTF-16 units. In the surrogate case, 65535 letters put the two halves at
  // units 65536 and 65537, so a cut after 65536 units would separate them.
  const struct {
    const char* name;
    std::u16string source;
    ast::Position pos;
    std::int32_t width;
    std::string excerpt;
  } cases[] = {
      {"first line has an empty previous line",
       u"begin\nskip\nend",
       {1, 1},
       5,
       "  >\n  >begin\n   ^^^^^\n  >skip\n"},
      {"last line has an empty next line",
       u"begin\nend",
       {2, 1},
       1,
       "  >begin\n  >end\n   ^\n  >\n"},
      {"also when the file ends with empty lines",
       u"begin\nend\n\n\n",
       {2, 1},
       1,
       "  >begin\n  >end\n   ^\n  >\n"},
      {"an empty neighbour in the middle",
       u"begin\n\nx\n\nend",
       {3, 1},
       1,
       "  >\n  >x\n   ^\n  >\n"},
      {"five characters at column 9",
       u"begin\n  x := abcde\nend",
       {2, 9},
       5,
       "  >begin\n  >  x := abcde\n" + std::string(11, ' ') + "^^^^^\n  >end\n"},
      {"carriage returns stay in source lines, not in the caret line",
       u"begin\r\n  skip\r\nend\r\n",
       {2, 3},
       1,
       "  >begin\r\n  >  skip\r\n     ^\n  >end\r\n"},
      {"tabs are printed unchanged, carets from the column alone",
       u"begin\n\tx\nend",
       {2, 5},
       1,
       "  >begin\n  >\tx\n       ^\n  >end\n"},
      {"carets are not clipped at the end of the line",
       u"ab\ncd",
       {1, 2},
       6,
       "  >\n  >ab\n    ^^^^^^\n  >cd\n"},
      {"non-ASCII text is printed as UTF-8",
       u"\u00e9t\u00e9\nx",
       {2, 1},
       1,
       "  >\xc3\xa9t\xc3\xa9\n  >x\n   ^\n  >\n"},
      // Reports are written in pieces of 64 KiB: no piece may split a character or lose a byte.
      {"a line longer than a piece, a surrogate pair where it would be cut",
       std::u16string(65535, u'x') + u"\U0001D49Cy",
       {1, 1},
       1,
       "  >\n  >" + std::string(65535, 'x') + "\xF0\x9D\x92\x9Cy\n   ^\n  >\n"},
      {"blanks and carets longer than a piece",
       u"a\n" + std::u16string(200000, u'n'),
       {2, 70001},
       100000,
       "  >a\n  >" + std::string(200000, 'n') + "\n" + std::string(70003, ' ') +
           std::string(100000, '^') + "\n  >\n"},
  };
  // A name of `width` letters at the position underlines it whole.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Undeclared variables are used because their caret count follows the name, which lets a case
    // ask for any width, even one that runs past the end of its line.
    const std::u16string name(static_cast<std::size_t>(c.width), u'n');
    const std::string report =
        render(Error::UndeclaredVariable{ident(name, c.pos.line, c.pos.column)}, c.source);
    // The name is plain ASCII, so its UTF-16 length is also its length in bytes here.
    const std::string message = "Semantic error:\n(line " + std::to_string(c.pos.line) +
                                ", column " + std::to_string(c.pos.column) +
                                "):\nUndeclared variable " + std::string(name.size(), 'n') + "\n";
    EXPECT_EQ(report, message + c.excerpt);
  }
}

// The printed name takes four bytes in UTF-8, so two carets rule out counting bytes as well as
// letters.
TEST_F(ErrorTest, NameWidthCountsUtf16CodeUnits) {
  // U+1D49C is one letter but two code units, so it gets two carets.
  EXPECT_EQ(render(Error::UndeclaredVariable{ident(u"\U0001D49C", 1, 1)}, u"\U0001D49C"),
            "Semantic error:\n(line 1, column 1):\nUndeclared variable \xF0\x9D\x92\x9C\n"
            "  >\n  >\xF0\x9D\x92\x9C\n   ^^\n  >\n");
}

// Two errors are equal when they are of the same kind and their fields are equal; an identifier
// counts by its uid, not by where it stands.
TEST_F(ErrorTest, Equality) {
  const Error xHere = Error::UndeclaredVariable{ident(u"x", 1, 1, 0)};
  const Error xThere = Error::UndeclaredVariable{ident(u"x", 7, 9, 0)};
  const Error xRenumbered = Error::UndeclaredVariable{ident(u"x", 1, 1, 1)};
  const Error xAsDuplicate = Error::DuplicateDeclaration{ident(u"x", 1, 1, 0)};
  EXPECT_EQ(xHere, xThere);  // positions of identifiers never count
  EXPECT_NE(xHere, xRenumbered);
  EXPECT_NE(xHere, xAsDuplicate);

  // Same position and same message, so only the kind tells these two apart.
  const Error semantic = Error::SemanticError{{1, 2}, "m"};
  const Error internal = Error::InternalError{{1, 2}, "m"};
  EXPECT_NE(semantic, internal);
  EXPECT_EQ(semantic, Error(Error::SemanticError{{1, 2}, "m"}));
  // Unlike an identifier's position, one held by the error itself does count.
  EXPECT_NE(semantic, Error(Error::SemanticError{{1, 3}, "m"}));

  const Error mismatch = Error::TypeMismatch{{1, 2}, SemType::Int(), SemType::Bool(), "m"};
  EXPECT_EQ(mismatch, Error(Error::TypeMismatch{{1, 2}, SemType::Int(), SemType::Bool(), "m"}));
  // Swapping the expected and the found type gives a different error.
  EXPECT_NE(mismatch, Error(Error::TypeMismatch{{1, 2}, SemType::Bool(), SemType::Int(), "m"}));

  // The text form agrees with equality: an identifier shows its name and uid without a position,
  // while an error's own position is shown.
  EXPECT_EQ(xHere.toString(), "UndeclaredVariable(Ident(x,0))");
  EXPECT_EQ(internal.toString(), "InternalError(Position(1,2),m)");
}

// One internal error anywhere in the list turns the status from 200 into 201, and the reports
// after it are still printed.
TEST_F(ErrorTest, StatusRulePrintsEveryReportThenDecides) {
  const std::u16string source = u"begin\n  x = y\nend";
  const text::LineIndex lines(source);
  const Error undeclared = Error::UndeclaredVariable{ident(u"y", 2, 7)};
  const Error internal = Error::InternalError{{2, 3}, "snd must be applied to a pair"};
  const Error mismatch = Error::TypeMismatch{{2, 7}, SemType::Int(), SemType::Char(), "m"};
  const struct {
    const char* name;
    std::vector<Error> errors;
    int status;
  } cases[] = {
      {"one ordinary error", {undeclared}, 200},
      {"many ordinary errors, also equal ones", {undeclared, undeclared, mismatch}, 200},
      {"only an internal error", {internal}, 201},
      {"an internal error among others", {undeclared, internal, mismatch}, 201},
      // One buffer serves every report: none keeps a part of the one before.
      {"a short report after a long one", {mismatch, undeclared}, 200},
      {"thousands of reports", std::vector<Error>(5000, mismatch), 200},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::ostringstream out, expected;
    EXPECT_EQ(Main::reportErrors(c.errors, lines, out), c.status);
    // The expected output is the reports rendered one at a time and joined, so there is no
    // separator, summary or merging: an error listed twice is printed twice.
    for (const Error& error : c.errors)
      expected << render(error, source);
    EXPECT_EQ(out.str(), expected.str());
  }
}

}  // namespace
}  // namespace velk
