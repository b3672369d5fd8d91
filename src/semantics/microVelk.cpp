#include "semantics/microVelk.h"

#include <functional>
#include <ostream>
#include <utility>

#include "semantics/stackWatch.h"
#include "support/bigStack.h"
#include "support/record.h"
#include "support/text.h"

namespace velk::microVelk {

namespace {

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
  throw UnexpectedFailure("typed node of unknown kind");
}

template <typename T>
requires(std::is_arithmetic_v<T> || std::is_enum_v<T>) bool fieldEqual(T a, T b) {
  return a == b;
}
bool fieldEqual(std::string_view a, std::string_view b) {
  return a == b;
}
template <std::uint32_t b, typename B>
bool fieldEqual(const Handle<b, B>& x, const Handle<b, B>& y) {
  return equal(x.node(), y.node());
}
bool fieldEqual(const Node* a, const Node* b) {
  return equal(a, b);
}
template <typename T>
bool fieldEqual(const List<T>& a, const List<T>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (!fieldEqual(a[i], b[i])) return false;
  return true;
}

template <typename T>
requires std::is_arithmetic_v<T> std::size_t fieldHash(T v) {
  return std::hash<T>{}(v);
}
template <typename T>
requires std::is_enum_v<T> std::size_t fieldHash(T v) {
  return static_cast<std::size_t>(v);
}
std::size_t fieldHash(std::string_view v) {
  return std::hash<std::string_view>{}(v);
}
template <std::uint32_t b, typename B>
std::size_t fieldHash(const Handle<b, B>& h) {
  return hash(h.node());
}
std::size_t fieldHash(const Node* n) {
  return hash(n);
}
template <typename T>
std::size_t fieldHash(const List<T>& items) {
  std::size_t h = items.size();
  for (const auto& item : items)
    h = record::mix(h, fieldHash(item));
  return h;
}

// Where a text form goes: appended to a string (with every statement of a statement list inside
// noted with where its text lies, when asked), or only counted. One walk writes into either, so the
// size of a form is always the size of its text.
class Appending {
 public:
  Appending(std::string& out, std::vector<NestedStatement>* nested) : out_(out), nested_(nested) {}
  Appending& operator+=(std::string_view text) {
    out_ += text;
    return *this;
  }
  Appending& operator+=(char c) {
    out_.push_back(c);
    return *this;
  }
  // Text that may hold line feeds (a character literal's).
  void text(std::string_view text) { out_ += text; }
  template <typename Write>
  void statement(const Stmt& stmt, Write write) {
    if (nested_ == nullptr) return write();
    const std::size_t at = nested_->size();
    nested_->push_back({stmt.node(), out_.size(), 0});
    write();
    (*nested_)[at].end = out_.size();
  }

 private:
  std::string& out_;
  std::vector<NestedStatement>* nested_;
};

// Counts the text instead of writing it. Every statement of a statement list is also added to
// `statements`, when given: a statement's text is counted once, for the comment of every
// statement around it as well as its own.
class Counting {
 public:
  explicit Counting(StatementTexts* statements) : statements_(statements) {}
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

// Writes record text forms into `out`, in few, short steps: statement texts make up a large part
// of the output of a big program. Names are UTF-8 already and go out as they stand.
template <typename Out>
class TextWriter {
 public:
  explicit TextWriter(Out& out) : out_(out) {}

  void node(const Node* n) {
    stack_.check();
    if (n->kind == Kind::Builtin) {
      out_.text(static_cast<const Builtin*>(n)->name);
      return;
    }
    out_ += caseName(n->kind);
    out_ += '(';
    withCase(n, [&](const auto& c) {
      bool first = true;
      std::apply(
          [&](const auto&... fields) {
            ((first ? void() : void(out_ += ','), first = false, field(fields)), ...);
          },
          c.fields());
    });
    out_ += ')';
  }

 private:
  void field(std::int32_t v) {
    char digits[12];
    char* end = digits + sizeof digits;
    char* p = end;
    std::uint32_t magnitude =
        v < 0 ? 0u - static_cast<std::uint32_t>(v) : static_cast<std::uint32_t>(v);
    do {
      *--p = static_cast<char>('0' + magnitude % 10);
      magnitude /= 10;
    } while (magnitude != 0);
    if (v < 0) *--p = '-';
    out_ += std::string_view(p, static_cast<std::size_t>(end - p));
  }
  void field(bool v) { out_ += v ? std::string_view("true") : std::string_view("false"); }
  // Characters and names stand as themselves, unquoted and unescaped: a line feed in a character
  // literal is a raw line feed in the text.
  void field(char16_t v) {
    if (v < 0x80) {
      const char c = static_cast<char>(v);
      out_.text(std::string_view(&c, 1));
    } else {
      out_.text(text::encodeUtf8(std::u16string_view(&v, 1)));
    }
  }
  void field(std::string_view v) { out_.text(v); }
  void field(UnaryOperator op) { out_ += toString(op); }
  void field(BinaryOperator op) { out_ += toString(op); }
  template <std::uint32_t b, typename B>
  void field(const Handle<b, B>& h) {
    node(h.node());
  }
  void field(const Node* n) { node(n); }
  void field(const Stmt& stmt) {
    out_.statement(stmt, [&] { node(stmt.node()); });
  }
  template <typename T>
  void field(const List<T>& items) {
    record::appendList(out_, items, [&](Out&, const T& item) { field(item); });
  }

  Out& out_;
  StackWatch stack_;
};

}  // namespace

TextSize textSize(const Node* node) {
  if (node == nullptr) return {6, 0};
  Counting count(nullptr);
  TextWriter<Counting>(count).node(node);
  return count.size;
}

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
  if (a == b) return true;
  if (a == nullptr || b == nullptr || a->kind != b->kind) return false;
  // The typed form is as deep as the syntax tree it came from.
  bigStack::ensureHeadroom();
  return withCase(a, [&](const auto& x) {
    const auto& y = static_cast<const std::decay_t<decltype(x)>&>(*b);
    return std::apply(
        [&](const auto&... xs) {
          return std::apply([&](const auto&... ys) { return (fieldEqual(xs, ys) && ...); },
                            y.fields());
        },
        x.fields());
  });
}

std::size_t hash(const Node* node) {
  if (node == nullptr) return 0;
  bigStack::ensureHeadroom();
  std::size_t h = std::hash<std::string_view>{}(caseName(node->kind));
  withCase(node, [&](const auto& c) {
    std::apply([&](const auto&... field) { ((h = record::mix(h, fieldHash(field))), ...); },
               c.fields());
  });
  return h;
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

void appendText(std::string& out, const Node* node, std::vector<NestedStatement>& nested) {
  if (node == nullptr) {
    out += "<none>";
    return;
  }
  Appending to(out, &nested);
  TextWriter<Appending>(to).node(node);
}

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
