#include "semantics/microVelk.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <ostream>
#include <utility>

#include "semantics/stackWatch.h"
#include "support/bigStack.h"
#include "support/record.h"
#include "support/text.h"

namespace velk::microVelk {

namespace {

// Calls `f` with the node cast to its own struct. The return type is deduced from all the branches
// together, so `f` must return the same type for every node type.
template <typename F>
decltype(auto) withCase(const Node* n, F&& f) {
  switch (n->kind) {
    case Kind::IntLiter:
      return f(*static_cast<const IntLiter*>(n));
    case Kind::BoolLiter:
      return f(*static_cast<const BoolLiter*>(n));
    case Kind::CharLiter:
      return f(*static_cast<const CharLiter*>(n));
    case Kind::ArrayLiter:
      return f(*static_cast<const ArrayLiter*>(n));
    case Kind::NullLiter:
      return f(*static_cast<const NullLiter*>(n));
    case Kind::Ident:
      return f(*static_cast<const Ident*>(n));
    case Kind::ArrayElem:
      return f(*static_cast<const ArrayElem*>(n));
    case Kind::UnaryOp:
      return f(*static_cast<const UnaryOp*>(n));
    case Kind::BinaryOp:
      return f(*static_cast<const BinaryOp*>(n));
    case Kind::Call:
      return f(*static_cast<const Call*>(n));
    case Kind::Assign:
      return f(*static_cast<const Assign*>(n));
    case Kind::If:
      return f(*static_cast<const If*>(n));
    case Kind::While:
      return f(*static_cast<const While*>(n));
    case Kind::Return:
      return f(*static_cast<const Return*>(n));
    case Kind::FuncDecl:
      return f(*static_cast<const FuncDecl*>(n));
    case Kind::Program:
      return f(*static_cast<const Program*>(n));
    case Kind::Builtin:
      return f(*static_cast<const Builtin*>(n));
  }
  // Reached only by a kind outside the enumeration; with no default above, a compiler can warn
  // about a kind that was left out.
  throw UnexpectedFailure("typed node of unknown kind");
}

// Where a text form goes: appended to a string (with every statement of a statement list inside
// noted with where its text lies, when asked), or only counted. One walk writes into either, so the
// size of a form is always the size of its text.
class Appending {
 public:
  Appending(std::string& out, std::vector<NestedStatement>* nested,
            std::size_t limit = static_cast<std::size_t>(-1))
      : out_(out), nested_(nested), limit_(limit), used_(out.size()) {}
  Appending(const Appending&) = delete;
  Appending& operator=(const Appending&) = delete;
  // The string is written ahead of its end and cut to the text once the walk ends, however.
  ~Appending() { out_.resize(used_); }
  // At every node: between two, the text grows by one node's own text at most.
  void enterNode() const {
    if (used_ > limit_) throw TextTooLong();
  }
  Appending& operator+=(std::string_view text) {
    put(text);
    return *this;
  }
  Appending& operator+=(char c) {
    *room(1) = c;
    ++used_;
    return *this;
  }
  // Text that may hold line feeds (a character literal's).
  void text(std::string_view text) { put(text); }
  template <typename Write>
  void statement(const Stmt& stmt, Write write) {
    if (nested_ == nullptr) return write();
    const std::size_t at = nested_->size();
    nested_->push_back({stmt.node(), used_, 0});
    write();
    (*nested_)[at].end = used_;
  }

 private:
  // Room for `n` more bytes, the string grown (twice as long at least) when it lacks them.
  char* room(std::size_t n) {
    if (out_.size() - used_ < n) [[unlikely]]
      out_.resize(std::max(2 * out_.size(), used_ + n + 64));
    return out_.data() + used_;
  }
  void put(std::string_view text) {
    std::memcpy(room(text.size()), text.data(), text.size());
    used_ += text.size();
  }

  std::string& out_;
  std::vector<NestedStatement>* nested_;
  std::size_t limit_;
  std::size_t used_;  // the bytes of `out_` written; those after it are room
};

// Counts the text instead of writing it. Every statement of a statement list is also added to
// `statements`, when given: a statement's text is counted once, for the comment of every
// statement around it as well as its own.
class Counting {
 public:
  explicit Counting(StatementTexts* statements) : statements_(statements) {}
  void enterNode() const {}
  Counting& operator+=(std::string_view text) {
    size.bytes += text.size();
    return *this;
  }
  Counting& operator+=(char) {
    ++size.bytes;
    return *this;
  }
  void text(std::string_view text) {
    size.bytes += text.size();
    for (const char c : text)
      if (c == '\n') ++size.lineFeeds;
  }
  template <typename Write>
  void statement(const Stmt&, Write write) {
    const TextSize before = size;
    write();
    if (statements_ == nullptr) return;
    ++statements_->count;
    statements_->size.bytes += size.bytes - before.bytes;
    statements_->size.lineFeeds += size.lineFeeds - before.lineFeeds;
  }

  TextSize size;

 private:
  StatementTexts* statements_;
};

// What the structural operations of support/record.h know of the typed form: a built-in prints
// as its name alone, the statements of a list are noted or counted on their own as well, and
// operators print as their case names.
struct Cases {
  using Node = microVelk::Node;
  template <typename F>
  static decltype(auto) visit(const Node* n, F&& f) {
    return withCase(n, std::forward<F>(f));
  }
  static std::string_view caseName(Kind kind) { return microVelk::caseName(kind); }
  static void ensureHeadroom() { bigStack::ensureHeadroom(); }
  using Watch = StackWatch;
  template <typename Out>
  static bool writeWhole(Out& out, const Node* n) {
    if (n->kind != Kind::Builtin) return false;
    out.text(static_cast<const Builtin*>(n)->name);
    return true;
  }
  template <typename Out, typename H, typename Write>
  static void around(Out& out, const H& handle, Write write) {
    if constexpr (std::is_same_v<H, Stmt>)
      out.statement(handle, write);
    else
      write();
  }
  template <typename Out, typename Operator>
  static void writeValue(Out& out, Operator op) {
    out += toString(op);
  }
};

using Structure = record::Structure<Cases>;
template <typename Out>
using TextWriter = record::TextWalk<Cases, Out>;

}  // namespace

// Only the bodies are measured, not the function names or parameters. The outermost totals add up
// too, so each function body's own statements count as outermost.
StatementTexts statementTexts(const Program& program) {
  StatementTexts statements = statementTexts(program.stmts);
  for (const FuncDecl* func : program.funcs)
    statements += statementTexts(func->body);
  return statements;
}

StatementTexts statementTexts(std::span<const Stmt> stmts) {
  StatementTexts statements;
  for (const Stmt& stmt : stmts) {
    Counting count(&statements);
    // Each outermost statement is itself one of the statements counted.
    count.statement(stmt, [&] { TextWriter<Counting>(count).node(stmt.node()); });
    ++statements.outermostCount;
    statements.outermostSize += count.size;
  }
  return statements;
}

bool equal(const Node* a, const Node* b) {
  return Structure::equal(a, b, [](const Node*, const Node*) { return true; });
}

std::size_t hash(const Node* node) {
  return Structure::hash(node);
}

std::string toString(const Node* node) {
  std::string out;
  appendText(out, node);
  return out;
}

void appendText(std::string& out, const Node* node) {
  if (node == nullptr) {
    out += "<none>";
    return;
  }
  Appending to(out, nullptr);
  TextWriter<Appending>(to).node(node);
}

void appendText(std::string& out, const Node* node, std::vector<NestedStatement>& nested,
                std::size_t limit) {
  if (node == nullptr) {
    out += "<none>";
    return;
  }
  Appending to(out, &nested, limit);
  TextWriter<Appending>(to).node(node);
}

// These names are part of the text form, and their lengths are part of its measured size.
std::string_view toString(UnaryOperator op) {
  switch (op) {
    case UnaryOperator::Negate:
      return "Negate";
    case UnaryOperator::Not:
      return "Not";
    case UnaryOperator::Len:
      return "Len";
    case UnaryOperator::Ord:
      return "Ord";
    case UnaryOperator::Chr:
      return "Chr";
  }
  throw UnexpectedFailure("unknown unary operator");
}

std::string_view toString(BinaryOperator op) {
  switch (op) {
    case BinaryOperator::Add:
      return "Add";
    case BinaryOperator::Sub:
      return "Sub";
    case BinaryOperator::Mul:
      return "Mul";
    case BinaryOperator::Div:
      return "Div";
    case BinaryOperator::Mod:
      return "Mod";
    case BinaryOperator::Eq:
      return "Eq";
    case BinaryOperator::Neq:
      return "Neq";
    case BinaryOperator::Greater:
      return "Greater";
    case BinaryOperator::GreaterEq:
      return "GreaterEq";
    case BinaryOperator::Less:
      return "Less";
    case BinaryOperator::LessEq:
      return "LessEq";
    case BinaryOperator::And:
      return "And";
    case BinaryOperator::Or:
      return "Or";
  }
  throw UnexpectedFailure("unknown binary operator");
}

// The switch is over all syntax node kinds, so it needs a default; a node that is no binary
// operator raises a failure carrying its text.
BinaryOperator fromAst(ast::BinaryOp node) {
  switch (node.kind()) {
    case ast::Kind::Add:
      return BinaryOperator::Add;
    case ast::Kind::Sub:
      return BinaryOperator::Sub;
    case ast::Kind::Mul:
      return BinaryOperator::Mul;
    case ast::Kind::Div:
      return BinaryOperator::Div;
    case ast::Kind::Mod:
      return BinaryOperator::Mod;
    case ast::Kind::Greater:
      return BinaryOperator::Greater;
    case ast::Kind::GreaterEq:
      return BinaryOperator::GreaterEq;
    case ast::Kind::Less:
      return BinaryOperator::Less;
    case ast::Kind::LessEq:
      return BinaryOperator::LessEq;
    case ast::Kind::Eq:
      return BinaryOperator::Eq;
    case ast::Kind::Neq:
      return BinaryOperator::Neq;
    case ast::Kind::And:
      return BinaryOperator::And;
    case ast::Kind::Or:
      return BinaryOperator::Or;
    default:
      break;
  }
  throw UnexpectedFailure("not a binary operator: " + ast::toString(node));
}

// The same mapping for prefix operators; `Negate` and `Sub` are separate kinds already, so the "-"
// they share needs no telling apart here.
UnaryOperator fromAst(ast::UnaryOp node) {
  switch (node.kind()) {
    case ast::Kind::Negate:
      return UnaryOperator::Negate;
    case ast::Kind::Not:
      return UnaryOperator::Not;
    case ast::Kind::Len:
      return UnaryOperator::Len;
    case ast::Kind::Ord:
      return UnaryOperator::Ord;
    case ast::Kind::Chr:
      return UnaryOperator::Chr;
    default:
      break;
  }
  throw UnexpectedFailure("not a unary operator: " + ast::toString(node));
}

}  // namespace velk::microVelk
