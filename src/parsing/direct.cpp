#include "parsing/direct.h"

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "parsing/returning.h"
#include "parsing/tokens.h"
#include "support/bigStack.h"
#include "syntax/bridges.h"

namespace velk::parser {
namespace {

// Thrown where the input is not (or not surely) a well-formed program; caught by parseDirect.
struct GiveUp {};

// Gives up, from however deep in the descent.
[[noreturn, gnu::noinline]] void giveUp() {
  bigStack::prepareToUnwind();
  throw GiveUp{};
}

using tokens::Word;

// "No operator here", in the tables and results that otherwise hold an operator's kind: a kind no
// operator has.
constexpr ast::Kind noOperator = ast::Kind::Program;

// No ASCII unit above the space is white space, so the reader takes one as the start of a token
// without asking the character classes.
constexpr bool noWhiteAsciiAboveSpace() {
  for (char16_t c = u' ' + 1; c < 0x80; ++c)
    if (tokens::isAsciiWhiteSpace(c)) return false;
  return true;
}
static_assert(noWhiteAsciiAboveSpace());

// The binary operator that starts with each ASCII unit, when one does: the one of one unit, and
// the one of two units with its second unit (0 for none), from the operator table.
struct BinaryStart {
  ast::Kind single = noOperator;
  char16_t second = 0;
  ast::Kind twoUnits = noOperator;
};

constexpr std::array<BinaryStart, 128> binaryStarts = [] {
  std::array<BinaryStart, 128> starts{};
  for (const tokens::OperatorRow& o : tokens::operators) {
    if (o.fixity == tokens::Fixity::Prefix) continue;
    BinaryStart& s = starts[static_cast<std::size_t>(o.text[0])];
    if (o.text.size() == 1) {
      s.single = o.kind;
    } else {
      s.second = static_cast<char16_t>(o.text[1]);
      s.twoUnits = o.kind;
    }
  }
  return starts;
}();

// The precedence level of every binary operator, by kind (-1 for every other kind), so that no
// operator ends every level.
constexpr std::array<int, ast::kindCount> binaryLevels = [] {
  std::array<int, ast::kindCount> levels{};
  levels.fill(-1);
  for (const tokens::OperatorRow& o : tokens::operators)
    if (o.fixity != tokens::Fixity::Prefix) levels[static_cast<std::size_t>(o.kind)] = o.level;
  return levels;
}();

// The prefix operator written with each ASCII unit, and the one each word is (noOperator for
// none).
constexpr std::array<ast::Kind, 128> prefixSymbols = [] {
  std::array<ast::Kind, 128> kinds{};
  kinds.fill(noOperator);
  for (const tokens::OperatorRow& o : tokens::operators)
    if (o.fixity == tokens::Fixity::Prefix && tokens::isSymbolOperator(o.text))
      kinds[static_cast<std::size_t>(o.text[0])] = o.kind;
  return kinds;
}();

constexpr ast::Kind prefixWord(Word w) {
  for (const tokens::OperatorRow& o : tokens::operators)
    if (o.fixity == tokens::Fixity::Prefix && !tokens::keywordText(w).empty() &&
        tokens::keywordText(w) == o.text)
      return o.kind;
  return noOperator;
}

constexpr std::array<ast::Kind, tokens::wordCount> prefixWords = [] {
  std::array<ast::Kind, tokens::wordCount> kinds{};
  for (std::size_t w = 0; w < kinds.size(); ++w)
    kinds[w] = prefixWord(static_cast<Word>(w));
  return kinds;
}();

// How each binary level groups, loosest first.
constexpr std::array<tokens::Fixity, tokens::tightestBinaryLevel + 1> fixities = [] {
  std::array<tokens::Fixity, tokens::tightestBinaryLevel + 1> f{};
  for (int level = 0; level <= tokens::tightestBinaryLevel; ++level)
    f[static_cast<std::size_t>(level)] = tokens::fixityOf(level);
  return f;
}();

// The makers of operator nodes by kind, each through the node type's companion.
using UnaryMaker = ast::Expr (*)(Arena&, ast::Expr, ast::Position);
using BinaryMaker = ast::Expr (*)(Arena&, ast::Expr, ast::Expr, ast::Position);

template <ast::Kind K>
ast::Expr makeUnary(Arena& arena, ast::Expr x, ast::Position pos) {
  return ast::Companion<ast::UnaryNode<K>>::apply(arena, x, pos);
}
template <ast::Kind K>
ast::Expr makeBinary(Arena& arena, ast::Expr x, ast::Expr y, ast::Position pos) {
  return ast::Companion<ast::BinaryNode<K>>::apply(arena, x, y, pos);
}

struct OperatorMakers {
  std::array<UnaryMaker, ast::kindCount> unary{};
  std::array<BinaryMaker, ast::kindCount> binary{};
};

template <std::size_t row>
constexpr void addMaker(OperatorMakers& makers) {
  constexpr tokens::OperatorRow o = tokens::operators[row];
  if constexpr (o.fixity == tokens::Fixity::Prefix) {
    makers.unary[static_cast<std::size_t>(o.kind)] = &makeUnary<o.kind>;
  } else {
    makers.binary[static_cast<std::size_t>(o.kind)] = &makeBinary<o.kind>;
  }
}

template <std::size_t... rows>
constexpr OperatorMakers operatorMakersOf(std::index_sequence<rows...>) {
  OperatorMakers makers;
  (addMaker<rows>(makers), ...);
  return makers;
}

constexpr OperatorMakers operatorMakers =
    operatorMakersOf(std::make_index_sequence<tokens::operators.size()>());

// Reads UTF-16 units, or ASCII bytes (each its own unit): `Unit` is char16_t or char.
template <typename Unit>
class Direct {
 public:
  Direct(std::basic_string_view<Unit> input, Arena& arena, Arena& names,
         const FunctionRead* onFunction)
      : in_(input),
        arena_(arena),
        names_(names),
        onFunction_(onFunction),
        sharedNameBits_(sharedNameBitsFor(input.size())) {
    sharedNames_.resize(std::size_t{1} << sharedNameBits_);
  }

  // <program>, with the white space before it and the end of the input after it.
  const ast::Program* program() {
    advance(0);
    const ast::Position pos = here();
    expectWord(Word::Begin);
    std::vector<const ast::FuncDecl*> funcs;
    // A declaration is a type, a name and "("; anything else starts the main body.
    while (tokens::isTypeWord(peekWord())) {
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
      if (onFunction_ != nullptr) {
        (*onFunction_)(funcs.back(), calls_);
        calls_.clear();
      }
    }
    // The main body's calls are nobody's concern.
    onFunction_ = nullptr;
    ast::Stmts body = stmts();
    expectWord(Word::End);
    if (i_ != in_.size()) giveUp();
    return make<ast::Program>(std::move(funcs), std::move(body), pos);
  }

 private:
  struct Mark {
    std::size_t i;
    std::int32_t line;
    std::int32_t column;
  };

  // Where nesting goes one level deeper: it is bounded by the stack, as in the grammar, whose
  // rules then stop at once and report it.
  static void deeper() {
    if (!bigStack::hasHeadroom()) giveUp();
  }

  // Every node is made through its companion, as the grammar makes it.
  template <typename T, typename... Args>
  const T* make(Args&&... args) {
    return ast::Companion<T>::apply(arena_, std::forward<Args>(args)...);
  }

  ast::Position here() const { return ast::Position{line_, column_}; }
  Mark mark() const { return Mark{i_, line_, column_}; }
  void reset(const Mark& m) {
    i_ = m.i;
    line_ = m.line;
    column_ = m.column;
    settle(unitAt(i_));
  }

  // The unit at `i`, or 0 past the end (0 starts no token).
  char16_t unitAt(std::size_t i) const { return i < in_.size() ? widen(in_[i]) : char16_t{0}; }
  static char16_t widen(Unit u) {
    if constexpr (sizeof(Unit) == 1) {
      return static_cast<unsigned char>(u);
    } else {
      return u;
    }
  }

  bool at(char16_t c) const { return current_ == c; }
  bool at(char16_t c, char16_t d) const { return current_ == c && unit(1) == d; }
  // The unit `ahead` places after the current one, or 0 past the end (0 starts no token).
  char16_t unit(std::size_t ahead) const { return unitAt(i_ + ahead); }
  bool digitAt(std::size_t ahead) const {
    return i_ + ahead < in_.size() && tokens::digitOf(widen(in_[i_ + ahead])) >= 0;
  }

  // Reads the next `length` units, the rest of a token (tokens hold neither line feeds nor tabs),
  // then white space and "#" comments, with lines and columns counted as the combinators count
  // them; then the token after them is looked at.
  void advance(std::size_t length) {
    const Unit* const text = in_.data();
    const std::size_t n = in_.size();
    std::size_t i = i_ + length;
    std::int32_t column = column_ + static_cast<std::int32_t>(length);
    // The unit after the white space, 0 at the end: each round that goes on past a white unit
    // clears it, so that the loop ends with the unit that broke it, or 0.
    char16_t c = 0;
    for (; i < n; c = 0) {
      c = widen(text[i]);
      if (c == u' ') {
        ++i;
        ++column;
      } else if (c > u' ' && c < 0x80 && c != tokens::commentStart) {
        // The start of the next token, as after most white space: no other ASCII unit above
        // the space is white (noWhiteAsciiAboveSpace).
        break;
      } else if (c == u'\n') {
        ++i;
        ++line_;
        // Indentation, a word of units at a time: in the first word that is not all spaces,
        // the spaces before its first other unit.
        const std::size_t lineStart = i;
        while (i + unitsPerWord <= n) {
          const std::size_t spaces = leadingSpaces(text + i);
          i += spaces;
          if (spaces < unitsPerWord) break;
        }
        column = static_cast<std::int32_t>(i - lineStart) + 1;
      } else if (c == u'\t') {
        ++i;
        column = tokens::columnAfterTab(column);
      } else if (c == tokens::commentStart) {
        column = skipComment(i, column);
      } else if (tokens::isWhiteSpace(c)) {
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

  // Skips the comment at `i`, counting its columns from `column`; the column after it. (Out of
  // line: comments are rare, and the loop around it is the reader's hottest.)
  [[gnu::noinline]] std::int32_t skipComment(std::size_t& i, std::int32_t column) const {
    const std::size_t end = i + tokens::commentLength(in_.substr(i));
    for (; i < end; ++i)
      column = in_[i] == static_cast<Unit>(u'\t') ? tokens::columnAfterTab(column) : column + 1;
    return column;
  }

  // How many of the units in the word at `at` are spaces before the first that is not.
  static constexpr std::size_t unitsPerWord = sizeof(std::uint64_t) / sizeof(Unit);
  static std::size_t leadingSpaces(const Unit* at) {
    static_assert(std::endian::native == std::endian::little, "the first unit is the lowest");
    constexpr std::uint64_t spaces =
        sizeof(Unit) == 1 ? 0x2020'2020'2020'2020 : 0x0020'0020'0020'0020;
    std::uint64_t units = 0;
    std::memcpy(&units, at, sizeof units);
    const std::uint64_t different = units ^ spaces;
    return different == 0
               ? unitsPerWord
               : static_cast<std::size_t>(std::countr_zero(different)) / (8 * sizeof(Unit));
  }

  // Looks at the token starting at the current place, whose first unit is `first` (0 at the
  // end): the word it is when it starts one. Every rule asks what comes next, so each word is
  // read here once.
  void settle(char16_t first) {
    current_ = first;
    if (!tokens::isIdentStart(first)) {
      wordLength_ = 0;
      word_ = Word::None;
      return;
    }
    // ASCII letters and digits are packed as they are read, for the keyword lookup; a word with
    // any other unit is an identifier.
    const Unit* const text = in_.data();
    const std::size_t n = in_.size();
    std::size_t j = i_ + 1;
    std::uint64_t key = first;
    bool ascii = first < 0x80;
    while (j < n) {
      const char16_t c = widen(text[j]);
      if (c < 0x80) {
        if (!tokens::isIdentLetter(c)) break;
        key = tokens::packUnit(key, c);
      } else if (tokens::isIdentLetter(c)) {
        ascii = false;
      } else {
        break;
      }
      ++j;
    }
    wordLength_ = j - i_;
    word_ = ascii && wordLength_ <= tokens::maxKeywordLength ? tokens::classify(key) : Word::Ident;
    wordKey_ = ascii && wordLength_ <= tokens::maxPackedLength ? key : 0;
  }

  // A symbol of one unit that starts no longer token, then white space.
  void symbol(char16_t c) {
    if (!at(c)) giveUp();
    advance(1);
  }
  // An operator of `n` units, already recognised, then white space.
  void op(std::size_t n) { advance(n); }

  Word peekWord() const { return word_; }
  void takeWord() { advance(wordLength_); }
  void expectWord(Word w) {
    if (peekWord() != w) giveUp();
    takeWord();
  }

  // ---- Functions ----

  // The rest of a declaration after its "(": parameters, ")", "is", a returning body, "end".
  const ast::FuncDecl* funcRest(ast::Type result, const ast::Ident* name) {
    const ast::Position pos = here();
    std::vector<const ast::Param*> params;
    if (tokens::isTypeWord(peekWord())) {
      params.push_back(param());
      while (at(u',')) {
        symbol(u',');
        params.push_back(param());
      }
    }
    symbol(u')');
    expectWord(Word::Is);
    ast::Stmts body = stmts();
    if (!isReturning(body)) giveUp();
    expectWord(Word::End);
    return ast::Companion<ast::FuncDecl>::finish(arena_, ast::FuncHead(result, name),
                                                 std::move(params), std::move(body), pos);
  }

  const ast::Param* param() {
    const ast::Position pos = here();
    const ast::Type t = type();
    return make<ast::Param>(t, ident(), pos);
  }

  // ---- Statements ----

  ast::Stmts stmts() {
    deeper();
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
      case Word::If:
        return ifStmt(pos);
      case Word::While:
        return whileStmt(pos);
      case Word::Begin:
        return block(pos);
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
        giveUp();
    }
  }

  // "if" <expr> "then" <stmt> "else" <stmt> "fi", its keyword at `pos`.
  const ast::If* ifStmt(ast::Position pos) {
    takeWord();
    const ast::Expr cond = expr();
    expectWord(Word::Then);
    ast::Stmts thenStmt = stmts();
    expectWord(Word::Else);
    ast::Stmts elseStmt = stmts();
    expectWord(Word::Fi);
    return make<ast::If>(cond, std::move(thenStmt), std::move(elseStmt), pos);
  }

  // "while" <expr> "do" <stmt> "done"
  const ast::While* whileStmt(ast::Position pos) {
    takeWord();
    const ast::Expr cond = expr();
    expectWord(Word::Do);
    ast::Stmts body = stmts();
    expectWord(Word::Done);
    return make<ast::While>(cond, std::move(body), pos);
  }

  // "begin" <stmt> "end"
  const ast::Block* block(ast::Position pos) {
    takeWord();
    ast::Stmts body = stmts();
    expectWord(Word::End);
    return make<ast::Block>(std::move(body), pos);
  }

  // ---- Names, targets and values ----

  const ast::Ident* ident() {
    if (peekWord() != Word::Ident) giveUp();
    const ast::Position pos = here();
    const ast::Ident* name = make<ast::Ident>(nameText(), pos);
    takeWord();
    return name;
  }

  // The text of the name here, in the arena of names. A program uses few names many times, so a
  // name packed whole into its key shares the copy made for the last name of the same key in its
  // slot.
  ast::Name nameText() {
    if (wordKey_ == 0) return copyName();
    SharedName& shared =
        sharedNames_[(wordKey_ * tokens::keywordMultiplier) >> (64 - sharedNameBits_)];
    if (shared.key != wordKey_) shared = SharedName{wordKey_, copyName()};
    return shared.text;
  }
  ast::Name copyName() const { return ast::Name::copy(names_, in_.substr(i_, wordLength_)); }

  ast::LValue lvalue() {
    const Word w = peekWord();
    if (w == Word::Fst || w == Word::Snd) return pairElem();
    return ast::narrow<ast::LValue>(identOrArrayElem());
  }

  ast::PairElem pairElem() {
    deeper();
    const ast::Position pos = here();
    const bool first = peekWord() == Word::Fst;
    takeWord();
    const ast::LValue elem = lvalue();
    if (first) return make<ast::Fst>(elem, pos);
    return make<ast::Snd>(elem, pos);
  }

  ast::Expr identOrArrayElem() {
    const ast::Ident* name = ident();
    if (at(u'(')) giveUp();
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
    return ast::Companion<ast::ArrayElem>::finish(
        arena_, name, NonEmpty<ast::Expr>(head, takeFrom(exprScratch_, base)), pos);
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
        if (onFunction_ != nullptr) calls_.push_back(name);
        symbol(u'(');
        return make<ast::Call>(name, exprsUpTo(u')'), pos);
      }
      default:
        return expr();
    }
  }

  // ---- Expressions, loosest level first ----

  ast::Expr expr() {
    deeper();
    return binary(0);
  }

  // The binary operator at the current place, its length in units and its precedence level;
  // noOperator and level -1 for none, so that no operator ends every level.
  struct BinaryHere {
    ast::Kind kind;
    std::size_t length;
    int level;
  };
  BinaryHere binaryHere() const {
    if (current_ >= 0x80) return BinaryHere{noOperator, 0, -1};
    const BinaryStart& start = binaryStarts[current_];
    if (start.second != 0 && unit(1) == start.second)
      return BinaryHere{start.twoUnits, 2, binaryLevels[static_cast<std::size_t>(start.twoUnits)]};
    return BinaryHere{start.single, 1, binaryLevels[static_cast<std::size_t>(start.single)]};
  }

  // Operators of precedence levels `min` and tighter with their operands; the grammar's levels
  // read by one loop instead of one rule each, so that an operand costs one look at the operator
  // after it rather than one at every level. A level groups as the operator table says: to the
  // right, to the left, or not at all (one operator that is not directly followed by another of
  // its level).
  ast::Expr binary(int min) {
    ast::Expr x = prefixLevel();
    for (;;) {
      BinaryHere o = binaryHere();
      const int level = o.level;
      if (level < min) return x;
      const tokens::Fixity fixity = fixities[static_cast<std::size_t>(level)];
      if (fixity == tokens::Fixity::Right) {
        // The operands and operator positions of the chain are gathered, then folded from the
        // right, so that a long chain does not nest calls.
        const std::size_t base = chainScratch_.size();
        do {
          chainScratch_.emplace_back(o.kind, x, here());
          op(o.length);
          x = binary(level + 1);
          o = binaryHere();
        } while (o.level == level);
        for (std::size_t k = chainScratch_.size(); k > base; --k) {
          const auto& [kind, left, pos] = chainScratch_[k - 1];
          x = binaryNode(kind, left, x, pos);
        }
        chainScratch_.resize(base);
        continue;
      }
      const ast::Position pos = here();
      op(o.length);
      const ast::Expr y = level == tokens::tightestBinaryLevel ? prefixLevel() : binary(level + 1);
      if (fixity == tokens::Fixity::None && binaryHere().level == level) giveUp();
      x = binaryNode(o.kind, x, y, pos);
    }
  }

  ast::Expr binaryNode(ast::Kind k, ast::Expr x, ast::Expr y, ast::Position pos) {
    return operatorMakers.binary[static_cast<std::size_t>(k)](arena_, x, y, pos);
  }

  // A prefix operator here, or noOperator for none: one that does not start a longer operator
  // ("!" before "="), and a "-" not directly before a digit (the sign of a literal).
  ast::Kind prefixHere() {
    const char16_t c = current_;
    if (c < 0x80) {
      const ast::Kind k = prefixSymbols[c];
      if (k != noOperator) {
        if (binaryStarts[c].second != 0 && unit(1) == binaryStarts[c].second) return noOperator;
        if (tokens::isSign(c) && digitAt(1)) return noOperator;
        return k;
      }
    }
    return prefixWords[static_cast<std::size_t>(peekWord())];
  }

  void takePrefix() {
    if (word_ == Word::None) {
      op(1);
    } else {
      takeWord();
    }
  }

  ast::Expr unary(ast::Kind k, ast::Expr x, ast::Position pos) {
    return operatorMakers.unary[static_cast<std::size_t>(k)](arena_, x, pos);
  }

  // Any number of prefix operators, the one written first outermost, then an atom.
  ast::Expr prefixLevel() {
    const ast::Kind k = prefixHere();
    if (k == noOperator) return atom();
    return prefixed(k);
  }

  // Prefix operators, the first of them `k`, then an atom: apart from prefixLevel, which is then
  // small enough to be inlined where operands are read.
  [[gnu::noinline]] ast::Expr prefixed(ast::Kind k) {
    const std::size_t base = prefixScratch_.size();
    do {
      prefixScratch_.emplace_back(k, here());
      takePrefix();
      k = prefixHere();
    } while (k != noOperator);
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
    if (tokens::digitOf(c) >= 0 || (tokens::isSign(c) && digitAt(1))) return integer(pos);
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
        giveUp();
    }
  }

  ast::Expr integer(ast::Position pos) {
    const bool negative = current_ == u'-';
    std::size_t n = tokens::isSign(current_) ? 1 : 0;
    tokens::IntegerValue value;
    const Unit* const text = in_.data();
    for (std::size_t j = i_ + n; j < in_.size(); ++j, ++n) {
      // ASCII digits directly, digits of other scripts through the table.
      const char16_t c = widen(text[j]);
      int d = static_cast<int>(c) - u'0';
      if (d < 0 || d > 9) {
        if (c < 0x80) break;
        d = tokens::digitOf(c);
        if (d < 0) break;
      }
      value.add(d);
    }
    if (!value.fits(negative)) giveUp();
    op(n);
    return make<ast::IntLiter>(value.value(negative), pos);
  }

  // The character after a backslash at `ahead`, as the escape it stands for.
  char16_t escapeAt(std::size_t ahead) const {
    const std::int32_t code = tokens::escapeCode(unit(ahead));
    if (code < 0) giveUp();
    return static_cast<char16_t>(code);
  }

  ast::Expr charLiter(ast::Position pos) {
    char16_t value = 0;
    std::size_t n = 1;
    const char16_t c = unit(1);
    if (c == u'\\') {
      value = escapeAt(2);
      n = 3;
    } else if (tokens::isLiteralUnit(c)) {
      value = c;
      n = 2;
    } else {
      giveUp();
    }
    if (unit(n) != u'\'') giveUp();
    op(n + 1);
    return make<ast::CharLiter>(value, pos);
  }

  ast::Expr strLiter(ast::Position pos) {
    std::u16string text;
    std::size_t n = 1;
    for (;;) {
      if (i_ + n >= in_.size()) giveUp();
      const char16_t c = widen(in_[i_ + n]);
      if (c == u'"') break;
      if (c == u'\\') {
        text += escapeAt(n + 1);
        n += 2;
      } else if (tokens::isLiteralUnit(c)) {
        text += c;
        ++n;
      } else {
        giveUp();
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
    return ast::Companion<ast::ArrayType>::finish(arena_, elem, dimensions, pos);
  }

  ast::Type type() {
    const ast::Position pos = here();
    const Word w = peekWord();
    if (w == Word::Pair) {
      takeWord();
      return arrayOf(pairElems());
    }
    if (!tokens::isTypeWord(w)) giveUp();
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
    deeper();
    const ast::Position pos = here();
    const Word w = peekWord();
    if (w == Word::Pair) {
      takeWord();
      if (!at(u'(')) return make<ast::UntypedPairType>(pos);
      const ast::PairType* pair = pairElems();
      if (!at(u'[')) giveUp();
      return ast::narrow<ast::PairElemType>(arrayOf(pair));
    }
    if (!tokens::isTypeWord(w)) giveUp();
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
  std::vector<std::tuple<ast::Kind, ast::Expr, ast::Position>> chainScratch_;
  std::vector<std::pair<ast::Kind, ast::Position>> prefixScratch_;

  std::basic_string_view<Unit> in_;
  Arena& arena_;
  Arena& names_;
  const FunctionRead* onFunction_;
  std::vector<const ast::Ident*> calls_;  // by the function being read
  std::size_t i_ = 0;
  std::int32_t line_ = 1;
  std::int32_t column_ = 1;
  // What starts at the current place: its first unit (0 at the end), and the word there with its
  // length (Word::None and 0 for none).
  char16_t current_ = 0;
  std::size_t wordLength_ = 0;
  Word word_ = Word::None;
  // The word's units packed as for keywords when that holds all of them (an ASCII word of at most
  // eight units), else 0, which no word packs to.
  std::uint64_t wordKey_ = 0;

  // The names whose text is shared, by their key (an empty slot has key 0). Enough slots that the
  // names of a program seldom meet in one, as the renamer's cache answers for the first copy only:
  // a slot for every 16 units of source (a program has fewer names than that), 2^10 to 2^18.
  struct SharedName {
    std::uint64_t key = 0;
    ast::Name text;
  };
  static int sharedNameBitsFor(std::size_t units) {
    int bits = 10;
    while (bits < 18 && (std::size_t{1} << bits) * 16 < units)
      ++bits;
    return bits;
  }
  int sharedNameBits_;
  std::vector<SharedName> sharedNames_;
};

template <typename Unit>
const ast::Program* readDirect(std::basic_string_view<Unit> source, Arena& arena, Arena* names,
                               const FunctionRead* onFunction) {
  try {
    Direct<Unit> direct(source, arena, names != nullptr ? *names : arena, onFunction);
    return direct.program();
  } catch (const GiveUp&) {
    return nullptr;
  }
}

}  // namespace

const ast::Program* parseDirect(std::u16string_view source, Arena& arena, Arena* names,
                                const FunctionRead* onFunction) {
  return readDirect(source, arena, names, onFunction);
}

const ast::Program* parseDirect(std::string_view asciiSource, Arena& arena, Arena* names,
                                const FunctionRead* onFunction) {
  return readDirect(asciiSource, arena, names, onFunction);
}

}  // namespace velk::parser
