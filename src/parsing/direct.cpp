#include "parsing/direct.h"

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "parsing/lexer.h"
#include "parsing/parser.h"

namespace velk::parser {
namespace {

// Thrown where the input is not (or not surely) a well-formed program; caught by parseDirect.
struct GiveUp {};

// A word at the current place: a keyword, an identifier, or no word at all.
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

struct Keyword {
  std::u16string_view text;
  Word word;
};

constexpr std::array<Keyword, 32> keywordTable{{
    {u"begin", Word::Begin},     {u"end", Word::End},         {u"is", Word::Is},
    {u"skip", Word::Skip},       {u"if", Word::If},           {u"then", Word::Then},
    {u"else", Word::Else},       {u"fi", Word::Fi},           {u"while", Word::While},
    {u"do", Word::Do},           {u"done", Word::Done},       {u"read", Word::Read},
    {u"free", Word::Free},       {u"return", Word::Return},   {u"exit", Word::Exit},
    {u"print", Word::Print},     {u"println", Word::Println}, {u"true", Word::True},
    {u"false", Word::False},     {u"int", Word::Int},         {u"bool", Word::Bool},
    {u"char", Word::Char},       {u"string", Word::String},   {u"pair", Word::Pair},
    {u"newpair", Word::Newpair}, {u"fst", Word::Fst},         {u"snd", Word::Snd},
    {u"call", Word::Call},       {u"chr", Word::Chr},         {u"ord", Word::Ord},
    {u"len", Word::Len},         {u"null", Word::Null},
}};

// A word of at most seven ASCII units packed into one number, a unit a byte, the first highest:
// a keyword is recognised by one multiplication, one table load and one comparison.
constexpr std::size_t maxKeywordLength = 7;
// The longest word whose packed key holds every unit.
constexpr std::size_t maxPackedLength = 8;
constexpr std::uint64_t packUnit(std::uint64_t key, char16_t c) {
  return key << 8 | c;
}
constexpr std::uint64_t packed(std::u16string_view text) {
  std::uint64_t key = 0;
  for (const char16_t c : text)
    key = packUnit(key, c);
  return key;
}

// The multiplier gives every keyword a slot of its own among 64 (checked below); any other word
// lands on a slot whose key differs from its own, or on an empty one, whose key 0 no word packs to.
constexpr std::uint64_t keywordMultiplier = 0xeb95e3608000b70d;
constexpr std::size_t keywordSlotOf(std::uint64_t key) {
  return static_cast<std::size_t>((key * keywordMultiplier) >> 58);
}

struct KeywordSlot {
  std::uint64_t key = 0;
  Word word = Word::Ident;
};

constexpr std::array<KeywordSlot, 64> keywordSlots = [] {
  std::array<KeywordSlot, 64> slots{};
  for (const Keyword& k : keywordTable)
    slots[keywordSlotOf(packed(k.text))] = KeywordSlot{packed(k.text), k.word};
  return slots;
}();

constexpr bool keywordSlotsDistinct() {
  std::size_t filled = 0;
  for (const KeywordSlot& slot : keywordSlots)
    filled += slot.key != 0 ? 1 : 0;
  for (const Keyword& k : keywordTable)
    if (k.text.size() > maxKeywordLength) return false;
  return filled == keywordTable.size();
}
static_assert(keywordSlotsDistinct(), "two keywords share a slot of the direct parser");

// The word a packed ASCII word of at most `maxKeywordLength` units is.
Word classify(std::uint64_t key) {
  const KeywordSlot& slot = keywordSlots[keywordSlotOf(key)];
  return slot.key == key ? slot.word : Word::Ident;
}

bool isTypeWord(Word w) {
  return w == Word::Int || w == Word::Bool || w == Word::Char || w == Word::String ||
         w == Word::Pair;
}

// Character classes with the answers of the lexer's, looked up in a table for ASCII.
enum : std::uint8_t { identStartBit = 1, identLetterBit = 2, digitBit = 4, spaceBit = 8 };

constexpr std::array<std::uint8_t, 128> asciiClasses = [] {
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

inline bool identStart(char16_t c) {
  return c < 0x80 ? (asciiClasses[c] & identStartBit) != 0 : lexer::isIdentStart(c);
}
inline bool identLetter(char16_t c) {
  return c < 0x80 ? (asciiClasses[c] & identLetterBit) != 0 : lexer::isIdentLetter(c);
}
inline bool whiteSpace(char16_t c) {
  return c < 0x80 ? (asciiClasses[c] & spaceBit) != 0 : lexer::isWhiteSpace(c);
}
// The value of a decimal digit of any script, or -1.
inline int digitOf(char16_t c) {
  if (c < 0x80) return (asciiClasses[c] & digitBit) != 0 ? c - u'0' : -1;
  const auto d = lexer::digitValue(c);
  return d ? *d : -1;
}

// Deeper nesting than this is left to the combinator grammar, which watches the stack itself.
constexpr int maxDepth = 256;

constexpr std::int64_t maxInt = 2147483647;

class Direct {
 public:
  Direct(std::u16string_view input, Arena& arena) : in_(input), arena_(arena) {}

  // <program>, with the white space before it and the end of the input after it.
  const ast::Program* program() {
    advance(0);
    const ast::Position pos = here();
    expectWord(Word::Begin);
    std::vector<const ast::FuncDecl*> funcs;
    // A declaration is a type, a name and "("; anything else starts the main body.
    while (isTypeWord(peekWord())) {
      const Mark start = mark();
      const ast::Type result = type();
      if (peekWord() != Word::Ident) {
        reset(start);
        break;
      }
      const ast::Ident* name = ident();
      if (!at(u'(')) {
        reset(start);
        break;
      }
      symbol(u'(');
      funcs.push_back(funcRest(result, name));
    }
    ast::Stmts body = stmts();
    expectWord(Word::End);
    if (i_ != in_.size()) throw GiveUp{};
    return make<ast::Program>(std::move(funcs), std::move(body), pos);
  }

 private:
  struct Mark {
    std::size_t i;
    std::int32_t line;
    std::int32_t column;
  };

  // Counts one level of nesting for the lifetime of a rule.
  class Nested {
   public:
    explicit Nested(Direct& d) : d_(d) {
      if (++d_.depth_ > maxDepth) throw GiveUp{};
    }
    Nested(const Nested&) = delete;
    Nested& operator=(const Nested&) = delete;
    ~Nested() { --d_.depth_; }

   private:
    Direct& d_;
  };

  template <typename T, typename... Args>
  const T* make(Args&&... args) {
    return ast::make<T>(arena_, std::forward<Args>(args)...);
  }

  ast::Position here() const { return ast::Position{line_, column_}; }
  Mark mark() const { return Mark{i_, line_, column_}; }
  void reset(const Mark& m) {
    i_ = m.i;
    line_ = m.line;
    column_ = m.column;
    settle(i_ < in_.size() ? in_[i_] : char16_t{0});
  }

  bool at(char16_t c) const { return current_ == c; }
  bool at(char16_t c, char16_t d) const { return current_ == c && unit(1) == d; }
  // The unit `ahead` places after the current one, or 0 past the end (0 starts no token).
  char16_t unit(std::size_t ahead) const {
    return i_ + ahead < in_.size() ? in_[i_ + ahead] : char16_t{0};
  }
  bool digitAt(std::size_t ahead) const {
    return i_ + ahead < in_.size() && digitOf(in_[i_ + ahead]) >= 0;
  }

  // Reads the next `length` units, the rest of a token (tokens hold neither line feeds nor tabs),
  // then white space and "#" comments, with lines and columns counted as the combinators count
  // them; then the token after them is looked at.
  void advance(std::size_t length) {
    const char16_t* const text = in_.data();
    const std::size_t n = in_.size();
    std::size_t i = i_ + length;
    std::int32_t column = column_ + static_cast<std::int32_t>(length);
    // The unit after the white space, 0 at the end: each round that goes on past a white unit
    // clears it, so that the loop ends with the unit that broke it, or 0.
    char16_t c = 0;
    for (; i < n; c = 0) {
      c = text[i];
      if (c == u' ') {
        ++i;
        ++column;
      } else if (c > u' ' && c < 0x80 && c != u'#') {
        // The start of the next token, as after most white space: no other ASCII unit above
        // the space is white.
        break;
      } else if (c == u'\n') {
        ++i;
        ++line_;
        // Indentation, four units at a time: in the first group that is not four spaces, the
        // spaces before its first other unit.
        const std::size_t lineStart = i;
        while (i + 4 <= n) {
          const std::size_t spaces = leadingSpaces(text + i);
          i += spaces;
          if (spaces < 4) break;
        }
        column = static_cast<std::int32_t>(i - lineStart) + 1;
      } else if (c == u'\t') {
        ++i;
        column = ((column + 3) & ~std::int32_t{3}) | 1;
      } else if (c == u'#') {
        while (i < n && text[i] != u'\n') {
          column = text[i] == u'\t' ? ((column + 3) & ~std::int32_t{3}) | 1 : column + 1;
          ++i;
        }
      } else if (whiteSpace(c)) {
        ++i;
        ++column;
      } else {
        break;
      }
    }
    i_ = i;
    column_ = column;
    settle(c);
  }

  // How many of the four units at `at` are spaces before the first that is not.
  static std::size_t leadingSpaces(const char16_t* at) {
    static_assert(std::endian::native == std::endian::little, "the first unit is the lowest");
    std::uint64_t units = 0;
    std::memcpy(&units, at, sizeof units);
    const std::uint64_t different = units ^ 0x0020'0020'0020'0020;
    return different == 0 ? 4 : static_cast<std::size_t>(std::countr_zero(different)) / 16;
  }

  // Looks at the token starting at the current place, whose first unit is `first` (0 at the
  // end): the word it is when it starts one. Every rule asks what comes next, so each word is
  // read here once.
  void settle(char16_t first) {
    current_ = first;
    if (!identStart(first)) {
      wordLength_ = 0;
      word_ = Word::None;
      return;
    }
    // ASCII letters and digits are packed as they are read, for the keyword lookup; a word with
    // any other unit is an identifier.
    const char16_t* const text = in_.data();
    const std::size_t n = in_.size();
    std::size_t j = i_ + 1;
    std::uint64_t key = first;
    bool ascii = first < 0x80;
    while (j < n) {
      const char16_t c = text[j];
      if (c < 0x80) {
        if ((asciiClasses[c] & identLetterBit) == 0) break;
        key = packUnit(key, c);
      } else if (lexer::isIdentLetter(c)) {
        ascii = false;
      } else {
        break;
      }
      ++j;
    }
    wordLength_ = j - i_;
    word_ = ascii && wordLength_ <= maxKeywordLength ? classify(key) : Word::Ident;
    wordKey_ = ascii && wordLength_ <= maxPackedLength ? key : 0;
  }

  // A symbol of one unit that starts no longer token, then white space.
  void symbol(char16_t c) {
    if (!at(c)) throw GiveUp{};
    advance(1);
  }
  // An operator of `n` units, already recognised, then white space.
  void op(std::size_t n) { advance(n); }

  Word peekWord() const { return word_; }
  void takeWord() { advance(wordLength_); }
  void expectWord(Word w) {
    if (peekWord() != w) throw GiveUp{};
    takeWord();
  }

  // ---- Functions ----

  // The rest of a declaration after its "(": parameters, ")", "is", a returning body, "end".
  const ast::FuncDecl* funcRest(ast::Type result, const ast::Ident* name) {
    const ast::Position pos = here();
    std::vector<const ast::Param*> params;
    if (isTypeWord(peekWord())) {
      params.push_back(param());
      while (at(u',')) {
        symbol(u',');
        params.push_back(param());
      }
    }
    symbol(u')');
    expectWord(Word::Is);
    ast::Stmts body = stmts();
    if (!isReturning(body)) throw GiveUp{};
    expectWord(Word::End);
    return make<ast::FuncDecl>(result, name, std::move(params), std::move(body), pos);
  }

  const ast::Param* param() {
    const ast::Position pos = here();
    const ast::Type t = type();
    return make<ast::Param>(t, ident(), pos);
  }

  // ---- Statements ----

  ast::Stmts stmts() {
    const Nested nested(*this);
    const ast::Stmt first = basicStmt();
    const std::size_t base = stmtScratch_.size();
    while (at(u';')) {
      symbol(u';');
      const ast::Stmt next = basicStmt();
      stmtScratch_.push_back(next);
    }
    return ast::Stmts(first, takeFrom(stmtScratch_, base));
  }

  ast::Stmt basicStmt() {
    const ast::Position pos = here();
    switch (peekWord()) {
      case Word::Skip:
        takeWord();
        return make<ast::Skip>(pos);
      case Word::Read:
        takeWord();
        return make<ast::Read>(lvalue(), pos);
      case Word::Free:
        takeWord();
        return make<ast::Free>(expr(), pos);
      case Word::Return:
        takeWord();
        return make<ast::Return>(expr(), pos);
      case Word::Exit:
        takeWord();
        return make<ast::Exit>(expr(), pos);
      case Word::Print:
        takeWord();
        return make<ast::Print>(expr(), false, pos);
      case Word::Println:
        takeWord();
        return make<ast::Print>(expr(), true, pos);
      case Word::If: {
        takeWord();
        const ast::Expr cond = expr();
        expectWord(Word::Then);
        ast::Stmts thenStmt = stmts();
        expectWord(Word::Else);
        ast::Stmts elseStmt = stmts();
        expectWord(Word::Fi);
        return make<ast::If>(cond, std::move(thenStmt), std::move(elseStmt), pos);
      }
      case Word::While: {
        takeWord();
        const ast::Expr cond = expr();
        expectWord(Word::Do);
        ast::Stmts body = stmts();
        expectWord(Word::Done);
        return make<ast::While>(cond, std::move(body), pos);
      }
      case Word::Begin: {
        takeWord();
        ast::Stmts body = stmts();
        expectWord(Word::End);
        return make<ast::Block>(std::move(body), pos);
      }
      case Word::Int:
      case Word::Bool:
      case Word::Char:
      case Word::String:
      case Word::Pair: {
        const ast::Type t = type();
        const ast::Ident* name = ident();
        symbol(u'=');
        return make<ast::VarDecl>(t, name, rvalue(), pos);
      }
      case Word::Fst:
      case Word::Snd:
      case Word::Ident: {
        const ast::LValue target = lvalue();
        symbol(u'=');
        return make<ast::Assign>(target, rvalue(), pos);
      }
      default:
        throw GiveUp{};
    }
  }

  // ---- Names, targets and values ----

  const ast::Ident* ident() {
    if (peekWord() != Word::Ident) throw GiveUp{};
    const ast::Position pos = here();
    const ast::Ident* name = arena_.make<ast::Ident>(ast::Name(nameText()), pos);
    takeWord();
    return name;
  }

  // The text of the name here, in the arena. A program uses few names many times, so a name
  // packed whole into its key shares the copy made for the last name of the same key in its slot.
  std::u16string_view nameText() {
    const std::u16string_view text(in_.data() + i_, wordLength_);
    if (wordKey_ == 0) return arena_.copy(text);
    SharedName& shared = sharedNames_[(wordKey_ * keywordMultiplier) >> (64 - sharedNameBits)];
    if (shared.key != wordKey_) shared = SharedName{wordKey_, arena_.copy(text)};
    return shared.text;
  }

  ast::LValue lvalue() {
    const Word w = peekWord();
    if (w == Word::Fst || w == Word::Snd) return pairElem();
    return ast::narrow<ast::LValue>(identOrArrayElem());
  }

  ast::PairElem pairElem() {
    const Nested nested(*this);
    const ast::Position pos = here();
    const bool first = peekWord() == Word::Fst;
    takeWord();
    const ast::LValue elem = lvalue();
    if (first) return make<ast::Fst>(elem, pos);
    return make<ast::Snd>(elem, pos);
  }

  ast::Expr identOrArrayElem() {
    const ast::Ident* name = ident();
    if (at(u'(')) throw GiveUp{};
    if (!at(u'[')) return name;
    const ast::Position pos = here();
    symbol(u'[');
    const ast::Expr head = expr();
    symbol(u']');
    const std::size_t base = exprScratch_.size();
    while (at(u'[')) {
      symbol(u'[');
      const ast::Expr index = expr();
      exprScratch_.push_back(index);
      symbol(u']');
    }
    return make<ast::ArrayElem>(name, NonEmpty<ast::Expr>(head, takeFrom(exprScratch_, base)), pos);
  }

  // Expressions separated by "," up to `close`, which is read too; none when `close` comes first.
  std::vector<ast::Expr> exprsUpTo(char16_t close) {
    const std::size_t base = exprScratch_.size();
    if (!at(close)) {
      for (;;) {
        const ast::Expr e = expr();
        exprScratch_.push_back(e);
        if (!at(u',')) break;
        symbol(u',');
      }
    }
    symbol(close);
    return takeFrom(exprScratch_, base);
  }

  ast::RValue rvalue() {
    const ast::Position pos = here();
    if (at(u'[')) {
      symbol(u'[');
      return make<ast::ArrayLiter>(exprsUpTo(u']'), pos);
    }
    switch (peekWord()) {
      case Word::Newpair: {
        takeWord();
        symbol(u'(');
        const ast::Expr fst = expr();
        symbol(u',');
        const ast::Expr snd = expr();
        symbol(u')');
        return make<ast::NewPair>(fst, snd, pos);
      }
      case Word::Fst:
      case Word::Snd:
        return pairElem();
      case Word::Call: {
        takeWord();
        const ast::Ident* name = ident();
        symbol(u'(');
        return make<ast::Call>(name, exprsUpTo(u')'), pos);
      }
      default:
        return expr();
    }
  }

  // ---- Expressions, loosest level first ----

  ast::Expr expr() {
    const Nested nested(*this);
    return binary(0);
  }

  // The binary operator at the current place, its length in units and its precedence level
  // (kindRows' column: 0 for "||" up to 5 for "*"); Kind::Program and level -1 for none, so that
  // no operator ends every level.
  struct BinaryHere {
    ast::Kind kind;
    std::size_t length;
    int level;
    constexpr BinaryHere(ast::Kind k, std::size_t n)
        : kind(k), length(n), level(k == ast::Kind::Program ? -1 : ast::row(k).level) {}
  };
  BinaryHere binaryHere() const {
    constexpr BinaryHere none{ast::Kind::Program, 0};
    switch (current_) {
      case u'|':
        return unit(1) == u'|' ? BinaryHere{ast::Kind::Or, 2} : none;
      case u'&':
        return unit(1) == u'&' ? BinaryHere{ast::Kind::And, 2} : none;
      case u'=':
        return unit(1) == u'=' ? BinaryHere{ast::Kind::Eq, 2} : none;
      case u'!':
        return unit(1) == u'=' ? BinaryHere{ast::Kind::Neq, 2} : none;
      case u'<':
        return unit(1) == u'=' ? BinaryHere{ast::Kind::LessEq, 2} : BinaryHere{ast::Kind::Less, 1};
      case u'>':
        return unit(1) == u'=' ? BinaryHere{ast::Kind::GreaterEq, 2}
                               : BinaryHere{ast::Kind::Greater, 1};
      case u'+':
        return {ast::Kind::Add, 1};
      case u'-':
        return {ast::Kind::Sub, 1};
      case u'*':
        return {ast::Kind::Mul, 1};
      case u'/':
        return {ast::Kind::Div, 1};
      case u'%':
        return {ast::Kind::Mod, 1};
      default:
        return none;
    }
  }

  // Operators of precedence levels `min` to 5 with their operands; the grammar's levels read by
  // one loop instead of one rule each, so that an operand costs one look at the operator after
  // it rather than one at every level. Per level as the grammar has it: "||" (0) and "&&" (1)
  // group to the right, "=="/"!=" (2) and the comparisons (3) take at most one operator that is
  // not directly followed by another of its level, "+"/"-" (4) and "*"/"/"/"%" (5) group to the
  // left.
  ast::Expr binary(int min) {
    ast::Expr x = prefixLevel();
    for (;;) {
      BinaryHere o = binaryHere();
      const int level = o.level;
      if (level < min) return x;
      if (level <= 1) {
        // The operands and operator positions of the chain are gathered, then folded from the
        // right, so that a long chain does not nest calls.
        const std::size_t base = chainScratch_.size();
        do {
          chainScratch_.emplace_back(x, here());
          op(o.length);
          x = binary(level + 1);
          o = binaryHere();
        } while (o.level == level);
        for (std::size_t k = chainScratch_.size(); k > base; --k) {
          const auto& [left, pos] = chainScratch_[k - 1];
          if (level == 0) {
            x = make<ast::Or>(left, x, pos);
          } else {
            x = make<ast::And>(left, x, pos);
          }
        }
        chainScratch_.resize(base);
        continue;
      }
      const ast::Position pos = here();
      op(o.length);
      const ast::Expr y = level == 5 ? prefixLevel() : binary(level + 1);
      if (level <= 3 && binaryHere().level == level) throw GiveUp{};
      x = binaryNode(o.kind, x, y, pos);
    }
  }

  ast::Expr binaryNode(ast::Kind k, ast::Expr x, ast::Expr y, ast::Position pos) {
    switch (k) {
      case ast::Kind::Eq:
        return make<ast::Eq>(x, y, pos);
      case ast::Kind::Neq:
        return make<ast::Neq>(x, y, pos);
      case ast::Kind::Less:
        return make<ast::Less>(x, y, pos);
      case ast::Kind::LessEq:
        return make<ast::LessEq>(x, y, pos);
      case ast::Kind::Greater:
        return make<ast::Greater>(x, y, pos);
      case ast::Kind::GreaterEq:
        return make<ast::GreaterEq>(x, y, pos);
      case ast::Kind::Add:
        return make<ast::Add>(x, y, pos);
      case ast::Kind::Sub:
        return make<ast::Sub>(x, y, pos);
      case ast::Kind::Mul:
        return make<ast::Mul>(x, y, pos);
      case ast::Kind::Div:
        return make<ast::Div>(x, y, pos);
      default:
        return make<ast::Mod>(x, y, pos);
    }
  }

  // A prefix operator here, or Kind::Program for none: "!" not starting "!=", "-" not directly
  // before a digit (the sign of a literal), "len", "ord" and "chr".
  ast::Kind prefixHere() {
    const char16_t c = current_;
    if (c == u'!') return unit(1) == u'=' ? ast::Kind::Program : ast::Kind::Not;
    if (c == u'-') return digitAt(1) ? ast::Kind::Program : ast::Kind::Negate;
    switch (peekWord()) {
      case Word::Len:
        return ast::Kind::Len;
      case Word::Ord:
        return ast::Kind::Ord;
      case Word::Chr:
        return ast::Kind::Chr;
      default:
        return ast::Kind::Program;
    }
  }

  void takePrefix(ast::Kind k) {
    if (k == ast::Kind::Not || k == ast::Kind::Negate) {
      op(1);
    } else {
      takeWord();
    }
  }

  ast::Expr unary(ast::Kind k, ast::Expr x, ast::Position pos) {
    switch (k) {
      case ast::Kind::Not:
        return make<ast::Not>(x, pos);
      case ast::Kind::Negate:
        return make<ast::Negate>(x, pos);
      case ast::Kind::Len:
        return make<ast::Len>(x, pos);
      case ast::Kind::Ord:
        return make<ast::Ord>(x, pos);
      default:
        return make<ast::Chr>(x, pos);
    }
  }

  // Any number of prefix operators, the one written first outermost, then an atom.
  ast::Expr prefixLevel() {
    const ast::Kind k = prefixHere();
    if (k == ast::Kind::Program) return atom();
    return prefixed(k);
  }

  // Prefix operators, the first of them `k`, then an atom: apart from prefixLevel, which is then
  // small enough to be inlined where operands are read.
  [[gnu::noinline]] ast::Expr prefixed(ast::Kind k) {
    const std::size_t base = prefixScratch_.size();
    do {
      prefixScratch_.emplace_back(k, here());
      takePrefix(k);
      k = prefixHere();
    } while (k != ast::Kind::Program);
    ast::Expr x = atom();
    for (std::size_t n = prefixScratch_.size(); n > base; --n)
      x = unary(prefixScratch_[n - 1].first, x, prefixScratch_[n - 1].second);
    prefixScratch_.resize(base);
    return x;
  }

  // Names first, the most common atom; this part is small enough to be inlined where operands are
  // read.
  ast::Expr atom() {
    if (word_ == Word::Ident) return identOrArrayElem();
    return otherAtom();
  }

  [[gnu::noinline]] ast::Expr otherAtom() {
    const ast::Position pos = here();
    const char16_t c = current_;
    if (digitOf(c) >= 0 || ((c == u'-' || c == u'+') && digitAt(1))) return integer(pos);
    if (c == u'\'') return charLiter(pos);
    if (c == u'"') return strLiter(pos);
    if (c == u'(') {
      symbol(u'(');
      const ast::Expr inner = expr();
      symbol(u')');
      return make<ast::Parens>(inner, pos);
    }
    switch (peekWord()) {
      case Word::True:
        takeWord();
        return make<ast::BoolLiter>(true, pos);
      case Word::False:
        takeWord();
        return make<ast::BoolLiter>(false, pos);
      case Word::Null:
        takeWord();
        return make<ast::PairLiter>(pos);
      case Word::Ident:
        return identOrArrayElem();
      default:
        throw GiveUp{};
    }
  }

  ast::Expr integer(ast::Position pos) {
    const bool negative = current_ == u'-';
    std::size_t n = current_ == u'-' || current_ == u'+' ? 1 : 0;
    std::int64_t value = 0;
    const char16_t* const text = in_.data();
    for (std::size_t j = i_ + n; j < in_.size(); ++j, ++n) {
      // ASCII digits directly, digits of other scripts through the lexer's table.
      const char16_t c = text[j];
      int d = static_cast<int>(c) - u'0';
      if (d < 0 || d > 9) {
        if (c < 0x80) break;
        d = digitOf(c);
        if (d < 0) break;
      }
      if (value <= maxInt + 1) value = value * 10 + d;
    }
    if (value > maxInt + (negative ? 1 : 0)) throw GiveUp{};
    op(n);
    return make<ast::IntLiter>(static_cast<std::int32_t>(negative ? -value : value), pos);
  }

  // The character after a backslash at `ahead`, as the escape it stands for.
  char16_t escapeAt(std::size_t ahead) const {
    const char16_t key = unit(ahead);
    for (const auto& e : lexer::escapedChars) {
      if (key == static_cast<char16_t>(e.key)) return static_cast<char16_t>(e.code);
    }
    throw GiveUp{};
  }

  ast::Expr charLiter(ast::Position pos) {
    char16_t value = 0;
    std::size_t n = 1;
    const char16_t c = unit(1);
    if (c == u'\\') {
      value = escapeAt(2);
      n = 3;
    } else if (lexer::isGraphic(c) && c < 0x80) {
      value = c;
      n = 2;
    } else {
      throw GiveUp{};
    }
    if (unit(n) != u'\'') throw GiveUp{};
    op(n + 1);
    return make<ast::CharLiter>(value, pos);
  }

  ast::Expr strLiter(ast::Position pos) {
    std::u16string text;
    std::size_t n = 1;
    for (;;) {
      if (i_ + n >= in_.size()) throw GiveUp{};
      const char16_t c = in_[i_ + n];
      if (c == u'"') break;
      if (c == u'\\') {
        text += escapeAt(n + 1);
        n += 2;
      } else if (lexer::isGraphic(c) && c < 0x80) {
        text += c;
        ++n;
      } else {
        throw GiveUp{};
      }
    }
    op(n + 1);
    return make<ast::StrLiter>(std::move(text), pos);
  }

  // ---- Written types ----

  ast::BaseType baseType(Word w, ast::Position pos) {
    takeWord();
    switch (w) {
      case Word::Int:
        return make<ast::IntType>(pos);
      case Word::Bool:
        return make<ast::BoolType>(pos);
      case Word::Char:
        return make<ast::CharType>(pos);
      default:
        return make<ast::StringType>(pos);
    }
  }

  // One or more "[" "]" after an element type, when they follow.
  ast::Type arrayOf(ast::Type elem) {
    if (!at(u'[')) return elem;
    const ast::Position pos = here();
    std::int32_t dimensions = 0;
    while (at(u'[')) {
      symbol(u'[');
      symbol(u']');
      ++dimensions;
    }
    return make<ast::ArrayType>(elem, dimensions, pos);
  }

  ast::Type type() {
    const ast::Position pos = here();
    const Word w = peekWord();
    if (w == Word::Pair) {
      takeWord();
      return arrayOf(pairElems());
    }
    if (!isTypeWord(w)) throw GiveUp{};
    return arrayOf(baseType(w, pos));
  }

  // "(" <pair-elem-type> "," <pair-elem-type> ")"
  const ast::PairType* pairElems() {
    const ast::Position pos = here();
    symbol(u'(');
    const ast::PairElemType fst = pairElemType();
    symbol(u',');
    const ast::PairElemType snd = pairElemType();
    symbol(u')');
    return make<ast::PairType>(fst, snd, pos);
  }

  // A base type or array type, a bare "pair", or an array of pairs with element types.
  ast::PairElemType pairElemType() {
    const Nested nested(*this);
    const ast::Position pos = here();
    const Word w = peekWord();
    if (w == Word::Pair) {
      takeWord();
      if (!at(u'(')) return make<ast::UntypedPairType>(pos);
      const ast::PairType* pair = pairElems();
      if (!at(u'[')) throw GiveUp{};
      return ast::narrow<ast::PairElemType>(arrayOf(pair));
    }
    if (!isTypeWord(w)) throw GiveUp{};
    return ast::narrow<ast::PairElemType>(arrayOf(baseType(w, pos)));
  }

  // Lists being read, one above the other as rules nest: each rule reads its items onto the
  // top and takes them off as one list of exactly their size.
  template <typename T>
  static std::vector<T> takeFrom(std::vector<T>& scratch, std::size_t base) {
    std::vector<T> items(scratch.begin() + static_cast<std::ptrdiff_t>(base), scratch.end());
    scratch.resize(base);
    return items;
  }

  std::vector<ast::Stmt> stmtScratch_;
  std::vector<ast::Expr> exprScratch_;
  std::vector<std::pair<ast::Expr, ast::Position>> chainScratch_;
  std::vector<std::pair<ast::Kind, ast::Position>> prefixScratch_;

  std::u16string_view in_;
  Arena& arena_;
  std::size_t i_ = 0;
  std::int32_t line_ = 1;
  std::int32_t column_ = 1;
  int depth_ = 0;
  // What starts at the current place: its first unit (0 at the end), and the word there with its
  // length (Word::None and 0 for none).
  char16_t current_ = 0;
  std::size_t wordLength_ = 0;
  Word word_ = Word::None;
  // The word's units packed as for keywords when that holds all of them (an ASCII word of at most
  // eight units), else 0, which no word packs to.
  std::uint64_t wordKey_ = 0;

  // The names whose text is shared, by their key (an empty slot has key 0).
  struct SharedName {
    std::uint64_t key = 0;
    std::u16string_view text;
  };
  static constexpr int sharedNameBits = 10;
  std::vector<SharedName> sharedNames_ = std::vector<SharedName>(std::size_t{1} << sharedNameBits);
};

}  // namespace

const ast::Program* parseDirect(std::u16string_view source, Arena& arena) {
  try {
    Direct direct(source, arena);
    return direct.program();
  } catch (const GiveUp&) {
    return nullptr;
  }
}

}  // namespace velk::parser
