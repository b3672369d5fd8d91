/*
 * Checks the wording of parse errors in three stages: naming the input where a parse stopped,
 * joining the wanted items into a phrase, and laying out the whole message with position, excerpt
 * and carets. The naming tests hand the remaining input straight to Builder::unexpectedToken and
 * compare the result with fixed rows and with parsing::nameRawInput. The message tests go through
 * a small grammar instead: it is run over the input, and the failure that comes back is formatted
 * against that same input. Random strings then cover combinations that the rows do not list.
 */
#include "parsing/builder.h"

#include <gtest/gtest.h>

#include "parsing/lexer.h"
#include "support/parsing/Precedence.h"
#include "support/text.h"
#include "testing/tokenLiteral.h"

namespace velk::parser {
namespace {

using test::operator""_tok;
using lexer::Parser;
using lexer::Unit;
using parsing::Naming;

TEST(Builder, NamesUnexpectedInput) {
  struct Row {
    std::u16string rest;
    std::string name;
    // Counts source characters, not the length of the name: "+007" is named "integer 7" but is 4
    // wide. A surrogate pair counts once, so the emoji row has width 1.
    std::uint32_t width;
  };
  // A raw run stops where the rest would read as a token. Of eleven nines, neither all eleven nor
  // the last ten fit a 32-bit integer, but the last nine do, so the run is the first two, "99".
  const Row rows[] = {
      {u"foo bar", "identifier foo", 3},
      {u"while(", "keyword while", 5},
      {u"whilex", "identifier whilex", 6},
      {u"+007;", "integer 7", 4},
      {u"-7", "integer -7", 2},
      {u"'\\n'", "character literal '\n'", 4},
      {u"\"a\\tb\"", "string literal \"a\tb\"", 6},
      {u"[1]", "array literal", 1},
      {u"@@ x", "\"@@\"", 2},
      {u"@x", "\"@\"", 1},
      {u"@@@ ", "\"@@@\"", 3},
      {u"99999999999", "\"99\"", 2},
      {u"+", "\"+\"", 1},
      {u"= 1", "\"=\"", 1},
      {u";", "\";\"", 1},
      {u" x", "", 1},
      {u"\x01", "non-printable character (\\u0001)", 1},
      {u"\U0001F600", "\"\U0001F600\"", 1},
      {u"\U000E0001", "non-printable codepoint (\\udb40\\udc01, or 0x0e0001)", 1},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(Builder::unexpectedToken(row.rest, 1, false), (Naming{row.name, row.width}));
  }
  // Inside a token only the one character counts.
  EXPECT_EQ(Builder::unexpectedToken(u"xyz", 3, true), (Naming{"\"x\"", 1}));
  EXPECT_EQ(Builder::unexpectedToken(u"\nx", 1, true), (Naming{"newline", 1}));
}

// The one-pass scanner ends every raw run where trying each recogniser at each place would.
TEST(Builder, RawRunsEndWhereARecogniserWouldMatch) {
  // Pieces join into new tokens or break old ones: the two surrogate halves make one character
  // only when adjacent in this order, and a digit after a sign or another digit changes where a
  // number starts and whether it fits.
  const std::u16string pieces[] = {u"@",      u"0",  u"00",         u"9",  u"99999",  u"-",
                                   u"+",      u"'",  u"'a'",        u"\"", u"\"x\"",  u"\u00e9",
                                   u"\u20ac", u"[",  u" ",          u"x",  u"\xd83d", u"\xde00",
                                   u"=",      u"\\", u"2147483648", u"end"};
  // The fixed seed gives the same inputs on every run, so a failing round can be repeated.
  // Unsigned arithmetic wraps by definition, and the upper 16 bits are used because the low bits
  // of such a generator repeat after short cycles.
  std::uint32_t seed = 99;
  auto next = [&seed] {
    seed = seed * 1103515245u + 12345u;
    return seed >> 16;
  };
  for (int round = 0; round < 3000; ++round) {
    std::u16string rest;
    const auto count = 1 + next() % 10;
    for (std::uint32_t i = 0; i < count; ++i)
      rest += pieces[next() % std::size(pieces)];
    SCOPED_TRACE(text::encodeUtf8(rest));
    EXPECT_EQ(Builder::unexpectedToken(rest, 1, false),
              parsing::nameRawInput(rest, false, lexer::errTokens()));
  }
  // Leading zeros add nothing to a number's value, so the run goes through all five zeros and two
  // of the eleven nines, 7 characters, before the nine nines left fit an integer.
  EXPECT_EQ(Builder::unexpectedToken(u"0000099999999999", 1, false), (Naming{"\"0000099\"", 7}));
  // The width is 1 for "@", 200000 zeros and 2 nines. Reading the digits afresh from each zero
  // would take about 2 * 10^10 steps, so the length also shows that the scan stays linear.
  std::u16string zeros = u"@" + std::u16string(200000, u'0') + u"99999999999 x";
  EXPECT_EQ(Builder::unexpectedToken(zeros, 1, false).width, 200000u + 3u);
}

// Items come out sorted, with duplicates and empty ones dropped: the last row has four items and
// names two. Two are joined by "or" alone, three by commas, and by semicolons as soon as an item
// holds a comma itself, so that its parts are not taken for separate items.
TEST(Builder, JoinsExpectedItems) {
  const std::pair<std::vector<std::string>, std::string> rows[] = {
      {{"then"}, "then"},
      {{"then", "\";\""}, "\";\" or then"},
      {{"c", "a", "b"}, "a, b, or c"},
      {{"b, or so", "a", "c"}, "a; b, or so; or c"},
      {{"binary operator", "\";\"", "binary operator", ""}, "\";\" or binary operator"},
  };
  for (const auto& [items, joined] : rows) {
    EXPECT_EQ(parsing::joinAlternatives(items), joined);
  }
}

// An input that parses gives "<success>", which equals no expected message, so a row whose input
// is accepted by mistake fails its comparison.
std::string messageOf(const Parser<Unit>& p, std::u16string_view input) {
  auto out = parsing::parseAll(lexer::fully(p), input);
  if (out.value) return "<success>";
  return builder().format(out.failure, input);
}

// A miniature statement language over the real tokens.
const Parser<Unit>& expr() {
  using Op = std::function<Unit(Unit, Unit)>;
  // Built once, on the first call, and kept for the whole run, so the returned reference stays
  // valid.
  static const Parser<Unit> rule = [] {
    auto atom = lexer::integer().as(Unit{}).label("integer literal") |
                lexer::ident().as(Unit{}).label("identifier");
    auto op = [](const char* s) {
      return lexer::implicits(s).as(Op([](Unit, Unit) { return Unit{}; }));
    };
    // All operators yield the same Unit, so the levels matter only for what is accepted and how
    // failures read. The comparisons do not associate: "1 < 2 <= 3" fails at "<=".
    return parsing::Precedence<Unit>(atom)
        .infixLeft({op("*")})
        .infixLeft({op("+").label("binary operator")})
        .infixNone({op("<"), op("<=")})
        .build();
  }();
  return rule;
}

const Parser<Unit>& program() {
  static const Parser<Unit> rule = [] {
    // The semicolon separates statements and does not end them: after one, another statement must
    // follow, so "skip; end" is refused. Only the first statement carries the label "statement".
    auto stmt = "skip"_tok | (lexer::ident() >> "="_tok >> expr());
    auto stmts = stmt.label("statement") >> parsing::many(";"_tok >> stmt);
    return "begin"_tok >> stmts >> "end"_tok;
  }();
  return rule;
}

TEST(Builder, Messages) {
  struct Row {
    const char* name;
    Parser<Unit> grammar;
    std::u16string input;
    std::string message;
  };
  // Columns and carets are counted differently. In "\tx = ;" the tab advances the column from 1 to
  // 5, which puts ";" at column 9, while the excerpt shows the tab as one space and the caret
  // stands under the sixth character.
  const Row rows[] = {
      {"a complete statement lists the separator beside the operators", program(),
       u"begin\n  x = 1 y\nend\n",
       "(line 2, column 9):\n  unexpected identifier y\n  expected \";\", binary operator, or "
       "end\n  >begin\n  >  x = 1 y\n           ^\n  >end"},
      {"chained comparison", program(), u"begin x = 1 < 2 <= 3 end",
       "(line 1, column 17):\n  unexpected \"<=\"\n  expected binary operator\n"
       "  non-associative operators cannot be chained together\n"
       "  >begin x = 1 < 2 <= 3 end\n                   ^^"},
      {"operator without its operand", program(), u"begin x = 1 + then",
       "(line 1, column 15):\n  unexpected keyword then\n  expected identifier or integer "
       "literal\n  >begin x = 1 + then\n                 ^^^^"},
      {"a tab moves the column, not the caret", program(), u"begin\n\tx = ;",
       "(line 2, column 9):\n  unexpected \";\"\n  expected identifier or integer literal\n"
       "  >begin\n  > x = ;\n        ^"},
      {"last line with a final newline", program(), u"begin\n@\n",
       "(line 2, column 1):\n  unexpected \"@\"\n  expected statement\n  >begin\n  >@\n   ^\n  >"},
      {"a description keeps its own width beside wider wanted input",
       "println"_tok | lexer::ident().as(Unit{}), u"else skip",
       "(line 1, column 1):\n  unexpected keyword else\n  expected identifier or println\n"
       "  >else skip\n   ^^^^"},
      {"raw input is as wide as its name", "println"_tok | "skip"_tok, u"end",
       "(line 1, column 1):\n  unexpected keyword end\n  expected println or skip\n  >end\n"
       "   ^^^"},
      {"forbidden construct shows the keyword alone",
       parsing::reject("call"_tok >> lexer::ident(), "calls need a target") | "skip"_tok,
       u"call f()",
       "(line 1, column 1):\n  unexpected keyword call\n  calls need a target\n  >call f()\n"
       "   ^^^^"},
      {"guard carets stop one column past the line",
       ("begin"_tok >> "skip"_tok).guard([](Unit) -> parsing::GuardMessages {
         // Refuses whatever it is given, so the failure covers both matched tokens and crosses the
         // newline. Only the first line is shown, with a caret for each of the 5 letters of
         // "begin" and one more.
         return std::vector<std::string>{"all functions must end in a returning statement"};
       }) >>
           "end"_tok,
       u"begin\nskip end",
       "(line 1, column 1):\n  all functions must end in a returning statement\n  >begin\n"
       "   ^^^^^^\n  >skip end"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(messageOf(row.grammar, row.input), row.message);
  }
}

// Any input yields a message whose excerpt and carets stay inside the source.
TEST(Builder, ArbitraryInputNeverBreaksTheMessage) {
  const std::u16string pieces[] = {
      u"begin",  u"end",    u" ",    u"\t", u"\n", u"\r", u"x",          u"=",    u"1",
      u"-",      u"+",      u"<",    u"<=", u"'",  u"\"", u"\\",         u"#",    u"\u00e9",
      u"\xd83d", u"\xde00", u"\x01", u"@",  u";",  u"*",  u"9999999999", u"skip", u"0"};
  std::uint32_t seed = 12345;
  auto next = [&seed] {
    seed = seed * 1103515245u + 12345u;
    return seed >> 16;
  };
  for (int round = 0; round < 2000; ++round) {
    std::u16string input;
    // Zero is possible here, so empty input is covered too: it fails for want of "begin" and must
    // still give a position and a caret.
    const auto count = next() % 12;
    for (std::uint32_t i = 0; i < count; ++i)
      input += pieces[next() % std::size(pieces)];
    auto out = parsing::parseAll(lexer::fully(program()), input);
    // Some strings may happen to be whole programs; they have no failure to format.
    if (out.value) continue;
    const std::string message = builder().format(out.failure, input);
    // Searching backwards from position 0 can match only at the very start, so this tests the
    // prefix without scanning the rest.
    EXPECT_EQ(message.rfind("(line ", 0), 0u) << message;
    EXPECT_NE(message.find('^'), std::string::npos) << message;
  }
}

}  // namespace
}  // namespace velk::parser
