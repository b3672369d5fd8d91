/*
 * Runs the token parsers of the lexer on short UTF-16 inputs and checks three results: the value
 * read, the position reached and the full text of the error message. Value checks mostly go
 * through valueOf, which wraps the parser in fully, and failure checks through messageOf, which
 * formats the failure against the same input. The failure table applies fully itself while
 * building its rows, so messageOf does not add it. The tests share no state and can run in any
 * order.
 */
#include "parsing/lexer.h"

#include <gtest/gtest.h>

#include "parsing/builder.h"
#include "testing/tokenLiteral.h"

namespace velk::lexer {
namespace {

using test::operator""_tok;
using parsing::parseAll;

// Turns success into a fixed marker, so a table row whose grammar unexpectedly accepts shows up as
// a plain text mismatch. The input is passed on to the formatter because the message quotes the
// source line.
template <typename T>
std::string messageOf(const Parser<T>& p, std::u16string_view input) {
  auto out = parseAll(p, input);
  if (out.value) return "<success>";
  return parser::builder().format(out.failure, input);
}

// An empty result means that the parser failed or that it left text unread, since fully also
// demands the end of the input.
template <typename T>
std::optional<T> valueOf(const Parser<T>& p, std::u16string_view input) {
  return parseAll(fully(p), input).value;
}

// Nine escapes, each for a character of its own; any other character after a backslash is refused.
TEST(Lexer, EveryEscapeStandsForItsOwnCharacter) {
  // The expected string is built with its length, 9, because it begins with a NUL: without the
  // length it would end there and be empty.
  EXPECT_EQ(valueOf(stringLit(), u"\"\\0\\b\\t\\n\\f\\r\\\\\\'\\\"\""),
            std::u16string(u"\0\b\t\n\f\r\\'\"", 9));
  EXPECT_EQ(valueOf(charLit(), u"'\\t'"), u'\t');
  EXPECT_FALSE(valueOf(charLit(), u"'\\q'"));
}

TEST(Lexer, IntegerValues) {
  // The two extremes of the 32-bit range are both accepted, and leading zeros do not change the
  // base. The last two rows use Arabic-Indic digits: U+0664 U+0662 reads as 4 * 10 + 2 = 42.
  const std::pair<std::u16string, std::int32_t> cases[] = {
      {u"-5", -5},
      {u"+5", 5},
      {u"007", 7},
      {u"-2147483648", -2147483648},
      {u"2147483647", 2147483647},
      {u"\u0663", 3},
      {u"\u0664\u0662", 42},
  };
  for (const auto& [input, value] : cases) {
    // The narrowing keeps one byte per character, so U+0663 appears as "c" in the trace. Only the
    // label of a failure is affected, not the input parsed.
    SCOPED_TRACE(std::string(input.begin(), input.end()));
    EXPECT_EQ(valueOf(integer(), input), value);
  }
}

TEST(Lexer, LiteralValues) {
  EXPECT_EQ(valueOf(charLit(), u"'\\0'"), u'\0');
  EXPECT_EQ(valueOf(charLit(), u"'\\\"'"), u'"');
  // DEL, the last ASCII code, is taken unescaped.
  EXPECT_EQ(valueOf(charLit(), u"'\x7f'"), u'\x7f');
  EXPECT_EQ(valueOf(stringLit(), u"\"a\\nb\""), u"a\nb");
  // A # inside the quotes is content, while the one after them starts a comment that the end of
  // the input may close.
  EXPECT_EQ(valueOf(stringLit(), u"\"a#b\" # a comment at the very end"), u"a#b");
  EXPECT_EQ(valueOf(ident(), u"gr\u00f6\u00dfe"), u"gr\u00f6\u00dfe");
  EXPECT_EQ(valueOf(ident(), u"_x1"), u"_x1");
  // Keywords match whole words in their exact case, so "Begin" and "ifx" are both identifiers.
  EXPECT_EQ(valueOf(ident(), u"Begin"), u"Begin");
  EXPECT_EQ(valueOf(ident(), u"ifx"), u"ifx");
  auto intThenIdent = parsing::seq(integer(), ident());
  // No white space is needed where digits meet a letter: "1x" splits into 1 and x.
  EXPECT_EQ(valueOf(intThenIdent, u"1x"), std::make_tuple(1, std::u16string(u"x")));
  EXPECT_TRUE(valueOf("if"_tok >> "("_tok, u"if("));
  EXPECT_TRUE(valueOf(ident() >> "<="_tok >> ident(), u"x<=y"));
  EXPECT_TRUE(valueOf("-"_tok >> "-"_tok, u"--"));
  // The minus needs a digit directly after it, so the space in "- 5" refuses it. On "-55" the
  // check yields the first digit and still leaves integer() something to read.
  EXPECT_FALSE(parseAll(negateCheck(), u"- 5").value);
  EXPECT_EQ(parseAll(negateCheck() << integer(), u"-55").value, u'5');
}

// Positions: a tab moves to the next column 4k+1, a carriage return is one column, a line feed
// starts the next line.
TEST(Lexer, PositionsCountTabsAndCarriageReturns) {
  // Lines and columns start at 1, so the pair (0, 0) can only mean that the parse failed.
  auto at = [](std::u16string_view input) {
    auto out = parseAll(fully(many("skip"_tok) >> parsing::position()), input);
    return out.value ? std::make_pair(out.value->line, out.value->column) : std::make_pair(0u, 0u);
  };
  // The tab moves from column 1 to 5, and the four letters of skip then end at 9. In the next case
  // skip ends at 5 and the tab moves on to 9.
  EXPECT_EQ(at(u"\tskip"), std::make_pair(1u, 9u));
  EXPECT_EQ(at(u"skip\t"), std::make_pair(1u, 9u));
  EXPECT_EQ(at(u"skip\r\n"), std::make_pair(2u, 1u));
  EXPECT_EQ(at(u"skip\r"), std::make_pair(1u, 6u));
  EXPECT_EQ(at(u"# only a comment"), std::make_pair(1u, 17u));
}

// Every grammar is reduced to Parser<Unit>, so that parsers with different result types fit in one
// table.
struct Case {
  const char* name;
  Parser<Unit> grammar;
  std::u16string input;
  std::string message;
};

TEST(Lexer, TokenFailures) {
  // Drops the parser's value and requires the whole input to match, which is how trailing text
  // such as the second word of "end end" becomes an error.
  auto sep = [](auto p) { return fully(p.as(Unit{})); };
  // Carets span the offending token: three for the keyword end, eleven for -2147483649 without its
  // trailing space. They follow the excerpt, not the column number: after a tab the x is at column
  // 5, but the excerpt shows the tab as one space and the caret stands under the second character.
  const Case cases[] = {
      {"keyword where an identifier is required", sep(ident()), u"end",
       "(line 1, column 1):\n  unexpected keyword end\n  expected identifier\n  >end\n   ^^^"},
      {"keyword running on into a letter", sep("while"_tok), u"whilex",
       "(line 1, column 6):\n  unexpected \"x\"\n  expected end of while\n  >whilex\n        ^"},
      {"keyword in another case", sep("while"_tok), u"While",
       "(line 1, column 1):\n  unexpected identifier While\n  expected while\n  >While\n   ^^^^^"},
      {"operator that begins a longer one", sep(ident() >> "<"_tok >> ident()), u"x<=y",
       "(line 1, column 3):\n  unexpected \"=\"\n  expected end of <\n  >x<=y\n     ^"},
      {"not-equal is not a negation", sep("!"_tok >> "="_tok), u"!=",
       "(line 1, column 2):\n  unexpected \"=\"\n  expected end of !\n  >!=\n    ^"},
      {"integer beyond the range", sep(integer()), u"2147483648",
       "(line 1, column 1):\n  literal is not within the range -2147483648 to 2147483647\n"
       "  >2147483648\n   ^^^^^^^^^^"},
      {"negative integer beyond the range", sep(integer()), u"-2147483649 ",
       "(line 1, column 1):\n  literal is not within the range -2147483648 to 2147483647\n"
       "  >-2147483649 \n   ^^^^^^^^^^^"},
      {"very long integer", sep(integer()), u"123456789012345678901234567890",
       "(line 1, column 1):\n  literal is not within the range -2147483648 to 2147483647\n"
       "  >123456789012345678901234567890\n   ^^^^^^^^^^^^^^^^^^^^^^^^^^^^^^"},
      {"sign apart from its digits", sep(integer()), u"- 5",
       "(line 1, column 2):\n  unexpected space\n  expected digit\n  >- 5\n    ^"},
      {"bad escape", sep(charLit()), u"'\\q'",
       "(line 1, column 3):\n  unexpected \"q\"\n  expected end of escape sequence\n"
       "  invalid escape sequence\n  >'\\q'\n     ^"},
      {"empty character literal", sep(charLit()), u"''",
       "(line 1, column 2):\n  unexpected \"'\"\n  expected escape sequence or graphic "
       "character\n  >''\n    ^"},
      {"unescaped double quote", sep(charLit()), u"'\"'",
       "(line 1, column 2):\n  unexpected \"\"\"\n  expected escape sequence or graphic "
       "character\n  >'\"'\n    ^"},
      {"character literal cut by the end", sep(charLit()), u"'a",
       "(line 1, column 3):\n  unexpected end of input\n  expected \"'\"\n  >'a\n     ^"},
      {"non-ascii character literal", sep(charLit()), u"'\u00e9'",
       "(line 1, column 2):\n  unexpected \"\u00e9\"\n  non-ascii character\n  >'\u00e9'\n    ^"},
      {"non-ascii string literal", sep(stringLit()), u"\"caf\u00e9\" ",
       "(line 1, column 1):\n  non-ascii characters in string literal, this is not allowed\n"
       "  >\"caf\u00e9\" \n   ^^^^^^"},
      {"string broken by a line feed", sep(stringLit()), u"\"ab\ncd\"",
       "(line 1, column 4):\n  unexpected newline\n  expected \"\"\" or string character\n"
       "  >\"ab\n      ^\n  >cd\""},
      {"tab inside a string", sep(stringLit()), u"\"a\tb\"",
       "(line 1, column 3):\n  unexpected tab\n  expected \"\"\" or string character\n"
       "  >\"a b\"\n     ^"},
      {"position after a tab and a carriage return", sep("begin"_tok >> "end"_tok), u"begin\r\n\tx",
       "(line 2, column 5):\n  unexpected identifier x\n  expected end\n  >begin\r\n  > x\n"
       "    ^"},
      {"plain symbol unlabelled", sep("("_tok), u"x",
       "(line 1, column 1):\n  unexpected identifier x\n  expected \"(\"\n  >x\n   ^"},
      {"symbols under their labels", sep(ident() >> ("="_tok | "["_tok | "then"_tok)), u"x y",
       "(line 1, column 3):\n  unexpected identifier y\n  expected array index, assignment, or "
       "then\n  >x y\n     ^"},
      {"a vertical tab inside a string", sep(stringLit()), u"\"a\vb\"",
       "(line 1, column 3):\n  unexpected whitespace character\n  expected \"\"\" or string "
       "character\n  >\"a\vb\"\n     ^"},
      {"a no-break space is not white space", sep("skip"_tok), u"skip\u2003\u00a0",
       "(line 1, column 6):\n  unexpected \"\u00a0\"\n  expected end of input\n"
       "  >skip\u2003\u00a0\n        ^"},
      {"empty input", sep("begin"_tok), u"\n\n",
       "(line 3, column 1):\n  unexpected end of input\n  expected begin\n  >\n  >\n   ^"},
      {"text after the whole input", sep("end"_tok), u"end end",
       "(line 1, column 5):\n  unexpected keyword end\n  expected end of input\n  >end end\n"
       "       ^^^"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The comparison is exact, so a change to wording, label order, indentation or caret width in
    // the formatter has to be matched here.
    EXPECT_EQ(messageOf(c.grammar, c.input), c.message);
  }
}

}  // namespace
}  // namespace velk::lexer
