// The syntax tree: what the parser builds and semantic analysis reads. Every node lives in the
// compilation's arena and is immutable, except `Ident::uid`, which the renamer writes once.
// Nodes are kind-tagged structs rather than variants or class hierarchies because memberships
// overlap (an `Ident` is an expression and an assignable place; `Fst` is an assignable place and a
// right value but no expression) and because nodes have identity (the renamer writes into the very
// node that errors later point at). A family is a pointer-sized handle that accepts exactly the
// cases whose row in `kindRows` carries its bit; code dispatches with `switch (node.kind())`.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <iosfwd>
#include <limits>
#include <new>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "support/Failure.h"
#include "support/NonEmpty.h"
#include "support/arena.h"
#include "support/tree.h"

namespace velk::ast {

// A place in the source: line and column of a character, both counted from 1 (columns count UTF-16
// code units, a tab moving to the next column of the form 4k+1).
struct Position {
  std::int32_t line = 1;
  std::int32_t column = 1;
  friend bool operator==(const Position&, const Position&) = default;
};
std::string toString(Position pos);  // "Position(line,column)"

// Every node type, in declaration order.
enum class Kind : std::uint8_t {
  Program,
  FuncDecl,
  Param,
  IntType,
  BoolType,
  CharType,
  StringType,
  ArrayType,
  PairType,
  UntypedPairType,
  Skip,
  VarDecl,
  Assign,
  Read,
  Free,
  Return,
  Exit,
  Print,
  If,
  While,
  Block,
  ArrayLiter,
  NewPair,
  Call,
  Fst,
  Snd,
  IntLiter,
  BoolLiter,
  CharLiter,
  StrLiter,
  PairLiter,
  Ident,
  ArrayElem,
  Parens,
  Negate,
  Not,
  Len,
  Ord,
  Chr,
  Add,
  Sub,
  Mul,
  Div,
  Mod,
  Greater,
  GreaterEq,
  Less,
  LessEq,
  Eq,
  Neq,
  And,
  Or,
};
inline constexpr std::size_t kindCount = static_cast<std::size_t>(Kind::Or) + 1;

// The families a node type belongs to, as bits. A family bit is set for every family the node type
// belongs to, directly or through a family that extends it (an `Add` is a `BinaryOp`, an `Expr` and
// an `RValue`).
namespace family {
inline constexpr std::uint32_t None = 0;
inline constexpr std::uint32_t RValue = 1u << 0;
inline constexpr std::uint32_t Expr = 1u << 1;
inline constexpr std::uint32_t BinaryOp = 1u << 2;
inline constexpr std::uint32_t UnaryOp = 1u << 3;
inline constexpr std::uint32_t LValue = 1u << 4;
inline constexpr std::uint32_t PairElem = 1u << 5;
inline constexpr std::uint32_t Stmt = 1u << 6;
inline constexpr std::uint32_t Type = 1u << 7;
inline constexpr std::uint32_t PairElemType = 1u << 8;
inline constexpr std::uint32_t BaseType = 1u << 9;
}  // namespace family

// One row per node type: its case name, its families and, for a binary operator, its fixed
// description, which operator messages start with.
struct KindRow {
  Kind kind;
  std::string_view name;
  std::uint32_t families;
  std::string_view description;
};

namespace detail {
using namespace family;
inline constexpr std::uint32_t atom = Expr | RValue;
inline constexpr std::uint32_t unary = UnaryOp | Expr | RValue;
inline constexpr std::uint32_t binary = BinaryOp | Expr | RValue;
inline constexpr std::uint32_t place = LValue | Expr | RValue;
inline constexpr std::uint32_t pairElem = PairElem | LValue | RValue;
inline constexpr std::uint32_t baseType = BaseType | Type | PairElemType;
}  // namespace detail

inline constexpr std::array<KindRow, kindCount> kindRows{{
    {Kind::Program, "Program", family::None, ""},
    {Kind::FuncDecl, "FuncDecl", family::None, ""},
    {Kind::Param, "Param", family::None, ""},
    {Kind::IntType, "IntType", detail::baseType, ""},
    {Kind::BoolType, "BoolType", detail::baseType, ""},
    {Kind::CharType, "CharType", detail::baseType, ""},
    {Kind::StringType, "StringType", detail::baseType, ""},
    {Kind::ArrayType, "ArrayType", family::Type | family::PairElemType, ""},
    {Kind::PairType, "PairType", family::Type, ""},
    {Kind::UntypedPairType, "UntypedPairType", family::PairElemType, ""},
    {Kind::Skip, "Skip", family::Stmt, ""},
    {Kind::VarDecl, "VarDecl", family::Stmt, ""},
    {Kind::Assign, "Assign", family::Stmt, ""},
    {Kind::Read, "Read", family::Stmt, ""},
    {Kind::Free, "Free", family::Stmt, ""},
    {Kind::Return, "Return", family::Stmt, ""},
    {Kind::Exit, "Exit", family::Stmt, ""},
    {Kind::Print, "Print", family::Stmt, ""},
    {Kind::If, "If", family::Stmt, ""},
    {Kind::While, "While", family::Stmt, ""},
    {Kind::Block, "Block", family::Stmt, ""},
    {Kind::ArrayLiter, "ArrayLiter", family::RValue, ""},
    {Kind::NewPair, "NewPair", family::RValue, ""},
    {Kind::Call, "Call", family::RValue, ""},
    {Kind::Fst, "Fst", detail::pairElem, ""},
    {Kind::Snd, "Snd", detail::pairElem, ""},
    {Kind::IntLiter, "IntLiter", detail::atom, ""},
    {Kind::BoolLiter, "BoolLiter", detail::atom, ""},
    {Kind::CharLiter, "CharLiter", detail::atom, ""},
    {Kind::StrLiter, "StrLiter", detail::atom, ""},
    {Kind::PairLiter, "PairLiter", detail::atom, ""},
    {Kind::Ident, "Ident", detail::place, ""},
    {Kind::ArrayElem, "ArrayElem", detail::place, ""},
    {Kind::Parens, "Parens", detail::atom, ""},
    {Kind::Negate, "Negate", detail::unary, ""},
    {Kind::Not, "Not", detail::unary, ""},
    {Kind::Len, "Len", detail::unary, ""},
    {Kind::Ord, "Ord", detail::unary, ""},
    {Kind::Chr, "Chr", detail::unary, ""},
    {Kind::Add, "Add", detail::binary, "addition"},
    {Kind::Sub, "Sub", detail::binary, "subtraction"},
    {Kind::Mul, "Mul", detail::binary, "multiplication"},
    {Kind::Div, "Div", detail::binary, "division"},
    {Kind::Mod, "Mod", detail::binary, "modulus"},
    {Kind::Greater, "Greater", detail::binary, "strictly greater than"},
    {Kind::GreaterEq, "GreaterEq", detail::binary, "greater than or equal to"},
    {Kind::Less, "Less", detail::binary, "strictly less than"},
    {Kind::LessEq, "LessEq", detail::binary, "less than or equal to"},
    {Kind::Eq, "Eq", detail::binary, "equality"},
    {Kind::Neq, "Neq", detail::binary, "inequality"},
    {Kind::And, "And", detail::binary, "logical and"},
    {Kind::Or, "Or", detail::binary, "logical or"},
}};

constexpr const KindRow& row(Kind kind) {
  return kindRows[static_cast<std::size_t>(kind)];
}
constexpr std::string_view caseName(Kind kind) {
  return row(kind).name;
}
constexpr bool inFamily(Kind kind, std::uint32_t familyBit) {
  return (row(kind).families & familyBit) != 0;
}

// Nodes that hold no other node: literals, identifiers and `skip`. A pass that reaches one goes
// no deeper, so it needs no stack check there.
constexpr bool isLeaf(Kind kind) {
  switch (kind) {
    case Kind::Ident:
    case Kind::IntLiter:
    case Kind::BoolLiter:
    case Kind::CharLiter:
    case Kind::StrLiter:
    case Kind::PairLiter:
    case Kind::Skip:
      return true;
    default:
      return false;
  }
}

// The node types of one family as their own enumeration, with the values of their `Kind`s: a
// family handle's `kind()` answers it, so a `switch` over a statement names the statement cases
// and nothing else, and -Werror=switch still breaks every pass that forgets a case. Each comes
// with `isCase`, an exhaustive switch the compiler keeps in step with the enumeration, by which
// `tree::covers` checks the enumeration against the family bits of `kindRows`.
constexpr std::uint8_t code(Kind kind) {
  return static_cast<std::uint8_t>(kind);
}

// The statements.
enum class StmtKind : std::uint8_t {
  Skip = code(Kind::Skip),
  VarDecl = code(Kind::VarDecl),
  Assign = code(Kind::Assign),
  Read = code(Kind::Read),
  Free = code(Kind::Free),
  Return = code(Kind::Return),
  Exit = code(Kind::Exit),
  Print = code(Kind::Print),
  If = code(Kind::If),
  While = code(Kind::While),
  Block = code(Kind::Block),
};
constexpr bool isCase(StmtKind kind) {
  switch (kind) {
    case StmtKind::Skip:
    case StmtKind::VarDecl:
    case StmtKind::Assign:
    case StmtKind::Read:
    case StmtKind::Free:
    case StmtKind::Return:
    case StmtKind::Exit:
    case StmtKind::Print:
    case StmtKind::If:
    case StmtKind::While:
    case StmtKind::Block:
      return true;
  }
  return false;
}
static_assert(tree::covers<StmtKind>(kindRows, family::Stmt, isCase));

// The right values.
enum class RValueKind : std::uint8_t {
  ArrayLiter = code(Kind::ArrayLiter),
  NewPair = code(Kind::NewPair),
  Call = code(Kind::Call),
  Fst = code(Kind::Fst),
  Snd = code(Kind::Snd),
  IntLiter = code(Kind::IntLiter),
  BoolLiter = code(Kind::BoolLiter),
  CharLiter = code(Kind::CharLiter),
  StrLiter = code(Kind::StrLiter),
  PairLiter = code(Kind::PairLiter),
  Ident = code(Kind::Ident),
  ArrayElem = code(Kind::ArrayElem),
  Parens = code(Kind::Parens),
  Negate = code(Kind::Negate),
  Not = code(Kind::Not),
  Len = code(Kind::Len),
  Ord = code(Kind::Ord),
  Chr = code(Kind::Chr),
  Add = code(Kind::Add),
  Sub = code(Kind::Sub),
  Mul = code(Kind::Mul),
  Div = code(Kind::Div),
  Mod = code(Kind::Mod),
  Greater = code(Kind::Greater),
  GreaterEq = code(Kind::GreaterEq),
  Less = code(Kind::Less),
  LessEq = code(Kind::LessEq),
  Eq = code(Kind::Eq),
  Neq = code(Kind::Neq),
  And = code(Kind::And),
  Or = code(Kind::Or),
};
constexpr bool isCase(RValueKind kind) {
  switch (kind) {
    case RValueKind::ArrayLiter:
    case RValueKind::NewPair:
    case RValueKind::Call:
    case RValueKind::Fst:
    case RValueKind::Snd:
    case RValueKind::IntLiter:
    case RValueKind::BoolLiter:
    case RValueKind::CharLiter:
    case RValueKind::StrLiter:
    case RValueKind::PairLiter:
    case RValueKind::Ident:
    case RValueKind::ArrayElem:
    case RValueKind::Parens:
    case RValueKind::Negate:
    case RValueKind::Not:
    case RValueKind::Len:
    case RValueKind::Ord:
    case RValueKind::Chr:
    case RValueKind::Add:
    case RValueKind::Sub:
    case RValueKind::Mul:
    case RValueKind::Div:
    case RValueKind::Mod:
    case RValueKind::Greater:
    case RValueKind::GreaterEq:
    case RValueKind::Less:
    case RValueKind::LessEq:
    case RValueKind::Eq:
    case RValueKind::Neq:
    case RValueKind::And:
    case RValueKind::Or:
      return true;
  }
  return false;
}
static_assert(tree::covers<RValueKind>(kindRows, family::RValue, isCase));

// The assignable places.
enum class LValueKind : std::uint8_t {
  Fst = code(Kind::Fst),
  Snd = code(Kind::Snd),
  Ident = code(Kind::Ident),
  ArrayElem = code(Kind::ArrayElem),
};
constexpr bool isCase(LValueKind kind) {
  switch (kind) {
    case LValueKind::Fst:
    case LValueKind::Snd:
    case LValueKind::Ident:
    case LValueKind::ArrayElem:
      return true;
  }
  return false;
}
static_assert(tree::covers<LValueKind>(kindRows, family::LValue, isCase));

// What every node starts with: its node type and the position at which the parser began it.
// Neither takes part in equality, hashing or the text form.
struct Node {
  Kind kind;
  Position pos;

  Node(Kind k, Position p) : kind(k), pos(p) {}
  Node(const Node&) = delete;
  Node& operator=(const Node&) = delete;
};

// Structural operations on any node: same node type and equal fields; `pos` and the description of
// a binary operator never count. The text is the record text form ("Add(Ident(a,-1),IntLiter(1))").
bool equal(const Node* a, const Node* b);
std::size_t hash(const Node* node);
std::string toString(const Node* node);
// Equality that also asks every pair of nodes for the same position: whether two readings of a
// source built the same tree. Stops as the other passes do when the stack runs low.
bool equalWithPositions(const Node* a, const Node* b);

// What the family handles (support/tree.h) know of the syntax tree.
struct Tree {
  using Node = ast::Node;
  static constexpr const auto& kindRows = ast::kindRows;
  static constexpr std::string_view nodeName = "syntax tree node";
};

// A handle on a node of one family (`familyBit`); `kind()` answers the family's own enumeration
// where it has one (`StmtKind`), else `Kind`. Every field of a built node holds a node.
template <std::uint32_t familyBit, typename FamilyKind = Kind>
using Handle = tree::Handle<Tree, familyBit, FamilyKind>;
using tree::narrow;

struct Ident;

// Right values: what may stand after "=" in a declaration or an assignment.
class RValue : public Handle<family::RValue, RValueKind> {
 public:
  using Handle::Handle;
};

// Expressions of every precedence level. The levels themselves are facts of the grammar (the
// operator table of parsing/tokens.h), not separate handle types.
class Expr : public Handle<family::Expr> {
 public:
  using Handle::Handle;
  Position pos() const { return node_->pos; }
};

// The thirteen binary operators: left operand `x`, right operand `y`, fixed description `name`.
class BinaryOp : public Handle<family::BinaryOp> {
 public:
  using Handle::Handle;
  Position pos() const { return node_->pos; }
  std::string_view name() const { return row(kind()).description; }
  Expr x() const;
  Expr y() const;
};

// The five prefix operators, with their operand `x`.
class UnaryOp : public Handle<family::UnaryOp> {
 public:
  using Handle::Handle;
  Position pos() const { return node_->pos; }
  Expr x() const;
};

// Assignable places: identifiers, array elements and pair elements.
class LValue : public Handle<family::LValue, LValueKind> {
 public:
  using Handle::Handle;
  Position pos() const { return node_->pos; }
};

// "fst" and "snd": assignable places and right values, never expressions.
class PairElem : public Handle<family::PairElem> {
 public:
  using Handle::Handle;
  Position pos() const { return node_->pos; }
};

class Stmt : public Handle<family::Stmt, StmtKind> {
 public:
  using Handle::Handle;
};

// Written types of declarations, parameters and function results.
class Type : public Handle<family::Type> {
 public:
  using Handle::Handle;
};

// Written types that may stand inside a pair type.
class PairElemType : public Handle<family::PairElemType> {
 public:
  using Handle::Handle;
};

// "int", "bool", "char" and "string": both a `Type` and a `PairElemType`.
class BaseType : public Handle<family::BaseType> {
 public:
  using Handle::Handle;
};

using Stmts = NonEmpty<Stmt>;

// ---- Node types. Each lists its fields once, in order, in `fields()`; equality, hashing and the
// ---- text form are built on that list.

template <Kind K>
struct Case : Node {
  static constexpr Kind caseKind = K;
  explicit Case(Position p) : Node(K, p) {}
};

// A node type without fields: every node of it equals every other.
template <Kind K>
struct FieldLess : Case<K> {
  explicit FieldLess(Position p) : Case<K>(p) {}
  auto fields() const { return std::tie(); }
};

// The whole source file: function declarations, then the main body.
struct FuncDecl;
struct Program : Case<Kind::Program> {
  const std::vector<const FuncDecl*> funcs;
  const Stmts main;
  Program(std::vector<const FuncDecl*> f, Stmts m, Position p)
      : Case(p), funcs(std::move(f)), main(std::move(m)) {}
  auto fields() const { return std::tie(funcs, main); }
};

// One formal parameter.
struct Param : Case<Kind::Param> {
  const Type paramType;
  const Ident* const name;
  Param(Type t, const Ident* n, Position p) : Case(p), paramType(t), name(n) {}
  auto fields() const { return std::tie(paramType, name); }
};

// One function declaration; positioned at the first token after the "(" of its parameter list.
struct FuncDecl : Case<Kind::FuncDecl> {
  const Type returnType;
  const Ident* const name;
  const std::vector<const Param*> params;
  const Stmts body;
  FuncDecl(Type r, const Ident* n, std::vector<const Param*> ps, Stmts b, Position p)
      : Case(p), returnType(r), name(n), params(std::move(ps)), body(std::move(b)) {}
  auto fields() const { return std::tie(returnType, name, params, body); }
};

// Written types.
using IntType = FieldLess<Kind::IntType>;
using BoolType = FieldLess<Kind::BoolType>;
using CharType = FieldLess<Kind::CharType>;
using StringType = FieldLess<Kind::StringType>;
using UntypedPairType = FieldLess<Kind::UntypedPairType>;  // bare "pair" inside a pair type

// An element type followed by `dimensions` "[]" pairs; positioned at the first "[".
struct ArrayType : Case<Kind::ArrayType> {
  const Type elemType;
  const std::int32_t dimensions;
  ArrayType(Type e, std::int32_t d, Position p) : Case(p), elemType(e), dimensions(d) {}
  auto fields() const { return std::tie(elemType, dimensions); }
};

// "pair(fst, snd)"; positioned at its "(".
struct PairType : Case<Kind::PairType> {
  const PairElemType fst;
  const PairElemType snd;
  PairType(PairElemType f, PairElemType s, Position p) : Case(p), fst(f), snd(s) {}
  auto fields() const { return std::tie(fst, snd); }
};

// Statements.
using Skip = FieldLess<Kind::Skip>;

struct VarDecl : Case<Kind::VarDecl> {
  const Type varType;
  const Ident* const name;
  const RValue value;
  VarDecl(Type t, const Ident* n, RValue v, Position p) : Case(p), varType(t), name(n), value(v) {}
  auto fields() const { return std::tie(varType, name, value); }
};

struct Assign : Case<Kind::Assign> {
  const LValue lhs;
  const RValue value;
  Assign(LValue l, RValue v, Position p) : Case(p), lhs(l), value(v) {}
  auto fields() const { return std::tie(lhs, value); }
};

struct Read : Case<Kind::Read> {
  const LValue lhs;
  Read(LValue l, Position p) : Case(p), lhs(l) {}
  auto fields() const { return std::tie(lhs); }
};

// "free", "return" and "exit" of one expression.
template <Kind K>
struct ExprStmt : Case<K> {
  const Expr expr;
  ExprStmt(Expr e, Position p) : Case<K>(p), expr(e) {}
  auto fields() const { return std::tie(expr); }
};
using Free = ExprStmt<Kind::Free>;
using Return = ExprStmt<Kind::Return>;
using Exit = ExprStmt<Kind::Exit>;

// "print" (newline false) and "println" (newline true).
struct Print : Case<Kind::Print> {
  const Expr expr;
  const bool newline;
  Print(Expr e, bool n, Position p) : Case(p), expr(e), newline(n) {}
  auto fields() const { return std::tie(expr, newline); }
};

struct If : Case<Kind::If> {
  const Expr cond;
  const Stmts thenStmt;
  const Stmts elseStmt;
  If(Expr c, Stmts t, Stmts e, Position p)
      : Case(p), cond(c), thenStmt(std::move(t)), elseStmt(std::move(e)) {}
  auto fields() const { return std::tie(cond, thenStmt, elseStmt); }
};

struct While : Case<Kind::While> {
  const Expr cond;
  const Stmts body;
  While(Expr c, Stmts b, Position p) : Case(p), cond(c), body(std::move(b)) {}
  auto fields() const { return std::tie(cond, body); }
};

// "begin" ... "end" nested inside a statement list.
struct Block : Case<Kind::Block> {
  const Stmts stmt;
  Block(Stmts s, Position p) : Case(p), stmt(std::move(s)) {}
  auto fields() const { return std::tie(stmt); }
};

// Right values that are not expressions.
struct ArrayLiter : Case<Kind::ArrayLiter> {
  const std::vector<Expr> elems;
  ArrayLiter(std::vector<Expr> e, Position p) : Case(p), elems(std::move(e)) {}
  auto fields() const { return std::tie(elems); }
};

struct NewPair : Case<Kind::NewPair> {
  const Expr fst;
  const Expr snd;
  NewPair(Expr f, Expr s, Position p) : Case(p), fst(f), snd(s) {}
  auto fields() const { return std::tie(fst, snd); }
};

// "call name(args)"; positioned at "call", the name carrying its own position.
struct Call : Case<Kind::Call> {
  const Ident* const name;
  const std::vector<Expr> args;
  Call(const Ident* n, std::vector<Expr> a, Position p) : Case(p), name(n), args(std::move(a)) {}
  auto fields() const { return std::tie(name, args); }
};

// "fst" and "snd" of an assignable place.
template <Kind K>
struct PairElemNode : Case<K> {
  const LValue elem;
  PairElemNode(LValue e, Position p) : Case<K>(p), elem(e) {}
  auto fields() const { return std::tie(elem); }
};
using Fst = PairElemNode<Kind::Fst>;
using Snd = PairElemNode<Kind::Snd>;

// Atoms.
template <Kind K, typename V>
struct Literal : Case<K> {
  const V v;
  Literal(V value, Position p) : Case<K>(p), v(std::move(value)) {}
  auto fields() const { return std::tie(v); }
};
using IntLiter = Literal<Kind::IntLiter, std::int32_t>;
using BoolLiter = Literal<Kind::BoolLiter, bool>;
using CharLiter = Literal<Kind::CharLiter, char16_t>;
using StrLiter = Literal<Kind::StrLiter, std::u16string>;  // escapes already resolved
using PairLiter = FieldLess<Kind::PairLiter>;              // "null"

// The text of a name, held in an arena behind its length: one pointer, so that an identifier,
// the most common node of the tree, takes 24 bytes. It reads as a std::u16string_view and becomes
// a std::u16string where one is required, so a name costs no allocation of its own.
class Name {
 public:
  // The empty name.
  Name() = default;

  // A copy of `units` (UTF-16 units, or ASCII bytes, each its own unit) in `arena`.
  template <typename Unit>
  static Name copy(Arena& arena, std::basic_string_view<Unit> units) {
    if (units.size() > std::numeric_limits<std::uint32_t>::max()) throw std::bad_alloc();
    const auto size = static_cast<std::uint32_t>(units.size());
    char16_t* place = arena.allocateArray<char16_t>(lengthUnits + units.size());
    std::memcpy(place, &size, sizeof size);
    char16_t* text = place + lengthUnits;
    // Most names are a few units, copied faster in place than by a call.
    for (std::size_t i = 0; i < units.size(); ++i)
      text[i] = static_cast<char16_t>(static_cast<std::make_unsigned_t<Unit>>(units[i]));
    return Name(text);
  }

  std::u16string_view view() const { return {data_, size()}; }
  operator std::u16string_view() const { return view(); }
  operator std::u16string() const { return std::u16string(view()); }

  std::size_t size() const {
    std::uint32_t size = 0;
    std::memcpy(&size, data_ - lengthUnits, sizeof size);
    return size;
  }
  bool empty() const { return size() == 0; }
  const char16_t* data() const { return data_; }
  const char16_t* begin() const { return data_; }
  const char16_t* end() const { return data_ + size(); }
  char16_t operator[](std::size_t i) const { return data_[i]; }

  friend bool operator==(const Name& a, const Name& b) { return a.view() == b.view(); }
  friend bool operator==(const Name& a, std::u16string_view b) { return a.view() == b; }

 private:
  // The units before the text that hold its length.
  static constexpr std::size_t lengthUnits = sizeof(std::uint32_t) / sizeof(char16_t);
  // The empty name's length, 0, and its (empty) text.
  static constexpr char16_t emptyName[lengthUnits + 1]{};

  explicit Name(const char16_t* text) : data_(text) {}
  const char16_t* data_ = emptyName + lengthUnits;
};

// A name as written, with the number the renamer gives it (-1 until then).
struct Ident : Case<Kind::Ident> {
  // The one field of the tree that changes after parsing: the renamer writes it once, in place,
  // and every holder of this node sees the number. (Declared first, it fills the room after the
  // node's header.)
  mutable std::int32_t uid = -1;
  const Name v;
  // `text` must live as long as the node: `make<Ident>` copies it into the arena.
  Ident(Name text, Position p) : Case(p), v(text) {}
  auto fields() const { return std::tie(v, uid); }
};

// An array name followed by one or more "[index]"; positioned at the first "[".
struct ArrayElem : Case<Kind::ArrayElem> {
  const Ident* const name;
  const NonEmpty<Expr> indices;
  ArrayElem(const Ident* n, NonEmpty<Expr> i, Position p)
      : Case(p), name(n), indices(std::move(i)) {}
  auto fields() const { return std::tie(name, indices); }
};

struct Parens : Case<Kind::Parens> {
  const Expr expr;
  Parens(Expr e, Position p) : Case(p), expr(e) {}
  auto fields() const { return std::tie(expr); }
};

// Prefix operators; positioned at the operator. All five share one layout, which `UnaryOp` reads.
struct UnaryLayout : Node {
  const Expr x;
  UnaryLayout(Kind k, Expr operand, Position p) : Node(k, p), x(operand) {}
  auto fields() const { return std::tie(x); }
};
template <Kind K>
struct UnaryNode : UnaryLayout {
  static constexpr Kind caseKind = K;
  UnaryNode(Expr operand, Position p) : UnaryLayout(K, operand, p) {}
};
using Negate = UnaryNode<Kind::Negate>;
using Not = UnaryNode<Kind::Not>;
using Len = UnaryNode<Kind::Len>;
using Ord = UnaryNode<Kind::Ord>;
using Chr = UnaryNode<Kind::Chr>;

// Binary operators; positioned at the operator. All thirteen share one layout, which `BinaryOp`
// reads; the description is answered by the node type, not stored.
struct BinaryLayout : Node {
  const Expr x;
  const Expr y;
  BinaryLayout(Kind k, Expr left, Expr right, Position p) : Node(k, p), x(left), y(right) {}
  auto fields() const { return std::tie(x, y); }
};
template <Kind K>
struct BinaryNode : BinaryLayout {
  static constexpr Kind caseKind = K;
  static constexpr std::string_view name = row(K).description;
  BinaryNode(Expr left, Expr right, Position p) : BinaryLayout(K, left, right, p) {}
};
using Add = BinaryNode<Kind::Add>;
using Sub = BinaryNode<Kind::Sub>;
using Mul = BinaryNode<Kind::Mul>;
using Div = BinaryNode<Kind::Div>;
using Mod = BinaryNode<Kind::Mod>;
using Greater = BinaryNode<Kind::Greater>;
using GreaterEq = BinaryNode<Kind::GreaterEq>;
using Less = BinaryNode<Kind::Less>;
using LessEq = BinaryNode<Kind::LessEq>;
using Eq = BinaryNode<Kind::Eq>;
using Neq = BinaryNode<Kind::Neq>;
using And = BinaryNode<Kind::And>;
using Or = BinaryNode<Kind::Or>;

inline Expr BinaryOp::x() const {
  return static_cast<const BinaryLayout*>(node_)->x;
}
inline Expr BinaryOp::y() const {
  return static_cast<const BinaryLayout*>(node_)->y;
}
inline Expr UnaryOp::x() const {
  return static_cast<const UnaryLayout*>(node_)->x;
}

inline const Ident* makeIdent(Arena& arena, std::u16string_view text, Position pos) {
  return arena.make<Ident>(Name::copy(arena, text), pos);
}
// The same for a text already held in the arena, which several identifiers may share.
inline const Ident* makeIdent(Arena& arena, Name text, Position pos) {
  return arena.make<Ident>(text, pos);
}

// Builds a node in `arena` from its fields in order, then its position. This is the one way nodes
// come to exist; the parser's companions (syntax/bridges.h) stamp the position and call it.
// An identifier's text is copied into the arena too, unless it is a `Name` already there.
template <typename T, typename... Args>
const T* make(Arena& arena, Args&&... args) {
  if constexpr (std::is_same_v<T, Ident>) {
    return makeIdent(arena, std::forward<Args>(args)...);
  } else {
    return arena.make<T>(std::forward<Args>(args)...);
  }
}

using tree::operator<<;
using tree::toString;
std::ostream& operator<<(std::ostream& out, Position pos);

}  // namespace velk::ast
