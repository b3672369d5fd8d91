/*
 * Turns UTF-16 source text into tokens for the combinator grammar: each token parser reads a
 * `State`, and on failure raises what was found there and what was wanted. The bare parsers stop
 * right at the token's end, and `lexeme` wraps them for the grammar so that trailing white space
 * and comments are skipped as well. For wording errors, `errTokens` runs the bare parsers over the
 * text at hand to name what stands there, and `rawRunLength` measures text that starts with
 * nothing nameable. These two depend on the same token parsers, so a change to what a token
 * accepts also changes how errors are named. The parsers are mostly function-local statics, built
 * at first use and then shared.
 */
#include "parsing/lexer.h"

#include <algorithm>
#include <initializer_list>
#include <string>

#include "support/text.h"

namespace velk::lexer {
namespace {

using parsing::Failure;
using parsing::ItemKind;
using parsing::Naming;
using parsing::Position;
using parsing::State;
using parsing::Unexpected;

using tokens::digitValue;
using tokens::isGraphic;
using tokens::isIdentLetter;
using tokens::isIdentStart;
using tokens::isKeyword;
using tokens::isWhiteSpace;
using tokens::maxInt;

using tokens::maxSignificantDigits;

// "literal is not within the range -2147483648 to 2147483647", written from the range itself.
const std::string& rangeMessage() {
  static const std::string message = "literal is not within the range " +
                                     std::to_string(tokens::minInt) + " to " +
                                     std::to_string(maxInt);
  return message;
}
constexpr std::string_view nonAsciiStringMessage =
    "non-ascii characters in string literal, this is not allowed";

// Widens each byte to one UTF-16 unit without decoding, so the text must be ASCII.
std::u16string units(std::string_view ascii) {
  return std::u16string(ascii.begin(), ascii.end());
}

parsing::ItemId label(std::string_view text) {
  return parsing::internItem(ItemKind::Label, text);
}
parsing::ItemId raw(std::string_view text) {
  return parsing::internItem(ItemKind::Raw, text);
}

// Fails here: raw input of `width` found, `expected` wanted.
void failHere(State& st, std::initializer_list<parsing::ItemId> expected, std::uint32_t width = 1) {
  // The failure is filled in where the state keeps it, so the expected items must be set before
  // `raise` is called.
  Failure& f = st.failHere(Unexpected::Raw, width);
  for (auto item : expected)
    f.expected.set(item);
  st.raise();
}

// Fails with the token's own message over everything read since `start`, input left consumed.
void failWithMessage(State& st, const Position& start, std::string_view message) {
  // The failure is placed at the token's start, not where reading stopped. A literal read from
  // offset 5 to offset 16 is reported at 5 with width 11, so call this only after the whole token
  // has been consumed.
  Failure f;
  f.isMessage = true;
  f.occurrence = start.offset;
  f.at = start;
  f.width = st.offset() - start.offset;
  f.messages = std::make_shared<const std::vector<std::string>>(1, std::string(message));
  st.raise(std::move(f));
}

// A token: a failure past its first character lies inside it, and white space follows it.
template <typename T>
Parser<T> lexeme(Parser<T> p) {
  // The wrapper passes on the inner parser's head, since skipping white space afterwards does not
  // change how the token may begin.
  parsing::HeadPtr head = p.head();
  return Parser<T>([p](State& st) -> std::optional<T> {
           const std::uint32_t start = st.offset();
           auto r = p(st);
           if (!r) {
             Failure& f = st.failure();
             // A failure at the first character means that the token is not there at all, while
             // one further on means that it began and broke off. For `-x` read as an integer the
             // failure lies one unit past the start, so it is marked. Failures made by
             // `failWithMessage` sit at the start and are not marked here.
             if (f.at.offset > start) f.insideToken = true;
             return r;
           }
           // Reached only after a match, so a failed token skips no white space. The result can be
           // dropped because `whiteSpace` cannot fail.
           whiteSpace()(st);
           return r;
         })
      .withHead(std::move(head));
}

// The head of a token failing with `item` expected where none of `firsts` starts it.
parsing::HeadPtr headOf(std::u16string_view firsts, bool nonAscii, parsing::ItemId item,
                        std::uint32_t width) {
  parsing::ItemSet items;
  items.set(item);
  return parsing::tokenHead(firsts, nonAscii, items, width);
}

std::size_t identLength(std::u16string_view rest) {
  // Zero means that no identifier starts here. The first unit has a test of its own, as
  // `isIdentStart` and `isIdentLetter` are separate sets.
  if (rest.empty() || !isIdentStart(rest[0])) return 0;
  std::size_t n = 1;
  while (n < rest.size() && isIdentLetter(rest[n]))
    ++n;
  return n;
}

// The escape after a backslash that has been read; fails at the unit after it.
std::optional<char16_t> escape(State& st) {
  if (st.has()) {
    // A negative code marks a unit that is no escape. Both that and the end of input fall through
    // to the failure below, and the offending unit is not consumed.
    const std::int32_t code = tokens::escapeCode(st.peek());
    if (code >= 0) {
      st.advance(1);
      return static_cast<char16_t>(code);
    }
  }
  static const auto endOfEscape = label("end of escape sequence");
  static const auto invalid = parsing::internReason("invalid escape sequence");
  Failure f = st.failureHere(Unexpected::Raw, 1);
  f.expected.set(endOfEscape);
  f.reasons.set(invalid);
  st.raise(std::move(f));
  return std::nullopt;
}

// Reads the longest run of identifier letters and then refuses it if it is a keyword. The refusal
// happens before `advance`, so the input stays at the word's start and the failure's width covers
// the whole word.
const Parser<std::u16string>& identToken() {
  static const Parser<std::u16string> p([](State& st) -> std::optional<std::u16string> {
    static const auto identifier = label("identifier");
    const std::size_t n = identLength(st.rest());
    if (n == 0) {
      failHere(st, {identifier});
      return std::nullopt;
    }
    // What a keyword found in place of a name is called, each interned once.
    static const std::array<parsing::DescriptionId, tokens::wordCount> keywordDescriptions = [] {
      // The array is indexed by the numeric value of `Word`, so `wordCount` must stay above the
      // value of each keyword. Slots without a keyword row keep a default id. The slot of
      // `Word::Ident` is not read, because the lookup happens only for other words.
      std::array<parsing::DescriptionId, tokens::wordCount> ids{};
      for (const tokens::KeywordRow& k : tokens::keywords)
        ids[static_cast<std::size_t>(k.word)] =
            parsing::internDescription("keyword " + std::string(k.text));
      return ids;
    }();
    const std::u16string_view word = st.rest().substr(0, n);
    const tokens::Word w = tokens::wordOf(word);
    if (w != tokens::Word::Ident) {
      Failure f = st.failureHere(Unexpected::Description, static_cast<std::uint32_t>(n));
      f.description = keywordDescriptions[static_cast<std::size_t>(w)];
      f.descriptionWidth = static_cast<std::uint32_t>(n);
      f.expected.set(identifier);
      st.raise(std::move(f));
      return std::nullopt;
    }
    st.advance(n);
    // `word` is a view into the source, so the caller is given a copy of its own.
    return std::u16string(word);
  });
  return p;
}

const auto& digitLabel() {
  static const auto digit = label("digit");
  return digit;
}

const Parser<std::int32_t>& integerToken() {
  static const Parser<std::int32_t> p =
      Parser<std::int32_t>([](State& st) -> std::optional<std::int32_t> {
        const auto digit = digitLabel();
        const Position start = st.position();
        const bool negative = st.has() && st.peek() == u'-';
        // Counts the sign as 0 or 1 units, so that the next test can look at the place where the
        // first digit must stand without consuming anything.
        const std::size_t sign = st.has() && tokens::isSign(st.peek()) ? 1 : 0;
        if (!st.has(sign) || !digitValue(st.peek(sign))) {
          // Stepping over the sign first puts the failure where the digit is missing, and going
          // back afterwards leaves the input unconsumed. For `-x` at offset 0 the failure lies at
          // 1 while the state returns to 0. Swapping the two steps would put the failure on the
          // sign.
          st.advance(sign);
          failHere(st, {digit});
          st.backtrack(start);
          return std::nullopt;
        }
        st.advance(sign);
        tokens::IntegerValue value;
        // All digits are consumed even once the value is too large, so that the range message
        // spans the whole literal.
        while (st.has()) {
          auto d = digitValue(st.peek());
          if (!d) break;
          value.add(*d);
          st.advance(1);
        }
        // The sign takes part in the check because the range is lopsided: 2147483648 fits after a
        // minus but not without one.
        if (!value.fits(negative)) {
          failWithMessage(st, start, rangeMessage());
          return std::nullopt;
        }
        // Both signs are listed as first characters although a sign alone is no integer: that case
        // fails one unit later, inside the token.
        return value.value(negative);
      }).withHead(headOf(u"0123456789+-", true, digitLabel(), 1));
  return p;
}

const Parser<char16_t>& charToken() {
  // Reads a quote, exactly one character or escape, and a closing quote. In `'ab'` the failure
  // falls on `b`, where the closing quote is expected. Once the opening quote is read, failures
  // leave the input consumed.
  static const Parser<char16_t> p = Parser<char16_t>([](State& st) -> std::optional<char16_t> {
                                      static const auto quote = raw("'");
                                      static const auto escapeSequence = label("escape sequence");
                                      static const auto graphic = label("graphic character");
                                      static const auto nonAscii =
                                          parsing::internReason("non-ascii character");
                                      if (!st.has() || st.peek() != u'\'') {
                                        failHere(st, {quote});
                                        return std::nullopt;
                                      }
                                      st.advance(1);
                                      std::optional<char16_t> c;
                                      if (st.has() && st.peek() == u'\\') {
                                        st.advance(1);
                                        c = escape(st);
                                        if (!c) return std::nullopt;
                                      } else if (st.has() && isGraphic(st.peek())) {
                                        c = st.peek();
                                        if (!tokens::isAscii(*c)) {
                                          // The character is read before it is refused, so the
                                          // failure counts as after consumed input and names only
                                          // what was found.
                                          Failure f = st.failureHere(Unexpected::Raw, 1);
                                          f.reasons.set(nonAscii);
                                          st.advance(1);
                                          st.raise(std::move(f));
                                          return std::nullopt;
                                        }
                                        st.advance(1);
                                      } else {
                                        // Reached at the end of input or at a unit that is neither
                                        // a backslash nor graphic.
                                        failHere(st, {escapeSequence, graphic});
                                        return std::nullopt;
                                      }
                                      if (!st.has() || st.peek() != u'\'') {
                                        failHere(st, {quote});
                                        return std::nullopt;
                                      }
                                      st.advance(1);
                                      return c;
                                    }).withHead(headOf(u"'", false, raw("'"), 1));
  return p;
}

const Parser<std::u16string>& stringToken() {
  static const Parser<std::u16string> p =
      Parser<std::u16string>([](State& st) -> std::optional<std::u16string> {
        static const auto quote = raw("\"");
        static const auto stringChar = label("string character");
        const Position start = st.position();
        if (!st.has() || st.peek() != u'"') {
          failHere(st, {quote});
          return std::nullopt;
        }
        st.advance(1);
        std::u16string out;
        // Non-ASCII characters are noted here and refused only after the closing quote, so an
        // unterminated string or a bad escape is reported in preference to them. Escapes do not
        // touch the flag, as it concerns the characters written in the source.
        bool ascii = true;
        for (;;) {
          if (!st.has()) {
            failHere(st, {stringChar, quote});
            return std::nullopt;
          }
          const char16_t c = st.peek();
          // The quote must be tested before `isGraphic`, or a graphic quote would be taken into
          // the text and the string would not end.
          if (c == u'"') break;
          if (c == u'\\') {
            st.advance(1);
            auto e = escape(st);
            if (!e) return std::nullopt;
            out += *e;
          } else if (isGraphic(c)) {
            ascii = ascii && tokens::isAscii(c);
            out += c;
            st.advance(1);
          } else {
            failHere(st, {stringChar, quote});
            return std::nullopt;
          }
        }
        // The closing quote is consumed before the ASCII check so that the message covers it too:
        // a literal with one non-ASCII unit between its quotes gets width 3.
        st.advance(1);
        if (!ascii) {
          failWithMessage(st, start, nonAsciiStringMessage);
          return std::nullopt;
        }
        return out;
      }).withHead(headOf(u"\"", false, raw("\""), 1));
  return p;
}

// The symbol parser without trailing white space: keyword, operator or plain symbol.
Parser<Unit> symbolToken(std::string_view symbol) {
  const std::u16string s = units(symbol);
  const bool keyword = isKeyword(s);
  const bool isOperator = tokens::isSymbolOperator(symbol);
  auto named = tokens::labelOf(symbol);
  // A name from `labelOf` comes first, then a keyword's or operator's own text as a label. Other
  // symbols are expected as raw text.
  const auto expected = named ? label(*named) : keyword || isOperator ? label(symbol) : raw(symbol);
  // Longer operators that begin with this one; the rest of each must not follow it.
  std::vector<std::u16string> longer;
  if (isOperator) {
    for (const tokens::OperatorRow& row : tokens::operators) {
      const std::string_view o = row.text;
      // The strict size test keeps the symbol itself out of the list. If the table holds `<` and
      // `<=`, then `<` gets the rest `=`.
      if (o.size() > symbol.size() && o.substr(0, symbol.size()) == symbol) {
        longer.push_back(units(o.substr(symbol.size())));
      }
    }
    // The longest rest comes first because the parser keeps the first one that matches: with rests
    // `==` and `=`, input continuing with `==` must give width 2, not 1.
    std::sort(longer.begin(), longer.end(),
              [](const auto& a, const auto& b) { return a.size() > b.size(); });
  }
  const auto endOf = label("end of " + std::string(symbol));
  const auto width = static_cast<std::uint32_t>(s.size());
  // An empty symbol has no first character to build a head from, so it gets none.
  parsing::HeadPtr head = s.empty() ? nullptr : headOf(s.substr(0, 1), false, expected, width);
  // Captures by value, as the parser outlives this call and its locals.
  return Parser<Unit>([=](State& st) -> std::optional<Unit> {
           if (!st.lookingAt(s)) {
             failHere(st, {expected}, static_cast<std::uint32_t>(s.size()));
             return std::nullopt;
           }
           const std::u16string_view after = st.rest().substr(s.size());
           std::uint32_t blocked = 0;
           // Keeps a keyword from matching the front of a longer word: if `if` is a keyword,
           // `iffy` does not match it.
           if (keyword && !after.empty() && isIdentLetter(after[0])) blocked = 1;
           for (const auto& r : longer) {
             if (blocked == 0 && after.substr(0, r.size()) == r) {
               blocked = static_cast<std::uint32_t>(r.size());
             }
           }
           if (blocked > 0) {
             // Advancing past the symbol makes the failure point at what wrongly follows it. Going
             // back then leaves the input untouched, so that another rule can still read the
             // longer operator or word.
             const Position start = st.position();
             st.advance(s.size());
             failHere(st, {endOf}, blocked);
             st.backtrack(start);
             return std::nullopt;
           }
           st.advance(s.size());
           return Unit{};
         })
      .withHead(std::move(head));
}

// Runs a token parser alone over `rest`; its result and width when it matches there.
template <typename T>
std::optional<std::pair<T, std::uint32_t>> lookAt(const Parser<T>& p, std::u16string_view rest) {
  // A fresh state keeps the trial's failure and position away from the parse in progress. It
  // starts at the beginning of `rest`, so its final offset is the token's width.
  State st(rest);
  auto r = p(st);
  if (!r) return std::nullopt;
  return std::make_pair(std::move(*r), st.offset());
}

}  // namespace

const Parser<Unit>& whiteSpace() {
  static const Parser<Unit> p([](State& st) -> std::optional<Unit> {
    // Alternates between white space and comments until neither is found, so any mixture is
    // skipped. A comment length of 0 means that none starts here. Finding nothing to skip is still
    // a success.
    while (st.has()) {
      if (isWhiteSpace(st.peek())) {
        st.advance(1);
      } else if (const std::size_t comment = tokens::commentLength(st.rest())) {
        st.advance(comment);
      } else {
        break;
      }
    }
    return Unit{};
  });
  return p;
}

const Parser<std::u16string>& ident() {
  static const Parser<std::u16string> p = lexeme(identToken());
  return p;
}

const Parser<std::int32_t>& integer() {
  static const Parser<std::int32_t> p = lexeme(integerToken());
  return p;
}

const Parser<char16_t>& charLit() {
  static const Parser<char16_t> p = lexeme(charToken());
  return p;
}

const Parser<std::u16string>& stringLit() {
  static const Parser<std::u16string> p = lexeme(stringToken());
  return p;
}

// Made afresh at each call, with nothing kept between calls: the rules that write a symbol are
// function-local statics, built once each (and safely when several threads parse at once), so
// every token parser is built once per place a rule writes it.
Parser<Unit> implicits(std::string_view symbol) {
  return lexeme(symbolToken(symbol));
}

const Parser<char16_t>& negateCheck() {
  // Uses the bare symbol, not `implicits`, so that the digit must touch the minus: `-5` matches
  // and yields `5`, while `- 5` fails. A match consumes the digit as well, so a caller that wants
  // to read the number must run this as a lookahead.
  static const Parser<char16_t> p =
      symbolToken("-") >> parsing::satisfy([](char16_t c) { return digitValue(c).has_value(); });
  return p;
}

// Each recogniser gives a name and a width for what begins `rest`, or nothing. The bare token
// parsers are used so that the width leaves out white space after the token. A keyword is refused
// by the identifier recogniser and named by its own one further down.
const std::vector<parsing::Recogniser>& errTokens() {
  static const std::vector<parsing::Recogniser> recognisers = [] {
    std::vector<parsing::Recogniser> rs;
    rs.emplace_back([](std::u16string_view rest) -> std::optional<Naming> {
      auto m = lookAt(identToken(), rest);
      if (!m) return std::nullopt;
      return Naming{"identifier " + text::encodeUtf8(m->first), m->second};
    });
    rs.emplace_back([](std::u16string_view rest) -> std::optional<Naming> {
      // A literal with more significant digits than the range allows never fits; looking no
      // further keeps naming a long run of digits linear.
      std::size_t i = rest.empty() || !tokens::isSign(rest[0]) ? 0 : 1;
      // Leading zeros are not significant and must be skipped before counting, or a small number
      // padded with many zeros would go unnamed.
      while (i < rest.size() && digitValue(rest[i]) == 0)
        ++i;
      std::size_t significant = 0;
      while (i + significant < rest.size() && digitValue(rest[i + significant])) {
        if (++significant > maxSignificantDigits) return std::nullopt;
      }
      auto m = lookAt(integerToken(), rest);
      if (!m) return std::nullopt;
      return Naming{"integer " + std::to_string(m->first), m->second};
    });
    rs.emplace_back([](std::u16string_view rest) -> std::optional<Naming> {
      auto m = lookAt(charToken(), rest);
      if (!m) return std::nullopt;
      return Naming{"character literal '" + text::encodeUtf8(std::u16string(1, m->first)) + "'",
                    m->second};
    });
    rs.emplace_back([](std::u16string_view rest) -> std::optional<Naming> {
      auto m = lookAt(stringToken(), rest);
      if (!m) return std::nullopt;
      return Naming{"string literal \"" + text::encodeUtf8(m->first) + "\"", m->second};
    });
    rs.emplace_back([](std::u16string_view rest) -> std::optional<Naming> {
      if (rest.empty() || rest[0] != u'[') return std::nullopt;
      return Naming{"array literal", 1};
    });
    rs.emplace_back([](std::u16string_view rest) -> std::optional<Naming> {
      if (rest.empty() || !isWhiteSpace(rest[0])) return std::nullopt;
      return Naming{"", 1};
    });
    for (const tokens::KeywordRow& row : tokens::keywords) {
      const std::string_view k = row.text;
      // The symbol parser is built once, when the list is made, and kept in the recogniser, so
      // that naming does not rebuild it for each look.
      rs.emplace_back([k, p = symbolToken(k)](std::u16string_view rest) -> std::optional<Naming> {
        auto m = lookAt(p, rest);
        if (!m) return std::nullopt;
        return Naming{"keyword " + std::string(k), m->second};
      });
    }
    return rs;
  }();
  return recognisers;
}

namespace {

// The value of the digits rest[from, to), at most `maxSignificantDigits` of them.
std::int64_t digitsValue(std::u16string_view rest, std::size_t from, std::size_t to) {
  // The places must all hold digits, since `digitValue` is dereferenced unchecked. The digit limit
  // keeps the sum within 64 bits, so callers must check the length first.
  std::int64_t value = 0;
  for (std::size_t i = from; i < to; ++i)
    value = value * 10 + *digitValue(rest[i]);
  return value;
}

// Whether the digits rest[from, to) make a literal within the range (one more for a negative).
bool fitsRange(std::u16string_view rest, std::size_t from, std::size_t to, bool negative) {
  // Zeros are dropped first so that `0007` counts as one digit. Nothing but zeros leaves an empty
  // run, whose value 0 fits. The length test must stay ahead of `digitsValue`, which relies on it.
  while (from < to && digitValue(rest[from]) == 0)
    ++from;
  return to - from <= maxSignificantDigits &&
         digitsValue(rest, from, to) <= maxInt + (negative ? 1 : 0);
}

// The first place in the digits rest[from, to) from which the remaining digits fit the range;
// `to` when there is none.
std::size_t firstFitting(std::u16string_view rest, std::size_t from, std::size_t to) {
  constexpr std::size_t most = maxSignificantDigits;
  // With a limit of ten digits, eleven nines give `i` = 1 from the loop below. The ten nines left
  // are still too large, so the last loop moves on and returns 2.
  std::size_t i = from;
  if (to - from > most) {
    // Every place up to a non-zero digit more than `most` places from the end leaves too many.
    for (std::size_t k = from; k < to - most; ++k) {
      if (digitValue(rest[k]) != 0) i = k + 1;
    }
    // The places before the last `most` digits all leave those as the significant ones.
    if (i < to - most) {
      // All places from `i` to `to - most` have the same value, because only zeros lie between
      // them, so one test settles them all. In `500000000001` with a limit of ten, `i` is 1 and
      // the last ten digits are worth 1, so 1 is returned.
      if (digitsValue(rest, to - most, to) <= maxInt) return i;
      i = to - most + 1;
    }
  }
  // At most `most` places are left to try by now, which keeps the search linear in the length of
  // the run.
  for (; i < to; ++i) {
    if (digitsValue(rest, i, to) <= maxInt) return i;
  }
  return to;
}

}  // namespace

std::size_t rawRunLength(std::u16string_view rest) {
  // The first code point is taken unconditionally, so a non-empty `rest` gives a length above 0.
  // The run then grows up to the next place where something nameable starts.
  std::size_t q = rest.empty() ? 0 : text::codePointUnits(rest);
  while (q < rest.size()) {
    const char16_t c = rest[q];
    // An identifier start begins an identifier or a keyword, both recognised.
    if (isWhiteSpace(c) || isIdentStart(c) || c == u'[') return q;
    // A quote ends the run only if a complete literal can be read from it. An unclosed or
    // malformed one is passed over like any other character.
    if (c == u'\'' && lookAt(charToken(), rest.substr(q))) return q;
    if (c == u'"' && lookAt(stringToken(), rest.substr(q))) return q;
    const bool sign = tokens::isSign(c) && q + 1 < rest.size() && digitValue(rest[q + 1]);
    if (sign || digitValue(c)) {
      const std::size_t digits = sign ? q + 1 : q;
      std::size_t end = digits;
      while (end < rest.size() && digitValue(rest[end]))
        ++end;
      // A signed literal that fits ends the run at its sign. Otherwise the sign joins the run,
      // which ends at the first digit from which the rest fits: with a limit of ten digits,
      // `@-2147483648` gives 1, while `@+2147483648` gives 3, leaving 147483648.
      if (sign && fitsRange(rest, digits, end, c == u'-')) return q;
      const std::size_t fitting = firstFitting(rest, digits, end);
      if (fitting < end) return fitting;
      q = end;
      continue;
    }
    // Moves by whole code points, so that a surrogate pair is not split.
    q += text::codePointUnits(rest, q);
  }
  return q;
}

}  // namespace velk::lexer
