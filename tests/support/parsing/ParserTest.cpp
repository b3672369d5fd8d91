/*
 * Runs small grammars over short UTF-16 inputs and checks what the combinators report. Most checks
 * go through failureOf, which parses a whole input and turns the outcome into one string: either a
 * fixed success marker or the message rendered with the shared config. The table and precedence
 * tests compare that text with literals. Later tests hold the result fixed while one thing varies,
 * such as the order of alternatives or the presence of heads, and compare message with message or
 * State with State.
 */
#include "support/parsing/Parser.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "support/parsing/Message.h"
#include "support/parsing/Precedence.h"
#include "support/text.h"

namespace velk::parsing {
namespace {

// A tiny language: words of lower-case letters, single digits, and punctuation.
Parser<std::u16string> word() {
  auto letter = satisfy([](char16_t c) { return c >= u'a' && c <= u'z'; });
  // The label stands in for the single letters in messages, so a missing operand reads as "word",
  // as in the `a*` case of the precedence test.
  return some(letter)
      .map([](std::vector<char16_t> cs) { return std::u16string(cs.begin(), cs.end()); })
      .label("word");
}

Parser<int> digit() {
  // Yields the number rather than the character: u'7' - u'0' gives 7.
  return satisfy([](char16_t c) { return c >= u'0' && c <= u'9'; })
      .map([](char16_t c) { return int(c - u'0'); })
      .label("digit");
}

// Takes the longest run of lower-case letters at the front. Its length becomes the width of the
// name, which sets how many carets are drawn: at the start of "ax" it gives "word ax" and two
// carets.
std::optional<Naming> recogniseWord(std::u16string_view rest) {
  std::size_t n = 0;
  while (n < rest.size() && rest[n] >= u'a' && rest[n] <= u'z')
    ++n;
  // Without this, punctuation would be named as an empty word of width 0; as it is, "?" falls
  // through and is shown quoted.
  if (n == 0) return std::nullopt;
  return Naming{"word " + text::encodeUtf8(rest.substr(0, n)), static_cast<std::uint32_t>(n)};
}

std::optional<Naming> recogniseBlank(std::u16string_view rest) {
  // The emptiness test has to come first, since rest[0] on an empty view is out of range. An empty
  // name with width 1 differs from nullopt, which means that nothing was recognised.
  if (!rest.empty() && rest[0] == u' ') return Naming{"", 1};
  return std::nullopt;
}

const MessageConfig& config() {
  // Built on the first call and kept for the rest of the process, so the returned reference stays
  // valid. The two recognisers can't both match, as one needs a letter and the other a space in
  // the same place.
  static const MessageConfig c{"end of input",
                               [](std::u16string_view rest, std::uint32_t, bool in) {
                                 return nameRawInput(rest, in, {recogniseWord, recogniseBlank});
                               }};
  return c;
}

// The parsed value is dropped; only success counts. Input left over is a failure too: text("a") on
// "ab" gives "expected end of input" at column 2.
template <typename T>
std::string failureOf(const Parser<T>& p, std::u16string_view input) {
  auto out = parseAll(p, input);
  if (out.value) return "<success>";
  return renderMessage(out.failure, input, config());
}

// One row of the table. The message is the full rendering including source line and carets, or
// "<success>" when the grammar is to accept the whole input.
struct Case {
  const char* name;
  Parser<Unit> grammar;
  std::u16string input;
  std::string message;
};

// Drops the word's text so that it fits where a Parser<Unit> is wanted, as the grammars of a table
// or a choice share one type.
Parser<Unit> unit(Parser<std::u16string> p) {
  return p.as(Unit{});
}

TEST(Parser, FailureModelTable) {
  // On "ac" this fails after reading the a. Used bare, it therefore keeps a following alternative
  // from running; under atomic the a is given back and text("ac") gets its turn.
  auto ab = text("a") >> text("b");
  // The caret line is indented by three, for two spaces and ">", plus the column less one: column
  // 2 puts the caret after four spaces. Hints join a later failure only at their own offset: in
  // `opt(";") >> "x" >> "."` on "x?", the ";" belongs to offset 0 and the failure to offset 1, so
  // only "." is listed.
  const Case cases[] = {
      {"choice commits once an alternative consumed input", ab | text("ac"), u"ac",
       "(line 1, column 2):\n  unexpected word c\n  expected \"b\"\n  >ac\n    ^"},
      {"atomic lets the next alternative run", atomic(ab) | text("ac"), u"ac", "<success>"},
      {"alternatives failing in place are merged", text("x") | text("y") | text("z"), u"q",
       "(line 1, column 1):\n  unexpected word q\n  expected \"x\", \"y\", or \"z\"\n  >q\n   ^"},
      {"a group that got further wins the merge", atomic(ab) | text("c"), u"ax",
       "(line 1, column 2):\n  unexpected word x\n  expected \"b\"\n  >ax\n    ^"},
      {"hints of an optional part join a later failure",
       unit(word()) << opt(text(";")) << text("."), u"ab?",
       "(line 1, column 3):\n  unexpected \"?\"\n  expected \".\" or \";\"\n  >ab?\n     ^"},
      {"consumed input discards hints", opt(text(";")) >> text("x") >> text("."), u"x?",
       "(line 1, column 2):\n  unexpected \"?\"\n  expected \".\"\n  >x?\n    ^"},
      {"a label replaces the items at its start", (text("x") | text("y")).label("letter"), u"?",
       "(line 1, column 1):\n  unexpected \"?\"\n  expected letter\n  >?\n   ^"},
      {"a label keeps failures further inside", (text("x") >> text("y")).label("pair"), u"x?",
       "(line 1, column 2):\n  unexpected \"?\"\n  expected \"y\"\n  >x?\n    ^"},
      {"a label keeps the hints from before its part",
       opt(text(";")) >> (text("x") | text("y")).label("letter"), u"?",
       "(line 1, column 1):\n  unexpected \"?\"\n  expected \";\" or letter\n  >?\n   ^"},
      {"a label names the hints its part left without consuming",
       opt(text(";")).label("separator") >> text("."), u"?",
       "(line 1, column 1):\n  unexpected \"?\"\n  expected \".\" or separator\n  >?\n   ^"},
      {"a label names the hints its part left, even those there before",
       opt(text(";")) >> opt(text(";")).label("separator") >> text("."), u"?",
       "(line 1, column 1):\n  unexpected \"?\"\n  expected \".\", \";\", or separator\n  >?\n   "
       "^"},
      {"a label does not bring back the hints its part discarded",
       opt(text(";")) >> opt(atomic(text("a") >> text("b"))).label("ab") >> text("."), u"ax",
       "(line 1, column 1):\n  unexpected word ax\n  expected \".\"\n  >ax\n   ^^"},
      {"a message failure elsewhere discards the hints",
       opt(text(";")) >> opt(atomic(text("a") >> text("b").guard([](Unit) -> GuardMessages {
         // Refuses whatever was read, so the group fails with a message instead of expected items.
         // The opt recovers from it and this text never shows, but the earlier ";" hint is gone
         // from the list.
         return std::vector<std::string>{"no b here"};
       }))) >>
           text("."),
       u"ab", "(line 1, column 1):\n  unexpected word ab\n  expected \".\"\n  >ab\n   ^^"},
      {"a label that fails leaves itself as the hint, not its alternatives",
       opt((text("x") | text("y")).label("letter")) >> text("."), u"?",
       "(line 1, column 1):\n  unexpected \"?\"\n  expected \".\" or letter\n  >?\n   ^"},
      {"a hidden part leaves no hints", opt(text(";")).hide() >> text("."), u"?",
       "(line 1, column 1):\n  unexpected \"?\"\n  expected \".\"\n  >?\n   ^"},
      {"a failure at another offset discards the hints",
       opt(text(";")) >> (atomic(text("a") >> text("b")) | text("c")), u"ax",
       "(line 1, column 2):\n  unexpected word x\n  expected \"b\"\n  >ax\n    ^"},
      {"a message failure takes no hints",
       opt(text(";")) >> text("x").guard([](Unit) -> GuardMessages {
         // The failure lies at column 1, where the x began, which is also where the ";" hint was
         // left. The hint is still absent, as a message failure lists no expected items.
         return std::vector<std::string>{"no x here"};
       }),
       u"x", "(line 1, column 1):\n  no x here\n  >x\n   ^"},
      {"an explanation adds a reason", text("x").explain("because"), u"?",
       "(line 1, column 1):\n  unexpected \"?\"\n  expected \"x\"\n  because\n  >?\n   ^"},
      {"a hidden part names nothing", text("x").hide() | text("y"), u"?",
       "(line 1, column 1):\n  unexpected \"?\"\n  expected \"y\"\n  >?\n   ^"},
      {"many leaves a hint", many(text("x")) >> text("."), u"xx?",
       "(line 1, column 3):\n  unexpected \"?\"\n  expected \".\" or \"x\"\n  >xx?\n     ^"},
      {"reject shows the raw input at the construct's start",
       text("a") >> (reject(text("(") >> text("("), "no double parens") | text("(")), u"a(( x",
       "(line 1, column 2):\n  unexpected \"((\"\n  no double parens\n  >a(( x\n    ^^"},
      {"a reject that does not match contributes nothing",
       text("a") >> (reject(text("(") >> text("("), "no double parens") | text("(")), u"a(",
       "<success>"},
      {"end of input as unexpected item", text("a") >> text("b"), u"a",
       "(line 1, column 2):\n  unexpected end of input\n  expected \"b\"\n  >a\n    ^"},
      {"input left after the whole rule", text("a"), u"ab",
       "(line 1, column 2):\n  unexpected word b\n  expected end of input\n  >ab\n    ^"},
      {"nothing named at all", empty<Unit>(), u"x",
       "(line 1, column 1):\n  unknown parse error\n  >x\n   "},
  };
  for (const auto& c : cases) {
    // All rows share one assertion, so the trace is what tells which row failed.
    SCOPED_TRACE(c.name);
    EXPECT_EQ(failureOf(c.grammar, c.input), c.message);
  }
}

TEST(Parser, GuardFailsWithItsMessagesOverWhatThePartRead) {
  auto even = some(digit()).guard([](const std::vector<int>& ds) -> GuardMessages {
    // Returning nullopt accepts the digits; a list of strings refuses them, each string getting a
    // line of its own.
    if (ds.size() % 2 == 0) return std::nullopt;
    return std::vector<std::string>{"odd count", "of digits"};
  });
  EXPECT_EQ(failureOf(even, u"12"), "<success>");
  // The carets cover all three digits, from the start of the guarded part rather than from where
  // reading stopped.
  EXPECT_EQ(failureOf(opt(text(";")) >> even, u"123"),
            "(line 1, column 1):\n  odd count\n  of digits\n  >123\n   ^^^");
}

TEST(Parser, PositionsCountTabsAndLines) {
  auto p = text("\t") >> text("\t") >> text("\r\n") >> position();
  State st(u"\t\t\r\nx");
  auto pos = p(st);
  ASSERT_TRUE(pos);
  EXPECT_EQ(*pos, (Position{2, 1, 4}));
  // Tab stops lie four columns apart, at 1, 5, 9 and so on. After "abc" the column is 4, so the
  // tab moves just one column, to 5.
  State st2(u"abc\tx");
  st2.advance(4);
  EXPECT_EQ(st2.position(), (Position{1, 5, 4}));
  // After "abcd" the column is already on the stop at 5, so the tab moves a full four columns, to
  // 9.
  State st3(u"abcd\tx");
  st3.advance(5);
  EXPECT_EQ(st3.position(), (Position{1, 9, 5}));
}

TEST(Precedence, LevelsAssociativityAndChaining) {
  using P = Parser<std::string>;
  auto atom = word().map([](std::u16string w) { return text::encodeUtf8(w); });
  // Prefix operators add no parentheses while binary ones do, so the resulting string shows how
  // the operands were grouped. Capturing the bare pointer is enough because the operators are
  // string literals, which live as long as the program.
  auto un = [](const char* op) {
    return text(op).as(std::function<std::string(std::string)>(
        [op](std::string x) { return std::string(op) + x; }));
  };
  auto bin = [](const char* op) {
    return text(op).as(std::function<std::string(std::string, std::string)>(
        [op](std::string x, std::string y) { return "(" + x + op + y + ")"; }));
  };
  // Levels are listed from tightest to loosest: a level added later takes the earlier ones as its
  // operands, which is why `*` groups inside `<`, and `<` inside `&`.
  P expr = Precedence<std::string>(atom)
               .prefix({un("!"), un("-")})
               .infixLeft({bin("*")})
               .infixNone({bin("<")})
               .infixRight({bin("&")})
               .build();
  auto show = [&expr](std::u16string_view in) {
    auto out = parseAll(expr, in);
    return out.value ? *out.value : renderMessage(out.failure, in, config());
  };
  EXPECT_EQ(show(u"a*b*c"), "((a*b)*c)");
  EXPECT_EQ(show(u"a&b&c"), "(a&(b&c))");
  EXPECT_EQ(show(u"!-a*b<c&d"), "(((!-a*b)<c)&d)");
  // Once `a<b` is read, a second "<" is refused at column 4. "*" is still expected there, since b
  // could have gone on as a product.
  EXPECT_EQ(show(u"a<b<c"),
            "(line 1, column 4):\n  unexpected \"<\"\n  expected \"*\"\n"
            "  non-associative operators cannot be chained together\n  >a<b<c\n      ^");
  EXPECT_EQ(show(u"a*"),
            "(line 1, column 3):\n  unexpected end of input\n  expected \"!\", \"-\", or word\n"
            "  >a*\n     ^");
}

// Alternatives that fail at different offsets without consuming: a backtracking group that got
// one or two units in, tokens failing where they start, a labelled one, one that names nothing.
// However they are ordered, and whatever stands around the choice, the message is the same.
TEST(Parser, PermutedAlternativesLeaveTheSameMessage) {
  // On "aax" these fail at different depths: the first group after one unit, the two longer ones
  // after two, and the single tokens at once.
  const std::vector<Parser<Unit>> alternatives = {
      atomic(text("a") >> text("b")),
      atomic(text("a") >> text("a") >> text("z")),
      text("d").label("dee"),
      text("e").hide(),
      atomic(text("a") >> text("a") >> text("y")).label("double a"),
  };
  // The choice stands alone, is optional or repeated, follows hints left by an earlier part, and
  // sits inside a label or beside another alternative.
  const std::vector<std::function<Parser<Unit>(const Parser<Unit>&)>> contexts = {
      [](const Parser<Unit>& p) { return p; },
      [](const Parser<Unit>& p) { return opt(p) >> text("."); },
      [](const Parser<Unit>& p) { return many(p) >> text("."); },
      [](const Parser<Unit>& p) { return opt(text(";")) >> p; },
      [](const Parser<Unit>& p) { return opt(text(";")) >> opt(p) >> text("."); },
      [](const Parser<Unit>& p) { return p.label("choice") | text("f"); },
      [](const Parser<Unit>& p) { return text("f") | (p >> text(".")); },
  };
  const std::vector<std::u16string> inputs = {u"",   u"?",   u"ax",  u"aax", u"aa",
                                              u"d?", u"dd.", u"ab?", u"aay", u";ax"};
  std::vector<std::size_t> order(alternatives.size());
  // The ascending order is needed: next_permutation returns false after the last order, so only a
  // sorted start visits all 5! = 120 of them.
  for (std::size_t i = 0; i < order.size(); ++i)
    order[i] = i;
  for (std::size_t c = 0; c < contexts.size(); ++c) {
    for (const auto& input : inputs) {
      std::vector<std::size_t> permutation = order;
      std::string first;
      do {
        std::vector<Parser<Unit>> alts;
        for (std::size_t i : permutation)
          alts.push_back(alternatives[i]);
        const std::string message = failureOf(contexts[c](choice(alts)), input);
        // The first pass uses the unpermuted order, so the reference message is set before
        // anything is compared with it.
        if (permutation == order) {
          first = message;
        } else if (message != first) {
          ADD_FAILURE() << "context " << c << ", input \"" << text::encodeUtf8(input) << "\":\n"
                        << first << "\nbecomes\n"
                        << message;
          // Leaves only the loop over permutations, giving at most one report for each context and
          // input.
          break;
        }
      } while (std::next_permutation(permutation.begin(), permutation.end()));
    }
  }
}

// Items are interned for the whole process without a cap: a grammar naming hundreds of them,
// built after every other grammar of the tests, still lists each one where it fails.
TEST(Parser, AnyNumberOfItemsCanBeNamed) {
  std::vector<Parser<Unit>> alternatives;
  std::vector<std::string> labels;
  for (int i = 0; i < 300; ++i) {
    // Counting from 1000 gives every label four digits, so that text order and numeric order
    // agree.
    labels.push_back("item " + std::to_string(1000 + i));
    // The closing ";" keeps one text from being the start of another: "#1" begins "#12", but "#1;"
    // does not.
    alternatives.push_back(text("#" + std::to_string(i) + ";").label(labels.back()));
  }
  const std::string message = failureOf(opt(choice(alternatives)) >> text("."), u"?");
  // The skipped option leaves its 300 labels as hints at offset 0, where "." then fails, so the
  // message lists 301 items.
  labels.push_back("\".\"");
  EXPECT_EQ(message, "(line 1, column 1):\n  unexpected \"?\"\n  expected " +
                         joinAlternatives(labels) + "\n  >?\n   ^");
  // The last alternative matches although texts such as "#2;" and "#29;" agree with part of the
  // input before it is tried: a text that fails midway consumes nothing.
  EXPECT_EQ(failureOf(opt(choice(alternatives)) >> text("."), u"#299;."), "<success>");
}

// Heads let a choice, a repetition or an option skip parts that cannot start at the current
// unit. Each grammar is built twice, once from plain texts (with heads) and once from texts
// that hide them (always run); both must leave the same result, offset, failure and hints, from
// every input and every earlier state of the hints.
TEST(Parser, HeadsLeaveWhatTheRunsWouldHaveLeft) {
  using Leaf = std::function<Parser<Unit>(std::string_view)>;
  const Leaf headed = [](std::string_view s) { return text(s); };
  // A Parser made from a bare function carries no head, so it has to be run to find out whether it
  // matches. The text parser is captured by value because it must outlive this call.
  const Leaf unheaded = [](std::string_view s) {
    return Parser<Unit>([p = text(s)](State& st) { return p(st); });
  };
  const std::vector<std::function<Parser<Unit>(const Leaf&)>> grammars = {
      [](const Leaf& t) { return t("ab"); },
      [](const Leaf& t) { return t("x").label("ex"); },
      [](const Leaf& t) { return t("a") | t("bc").label("bee") | t("c").hide(); },
      [](const Leaf& t) { return (t("(") >> t("z")).label("group") | t(")"); },
      [](const Leaf& t) { return (t("p") | t("q")).label("pq") | t("r") | (t("s") | t("tt")); },
      [](const Leaf& t) { return atomic(t("s") >> t("u")) | t("v").hide().label("vee"); },
      [](const Leaf& t) { return countSome(t("t")).as(Unit{}) | t("w"); },
      [](const Leaf& t) { return many(t("a") | t("b").label("bee")) >> t("c"); },
      [](const Leaf& t) { return opt(t("a").label("ay")) >> (t("b") | t("d")); },
      [](const Leaf& t) { return t("k") | unit(word()) | t("é"); },
  };
  const std::vector<std::u16string> inputs = {u"", u"zz", u"a", u"c", u"é", u"  ", u"bc", u"q"};
  for (std::size_t g = 0; g < grammars.size(); ++g) {
    // No input contains "!", so every run ends in a failure, and hints left by a grammar that
    // succeeded show up in its expected items.
    const Parser<Unit> fast = grammars[g](headed) >> text("!");
    const Parser<Unit> slow = grammars[g](unheaded) >> text("!");
    for (const auto& input : inputs) {
      // Pass 0 starts without hints, pass 1 with hints at offset 0, where parsing begins, and pass
      // 2 with hints at offset 5, beyond the longest input of two units. Both states get the same
      // hints, so any difference comes from the heads.
      for (int earlier = 0; earlier < 3; ++earlier) {
        State a(input);
        State b(input);
        if (earlier > 0) {
          ItemSet items;
          items.set(internItem(ItemKind::Label, "earlier"));
          const Hints h{items, 3, earlier == 1 ? 0u : 5u};
          a.setHints(h);
          b.setHints(h);
        }
        const bool ra = fast(a).has_value();
        const bool rb = slow(b).has_value();
        const std::string where = "grammar " + std::to_string(g) + ", input \"" +
                                  text::encodeUtf8(input) + "\", hints " + std::to_string(earlier);
        // Stops the test here, as the remaining fields can't be compared usefully once one side
        // succeeded and the other did not.
        ASSERT_EQ(ra, rb) << where;
        EXPECT_EQ(a.offset(), b.offset()) << where;
        const Failure& fa = a.failure();
        const Failure& fb = b.failure();
        EXPECT_EQ(fa.occurrence, fb.occurrence) << where;
        EXPECT_EQ(fa.at, fb.at) << where;
        EXPECT_EQ(fa.expected, fb.expected) << where;
        EXPECT_EQ(fa.reasons, fb.reasons) << where;
        EXPECT_EQ(fa.unexpected, fb.unexpected) << where;
        EXPECT_EQ(fa.width, fb.width) << where;
        EXPECT_EQ(fa.insideToken, fb.insideToken) << where;
        // Hints are compared as well as the failure, because a parser that ran next would still
        // pick them up.
        EXPECT_EQ(a.hintsHere().items, b.hintsHere().items) << where;
        EXPECT_EQ(a.hintsHere().width, b.hintsHere().width) << where;
      }
    }
  }
}

}  // namespace
}  // namespace velk::parsing
