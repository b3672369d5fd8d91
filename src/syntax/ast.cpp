#include "syntax/ast.h"

#include <ostream>
#include <string>

#include "support/bigStack.h"
#include "support/record.h"

namespace velk::ast {

namespace {

// Calls `f` with the node as its own node type. The one switch over every node type that the
// structural operations share.
template <typename F>
decltype(auto) withCase(const Node* n, F&& f) {
  switch (n->kind) {
    case Kind::Program:
      return f(*static_cast<const Program*>(n));
    case Kind::FuncDecl:
      return f(*static_cast<const FuncDecl*>(n));
    case Kind::Param:
      return f(*static_cast<const Param*>(n));
    case Kind::IntType:
      return f(*static_cast<const IntType*>(n));
    case Kind::BoolType:
      return f(*static_cast<const BoolType*>(n));
    case Kind::CharType:
      return f(*static_cast<const CharType*>(n));
    case Kind::StringType:
      return f(*static_cast<const StringType*>(n));
    case Kind::ArrayType:
      return f(*static_cast<const ArrayType*>(n));
    case Kind::PairType:
      return f(*static_cast<const PairType*>(n));
    case Kind::UntypedPairType:
      return f(*static_cast<const UntypedPairType*>(n));
    case Kind::Skip:
      return f(*static_cast<const Skip*>(n));
    case Kind::VarDecl:
      return f(*static_cast<const VarDecl*>(n));
    case Kind::Assign:
      return f(*static_cast<const Assign*>(n));
    case Kind::Read:
      return f(*static_cast<const Read*>(n));
    case Kind::Free:
      return f(*static_cast<const Free*>(n));
    case Kind::Return:
      return f(*static_cast<const Return*>(n));
    case Kind::Exit:
      return f(*static_cast<const Exit*>(n));
    case Kind::Print:
      return f(*static_cast<const Print*>(n));
    case Kind::If:
      return f(*static_cast<const If*>(n));
    case Kind::While:
      return f(*static_cast<const While*>(n));
    case Kind::Block:
      return f(*static_cast<const Block*>(n));
    case Kind::ArrayLiter:
      return f(*static_cast<const ArrayLiter*>(n));
    case Kind::NewPair:
      return f(*static_cast<const NewPair*>(n));
    case Kind::Call:
      return f(*static_cast<const Call*>(n));
    case Kind::Fst:
      return f(*static_cast<const Fst*>(n));
    case Kind::Snd:
      return f(*static_cast<const Snd*>(n));
    case Kind::IntLiter:
      return f(*static_cast<const IntLiter*>(n));
    case Kind::BoolLiter:
      return f(*static_cast<const BoolLiter*>(n));
    case Kind::CharLiter:
      return f(*static_cast<const CharLiter*>(n));
    case Kind::StrLiter:
      return f(*static_cast<const StrLiter*>(n));
    case Kind::PairLiter:
      return f(*static_cast<const PairLiter*>(n));
    case Kind::Ident:
      return f(*static_cast<const Ident*>(n));
    case Kind::ArrayElem:
      return f(*static_cast<const ArrayElem*>(n));
    case Kind::Parens:
      return f(*static_cast<const Parens*>(n));
    case Kind::Negate:
      return f(*static_cast<const Negate*>(n));
    case Kind::Not:
      return f(*static_cast<const Not*>(n));
    case Kind::Len:
      return f(*static_cast<const Len*>(n));
    case Kind::Ord:
      return f(*static_cast<const Ord*>(n));
    case Kind::Chr:
      return f(*static_cast<const Chr*>(n));
    case Kind::Add:
      return f(*static_cast<const Add*>(n));
    case Kind::Sub:
      return f(*static_cast<const Sub*>(n));
    case Kind::Mul:
      return f(*static_cast<const Mul*>(n));
    case Kind::Div:
      return f(*static_cast<const Div*>(n));
    case Kind::Mod:
      return f(*static_cast<const Mod*>(n));
    case Kind::Greater:
      return f(*static_cast<const Greater*>(n));
    case Kind::GreaterEq:
      return f(*static_cast<const GreaterEq*>(n));
    case Kind::Less:
      return f(*static_cast<const Less*>(n));
    case Kind::LessEq:
      return f(*static_cast<const LessEq*>(n));
    case Kind::Eq:
      return f(*static_cast<const Eq*>(n));
    case Kind::Neq:
      return f(*static_cast<const Neq*>(n));
    case Kind::And:
      return f(*static_cast<const And*>(n));
    case Kind::Or:
      return f(*static_cast<const Or*>(n));
  }
  throw UnexpectedFailure("syntax tree node of unknown kind");
}

// Field-wise operations, one overload per kind of field. `Same` compares nodes structurally, and
// their positions too when `withPositions` is set.
struct Same {
  bool withPositions;
};

bool sameNodes(const Node* a, const Node* b, Same same);

template <typename T>
requires std::is_arithmetic_v<T>
bool fieldEqual(T a, T b, Same) {
  return a == b;
}
bool fieldEqual(const std::u16string& a, const std::u16string& b, Same) {
  return a == b;
}
bool fieldEqual(const Name& a, const Name& b, Same) {
  return a == b;
}
template <std::uint32_t b, typename B>
bool fieldEqual(const Handle<b, B>& x, const Handle<b, B>& y, Same same) {
  return sameNodes(x.node(), y.node(), same);
}
bool fieldEqual(const Node* a, const Node* b, Same same) {
  return sameNodes(a, b, same);
}
template <typename T>
bool fieldEqual(const std::vector<T>& a, const std::vector<T>& b, Same same) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (!fieldEqual(a[i], b[i], same)) return false;
  return true;
}
template <typename T>
bool fieldEqual(const NonEmpty<T>& a, const NonEmpty<T>& b, Same same) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (!fieldEqual(a[i], b[i], same)) return false;
  return true;
}

bool sameNodes(const Node* a, const Node* b, Same same) {
  if (a == b) return true;
  if (a == nullptr || b == nullptr || a->kind != b->kind) return false;
  if (same.withPositions && a->pos != b->pos) return false;
  // Trees as deep as the parser's stack allowed come here.
  bigStack::ensureHeadroom();
  return withCase(a, [&](const auto& x) {
    const auto& y = static_cast<const std::decay_t<decltype(x)>&>(*b);
    return std::apply(
        [&](const auto&... xs) {
          return std::apply([&](const auto&... ys) { return (fieldEqual(xs, ys, same) && ...); },
                            y.fields());
        },
        x.fields());
  });
}

template <typename T>
requires std::is_arithmetic_v<T> std::size_t fieldHash(T v) {
  return std::hash<T>{}(v);
}
std::size_t fieldHash(const std::u16string& v) {
  return std::hash<std::u16string>{}(v);
}
std::size_t fieldHash(const Name& v) {
  // The same value as the hash of the text held as a string.
  return std::hash<std::u16string_view>{}(v.view());
}
template <std::uint32_t b, typename B>
std::size_t fieldHash(const Handle<b, B>& h) {
  return hash(h.node());
}
std::size_t fieldHash(const Node* n) {
  return hash(n);
}
template <typename List>
std::size_t listHash(const List& items) {
  std::size_t h = items.size();
  for (const auto& item : items)
    h = record::mix(h, fieldHash(item));
  return h;
}
template <typename T>
std::size_t fieldHash(const std::vector<T>& items) {
  return listHash(items);
}
template <typename T>
std::size_t fieldHash(const NonEmpty<T>& items) {
  return listHash(items);
}

// The text form being written.
struct TextForm {
  std::string& out;
};

void appendNode(TextForm& t, const Node* n);

void appendField(TextForm& t, std::int32_t v) {
  t.out += std::to_string(v);
}
void appendField(TextForm& t, bool v) {
  t.out += v ? "true" : "false";
}
void appendField(TextForm& t, char16_t v) {
  record::appendUtf8(t.out, std::u16string_view(&v, 1));
}
void appendField(TextForm& t, const std::u16string& v) {
  record::appendUtf8(t.out, v);
}
void appendField(TextForm& t, const Name& v) {
  record::appendUtf8(t.out, v.view());
}
template <std::uint32_t b, typename B>
void appendField(TextForm& t, const Handle<b, B>& h) {
  appendNode(t, h.node());
}
void appendField(TextForm& t, const Node* n) {
  appendNode(t, n);
}
template <typename T>
void appendField(TextForm& t, const std::vector<T>& items) {
  record::appendList(t.out, items, [&t](std::string&, const T& item) { appendField(t, item); });
}
template <typename T>
void appendField(TextForm& t, const NonEmpty<T>& items) {
  record::appendList(t.out, items, [&t](std::string&, const T& item) { appendField(t, item); });
}

void appendNode(TextForm& t, const Node* n) {
  bigStack::ensureHeadroom();
  t.out += caseName(n->kind);
  t.out += '(';
  withCase(n, [&](const auto& c) {
    bool first = true;
    std::apply(
        [&](const auto&... field) {
          ((t.out += first ? "" : ",", first = false, appendField(t, field)), ...);
        },
        c.fields());
  });
  t.out += ')';
}

}  // namespace

bool equal(const Node* a, const Node* b) {
  return sameNodes(a, b, Same{false});
}

bool equalWithPositions(const Node* a, const Node* b) {
  return sameNodes(a, b, Same{true});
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
  if (node == nullptr) return "<none>";
  std::string out;
  TextForm t{out};
  appendNode(t, node);
  return out;
}

std::string toString(Position pos) {
  return "Position(" + std::to_string(pos.line) + "," + std::to_string(pos.column) + ")";
}

std::ostream& operator<<(std::ostream& out, Position pos) {
  return out << toString(pos);
}

}  // namespace velk::ast
