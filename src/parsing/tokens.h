// The lexical facts of Velk, written once and read by both readers of a program: the token parsers
// of the grammar (lexer.h) and the direct reading (direct.h). Keywords with the words they are,
// the character classes, the escapes, the integer range and its sign, the column rule of a tab,
// and the operators with their precedence and grouping. Apart from the grammar's own rules, which
// write keywords as the notation does, no other file spells a keyword.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "support/parsing/Failure.h"
#include "syntax/ast.h"

namespace velk::tokens {

// ---- Keywords ----

// What a word at some place is: a keyword, an identifier, or no word at all.
enum class Word : std::uint8_t {
  None,
  Ident,
  Begin,
  End,
  Is,
  Skip,
  If,
  Then,
  Else,
  Fi,
  While,
  Do,
  Done,
  Read,
  Free,
  Return,
  Exit,
  Print,
  Println,
  True,
  False,
  Int,
  Bool,
  Char,
  String,
  Pair,
  Newpair,
  Fst,
  Snd,
  Call,
  Chr,
  Ord,
  Len,
  Null,
};

// The number of words, to size tables indexed by them.
inline constexpr std::size_t wordCount = static_cast<std::size_t>(Word::Null) + 1;

// A keyword: its text, the word it is and the label under which syntax errors expect it, if any.
struct KeywordRow {
  std::string_view text;
  Word word;
  std::string_view label;
};

inline constexpr std::array<KeywordRow, 32> keywords{{
    {"begin", Word::Begin, ""},
    {"end", Word::End, ""},
    {"is", Word::Is, ""},
    {"skip", Word::Skip, ""},
    {"if", Word::If, ""},
    {"then", Word::Then, ""},
    {"else", Word::Else, ""},
    {"fi", Word::Fi, ""},
    {"while", Word::While, ""},
    {"do", Word::Do, ""},
    {"done", Word::Done, ""},
    {"read", Word::Read, ""},
    {"free", Word::Free, ""},
    {"return", Word::Return, ""},
    {"exit", Word::Exit, ""},
    {"print", Word::Print, ""},
    {"println", Word::Println, ""},
    {"true", Word::True, "boolean literal"},
    {"false", Word::False, "boolean literal"},
    {"int", Word::Int, "valid type"},
    {"bool", Word::Bool, "valid type"},
    {"char", Word::Char, "valid type"},
    {"string", Word::String, "valid type"},
    {"pair", Word::Pair, "valid type"},
    {"newpair", Word::Newpair, ""},
    {"fst", Word::Fst, "pair extraction"},
    {"snd", Word::Snd, "pair extraction"},
    {"call", Word::Call, ""},
    {"chr", Word::Chr, "unary operator"},
    {"ord", Word::Ord, "unary operator"},
    {"len", Word::Len, "unary operator"},
    {"null", Word::Null, ""},
}};

constexpr std::string_view keywordText(Word w) {
  for (const KeywordRow& k : keywords)
    if (k.word == w) return k.text;
  return {};
}

// A word of at most eight ASCII units packed into one number, a unit a byte, the first highest.
// Units are never 0, so the packing keeps the length, and no word packs to 0.
constexpr std::size_t maxKeywordLength = 7;
constexpr std::size_t maxPackedLength = 8;
constexpr std::uint64_t packUnit(std::uint64_t key, char16_t c) {
  return key << 8 | c;
}
constexpr std::uint64_t packed(std::string_view text) {
  std::uint64_t key = 0;
  for (const char c : text)
    key = packUnit(key, static_cast<char16_t>(c));
  return key;
}

// A keyword is found by one multiplication, one table load and one comparison: the multiplier
// gives every keyword a slot of its own among 64 (checked below); any other word lands on a slot
// whose key differs from its own, or on an empty one, whose key 0 no word packs to.
constexpr std::uint64_t keywordMultiplier = 0xeb95e3608000b70d;
constexpr std::size_t keywordSlotOf(std::uint64_t key) {
  return static_cast<std::size_t>((key * keywordMultiplier) >> 58);
}

namespace detail {
struct KeywordSlot {
  std::uint64_t key = 0;
  Word word = Word::Ident;
};

inline constexpr std::array<KeywordSlot, 64> keywordSlots = [] {
  std::array<KeywordSlot, 64> slots{};
  for (const KeywordRow& k : keywords)
    slots[keywordSlotOf(packed(k.text))] = KeywordSlot{packed(k.text), k.word};
  return slots;
}();

constexpr bool keywordSlotsDistinct() {
  std::size_t filled = 0;
  for (const KeywordSlot& slot : keywordSlots)
    filled += slot.key != 0 ? 1 : 0;
  for (const KeywordRow& k : keywords)
    if (k.text.size() > maxKeywordLength) return false;
  return filled == keywords.size();
}
static_assert(keywordSlotsDistinct(), "two keywords share a slot of the keyword table");
}  // namespace detail

// The word that a packed ASCII word of at most `maxKeywordLength` units is.
constexpr Word classify(std::uint64_t key) {
  const detail::KeywordSlot& slot = detail::keywordSlots[keywordSlotOf(key)];
  return slot.key == key ? slot.word : Word::Ident;
}

// The keyword `word` is, or Word::Ident for any other text.
constexpr Word wordOf(std::u16string_view word) {
  if (word.empty() || word.size() > maxKeywordLength) return Word::Ident;
  std::uint64_t key = 0;
  for (const char16_t c : word) {
    if (c == 0 || c >= 0x80) return Word::Ident;
    key = packUnit(key, c);
  }
  return classify(key);
}

constexpr bool isKeyword(std::u16string_view word) {
  return wordOf(word) != Word::Ident;
}

constexpr bool isTypeWord(Word w) {
  return w == Word::Int || w == Word::Bool || w == Word::Char || w == Word::String ||
         w == Word::Pair;
}

// ---- Character classes, each over one UTF-16 code unit ----

namespace detail {
enum : std::uint8_t { identStartBit = 1, identLetterBit = 2, digitBit = 4, spaceBit = 8 };

inline constexpr std::array<std::uint8_t, 128> asciiClasses = [] {
  std::array<std::uint8_t, 128> t{};
  for (char16_t c = 0; c < 128; ++c) {
    const bool letter = c == u'_' || (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
    const bool digit = c >= u'0' && c <= u'9';
    const bool space = c == u' ' || (c >= 0x09 && c <= 0x0D) || (c >= 0x1C && c <= 0x1F);
    t[c] =
        static_cast<std::uint8_t>((letter ? identStartBit | identLetterBit : 0) |
                                  (digit ? identLetterBit | digitBit : 0) | (space ? spaceBit : 0));
  }
  return t;
}();

// The classes beyond ASCII, from the Unicode character database.
bool isIdentStartBeyondAscii(char16_t c);
bool isWhiteSpaceBeyondAscii(char16_t c);
int digitBeyondAscii(char16_t c);  // -1 for a unit that is no decimal digit
}  // namespace detail

// "_" or a letter of any script.
inline bool isIdentStart(char16_t c) {
  return c < 0x80 ? (detail::asciiClasses[c] & detail::identStartBit) != 0
                  : detail::isIdentStartBeyondAscii(c);
}
// The value of a decimal digit of any script, or -1.
inline int digitOf(char16_t c) {
  if (c < 0x80) return (detail::asciiClasses[c] & detail::digitBit) != 0 ? c - u'0' : -1;
  return detail::digitBeyondAscii(c);
}
inline std::optional<int> digitValue(char16_t c) {
  const int d = digitOf(c);
  if (d < 0) return std::nullopt;
  return d;
}
// An identifier start or a decimal digit of any script.
inline bool isIdentLetter(char16_t c) {
  if (c < 0x80) return (detail::asciiClasses[c] & detail::identLetterBit) != 0;
  return detail::isIdentStartBeyondAscii(c) || detail::digitBeyondAscii(c) >= 0;
}
constexpr bool isAsciiWhiteSpace(char16_t c) {
  return c < 0x80 && (detail::asciiClasses[c] & detail::spaceBit) != 0;
}
inline bool isWhiteSpace(char16_t c) {
  return c < 0x80 ? isAsciiWhiteSpace(c) : detail::isWhiteSpaceBeyondAscii(c);
}
// What may stand in a character or string literal as itself, as the grammar reads it: 0x20 and
// above, except backslash and both quotes, units beyond ASCII included. A literal keeps only the
// ASCII ones (isLiteralUnit); the grammar reads a graphic unit beyond ASCII to name it in its
// refusal.
constexpr bool isGraphic(char16_t c) {
  return c >= 0x20 && c != u'\\' && c != u'\'' && c != u'"';
}
constexpr bool isAscii(char16_t c) {
  return c < 0x80;
}
// A unit that a literal keeps as itself.
constexpr bool isLiteralUnit(char16_t c) {
  return isGraphic(c) && isAscii(c);
}
// A "#" comment runs up to the end of its line, the line feed not included.
inline constexpr char16_t commentStart = u'#';
inline constexpr char16_t lineFeed = u'\n';
// The length of the comment at the start of `rest`, or 0 where none starts there; `rest` is UTF-16
// units or ASCII bytes.
template <typename Unit>
constexpr std::size_t commentLength(std::basic_string_view<Unit> rest) {
  if (rest.empty() || rest[0] != static_cast<Unit>(commentStart)) return 0;
  const std::size_t end = rest.find(static_cast<Unit>(lineFeed));
  return end == std::basic_string_view<Unit>::npos ? rest.size() : end;
}

// The column after a tab at `column`: the next of the form 4k+1 (the rule the combinators'
// positions follow, parsing::columnAfterTab).
constexpr std::int32_t columnAfterTab(std::int32_t column) {
  return static_cast<std::int32_t>(parsing::columnAfterTab(static_cast<std::uint32_t>(column)));
}

// ---- Escapes ----

// One escape: the character written after a backslash and the code it stands for.
struct EscapedChar {
  char key;
  std::int32_t code;
};

// Every escape of the language, in definition order; every code occurs once, so the table can be
// read backwards (code to key) to escape text again. The last three stand for their own key.
inline constexpr std::array<EscapedChar, 9> escapedChars{{
    {'0', 0},
    {'b', 8},
    {'t', 9},
    {'n', 10},
    {'f', 12},
    {'r', 13},
    {'\\', 92},
    {'\'', 39},
    {'"', 34},
}};

// The code the escape written with `key` after a backslash stands for, or -1.
constexpr std::int32_t escapeCode(char16_t key) {
  for (const EscapedChar& e : escapedChars)
    if (key == static_cast<char16_t>(e.key)) return e.code;
  return -1;
}

// ---- Integer literals ----

// The largest literal; a negative one may be one more in magnitude, down to `minInt`.
inline constexpr std::int64_t maxInt = 2147483647;
inline constexpr std::int64_t minInt = -maxInt - 1;

// The most digits a literal within the range has, leading zeros aside (those of -minInt).
inline constexpr std::size_t maxSignificantDigits = [] {
  std::size_t digits = 1;
  for (std::int64_t v = -minInt; v >= 10; v /= 10)
    ++digits;
  return digits;
}();

// A sign written directly before the digits of a literal.
constexpr bool isSign(char16_t c) {
  return c == u'-' || c == u'+';
}

// The value of a literal's digits, read one after the other. It stops growing once past the range
// (the digits are still read, so the whole literal is the one out of range).
class IntegerValue {
 public:
  constexpr void add(int digit) {
    if (value_ <= maxInt + 1) value_ = value_ * 10 + digit;
  }
  constexpr bool fits(bool negative) const { return value_ <= maxInt + (negative ? 1 : 0); }
  // The literal's value; only for one that fits.
  constexpr std::int32_t value(bool negative) const {
    return static_cast<std::int32_t>(negative ? -value_ : value_);
  }

 private:
  std::int64_t value_ = 0;
};

// ---- Operators ----

// How an operator takes its operands: a prefix operator one, the others two, grouped to the left,
// to the right, or not at all (at most one such operator at a level between two operands).
enum class Fixity : std::uint8_t { Prefix, Left, Right, None };

// An operator: its text, the node it builds, its precedence level (0 for the loosest, "||", up to
// `prefixLevel`) and how it groups.
struct OperatorRow {
  std::string_view text;
  ast::Kind kind;
  int level;
  Fixity fixity;
  // The label under which syntax errors expect its token; the additive operators share theirs
  // with the sign and with negation, so the grammar names them itself.
  std::string_view label;
};

inline constexpr int tightestBinaryLevel = 5;
inline constexpr int prefixLevel = 6;

inline constexpr std::array<OperatorRow, 18> operators{{
    {"||", ast::Kind::Or, 0, Fixity::Right, "binary operator"},
    {"&&", ast::Kind::And, 1, Fixity::Right, "binary operator"},
    {"==", ast::Kind::Eq, 2, Fixity::None, "binary operator"},
    {"!=", ast::Kind::Neq, 2, Fixity::None, "binary operator"},
    {"<", ast::Kind::Less, 3, Fixity::None, "binary operator"},
    {"<=", ast::Kind::LessEq, 3, Fixity::None, "binary operator"},
    {">", ast::Kind::Greater, 3, Fixity::None, "binary operator"},
    {">=", ast::Kind::GreaterEq, 3, Fixity::None, "binary operator"},
    {"+", ast::Kind::Add, 4, Fixity::Left, ""},
    {"-", ast::Kind::Sub, 4, Fixity::Left, ""},
    {"*", ast::Kind::Mul, 5, Fixity::Left, "binary operator"},
    {"/", ast::Kind::Div, 5, Fixity::Left, "binary operator"},
    {"%", ast::Kind::Mod, 5, Fixity::Left, "binary operator"},
    {"!", ast::Kind::Not, 6, Fixity::Prefix, "unary operator"},
    // A "-" directly before a digit is the sign of a literal, not negation.
    {"-", ast::Kind::Negate, 6, Fixity::Prefix, ""},
    {keywordText(Word::Len), ast::Kind::Len, 6, Fixity::Prefix, ""},
    {keywordText(Word::Ord), ast::Kind::Ord, 6, Fixity::Prefix, ""},
    {keywordText(Word::Chr), ast::Kind::Chr, 6, Fixity::Prefix, ""},
}};

// How the operators of binary level `level` group.
constexpr Fixity fixityOf(int level) {
  for (const OperatorRow& o : operators)
    if (o.level == level) return o.fixity;
  return Fixity::Prefix;
}

// Whether `text` is an operator written with symbols (a keyword operator is a keyword).
constexpr bool isSymbolOperator(std::string_view text) {
  for (const OperatorRow& o : operators)
    if (o.text == text) {
      for (const KeywordRow& k : keywords)
        if (k.text == text) return false;
      return true;
    }
  return false;
}

// The other symbols that syntax errors expect under a label.
struct SymbolLabel {
  std::string_view text;
  std::string_view label;
};
inline constexpr std::array<SymbolLabel, 2> symbolLabels{
    {{"=", "assignment"}, {"[", "array index"}}};

// The label under which a keyword, operator or symbol is expected, when it has one.
constexpr std::optional<std::string_view> labelOf(std::string_view text) {
  for (const KeywordRow& k : keywords)
    if (k.text == text) return k.label.empty() ? std::nullopt : std::optional(k.label);
  for (const OperatorRow& o : operators)
    if (o.text == text && !o.label.empty()) return o.label;
  for (const SymbolLabel& s : symbolLabels)
    if (s.text == text) return s.label;
  return std::nullopt;
}

}  // namespace velk::tokens
