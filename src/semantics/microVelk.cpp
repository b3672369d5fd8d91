#include "semantics/microVelk.h"

#include <functional>
#include <ostream>
#include <utility>

#include "semantics/stackWatch.h"
#include "support/record.h"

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

// Writes record text forms into `out`, in few, short steps: statement texts make up a large part
// of the output of a big program. With `nested`, every statement of a statement list is noted
// with where its text lies.
class TextWriter {
 public:
  TextWriter(std::string& out, std::vector<NestedStatement>* nested) : out_(out), nested_(nested) {}

  void node(const Node* n) {
    stack_.check();
    if (n->kind == Kind::Builtin) {
      out_ += static_cast<const Builtin*>(n)->name;
      return;
    }
    out_ += caseName(n->kind);
    out_.push_back('(');
    withCase(n, [&](const auto& c) {
      bool first = true;
      std::apply(
          [&](const auto&... fields) {
            ((first ? void() : out_.push_back(','), first = false, field(fields)), ...);
          },
          c.fields());
    });
    out_.push_back(')');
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
    out_.append(p, static_cast<std::size_t>(end - p));
  }
  void field(bool v) { out_ += v ? std::string_view("true") : std::string_view("false"); }
  // Characters and names stand as themselves, unquoted and unescaped: a line feed in a character
  // literal is a raw line feed in the text.
  void field(char16_t v) { utf16(std::u16string_view(&v, 1)); }
  void field(std::string_view v) { out_ += v; }
  void field(UnaryOperator op) { out_ += toString(op); }
  void field(BinaryOperator op) { out_ += toString(op); }
  template <std::uint32_t b, typename B>
  void field(const Handle<b, B>& h) {
    node(h.node());
  }
  void field(const Node* n) { node(n); }
  void field(const Stmt& stmt) {
    if (nested_ == nullptr) return node(stmt.node());
    const std::size_t at = nested_->size();
    nested_->push_back({stmt.node(), out_.size(), 0});
    node(stmt.node());
    (*nested_)[at].end = out_.size();
  }
  template <typename T>
  void field(const List<T>& items) {
    out_ += std::string_view("List(");
    bool first = true;
    for (const T& item : items) {
      if (!first) out_ += std::string_view(", ");
      first = false;
      field(item);
    }
    out_.push_back(')');
  }

  // ASCII text is copied unit by unit; anything else goes through the UTF-8 encoder whole.
  void utf16(std::u16string_view text) {
    const std::size_t start = out_.size();
    for (const char16_t c : text) {
      if (c >= 0x80) {
        out_.resize(start);
        record::appendUtf8(out_, text);
        return;
      }
      out_.push_back(static_cast<char>(c));
    }
  }

  std::string& out_;
  std::vector<NestedStatement>* nested_;
  StackWatch stack_;
};

// The measuring walk mirrors TextWriter field by field. Every element of a statement list is also
// added to `statements`, when given: a statement's size is measured once, for the comment of every
// statement around it as well as its own.
struct Measuring {
  StatementTexts* statements;
  StackWatch stack;
};

TextSize measureNode(const Node* n, Measuring& m);

TextSize measureText(std::string_view text) {
  TextSize size{text.size(), 0};
  for (const char c : text)
    if (c == '\n') ++size.lineFeeds;
  return size;
}

TextSize measureField(std::int32_t v, Measuring&) {
  std::uint64_t digits = v < 0 ? 2 : 1;
  for (std::int64_t rest = v < 0 ? -static_cast<std::int64_t>(v) : v; rest >= 10; rest /= 10)
    ++digits;
  return {digits, 0};
}
TextSize measureField(bool v, Measuring&) {
  return {v ? 4u : 5u, 0};
}
// Text in ASCII is measured as it stands; anything else through its UTF-8 form.
TextSize measureUtf16(std::u16string_view text) {
  TextSize size{text.size(), 0};
  for (const char16_t c : text) {
    if (c >= 0x80) {
      std::string encoded;
      record::appendUtf8(encoded, text);
      return measureText(encoded);
    }
    if (c == u'\n') ++size.lineFeeds;
  }
  return size;
}
TextSize measureField(char16_t v, Measuring&) {
  return measureUtf16(std::u16string_view(&v, 1));
}
TextSize measureField(std::string_view v, Measuring&) {
  return measureText(v);
}
TextSize measureField(UnaryOperator op, Measuring&) {
  return {toString(op).size(), 0};
}
TextSize measureField(BinaryOperator op, Measuring&) {
  return {toString(op).size(), 0};
}
template <std::uint32_t b, typename B>
TextSize measureField(const Handle<b, B>& h, Measuring& m) {
  return measureNode(h.node(), m);
}
TextSize measureField(const Stmt& stmt, Measuring& m) {
  const TextSize size = measureNode(stmt.node(), m);
  if (m.statements != nullptr) {
    ++m.statements->count;
    m.statements->size += size;
  }
  return size;
}
TextSize measureField(const Node* n, Measuring& m) {
  return measureNode(n, m);
}
template <typename T>
TextSize measureField(const List<T>& items, Measuring& m) {
  // "List(" and ")", and ", " between elements.
  TextSize size{6 + (items.empty() ? 0 : 2 * (items.size() - 1)), 0};
  for (const T& item : items)
    size += measureField(item, m);
  return size;
}

TextSize measureNode(const Node* n, Measuring& m) {
  m.stack.check();
  if (n->kind == Kind::Builtin) return measureText(static_cast<const Builtin*>(n)->name);
  TextSize size{caseName(n->kind).size() + 2, 0};
  withCase(n, [&](const auto& c) {
    std::apply(
        [&](const auto&... field) {
          size.bytes += sizeof...(field) == 0 ? 0 : sizeof...(field) - 1;
          ((size += measureField(field, m)), ...);
        },
        c.fields());
  });
  return size;
}

}  // namespace

TextSize textSize(const Node* node) {
  if (node == nullptr) return {6, 0};
  Measuring m{nullptr, {}};
  return measureNode(node, m);
}

StatementTexts statementTexts(const Program& program) {
  StatementTexts statements = statementTexts(program.stmts);
  for (const FuncDecl* func : program.funcs)
    statements += statementTexts(func->body);
  return statements;
}

StatementTexts statementTexts(std::span<const Stmt> stmts) {
  StatementTexts statements;
  Measuring m{&statements, {}};
  for (const Stmt& stmt : stmts) {
    ++statements.outermostCount;
    statements.outermostSize += measureField(stmt, m);
  }
  return statements;
}

bool equal(const Node* a, const Node* b) {
  if (a == b) return true;
  if (a == nullptr || b == nullptr || a->kind != b->kind) return false;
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
  TextWriter(out, nullptr).node(node);
}

void appendText(std::string& out, const Node* node, std::vector<NestedStatement>& nested) {
  if (node == nullptr) {
    out += "<none>";
    return;
  }
  TextWriter(out, &nested).node(node);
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
