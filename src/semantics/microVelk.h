// The typed intermediate form: what the type checker produces and the code generator translates.
// It is small: ten expression kinds that each carry their type `ty`, five statement kinds, function
// declarations and the program. Source constructs needing run-time support are already calls of
// built-in targets, pairs are two-element arrays and string literals are character arrays.
// Like the syntax tree, nodes are kind-tagged structs in the compilation's arena behind family
// handles (a `Call` is an expression and a statement; an `Ident` is an expression, a place and a
// call target), and one node may sit in several places (the lowering of `read` shares its target).
// The record text form of every statement is written into the assembly as a comment.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <limits>
#include <new>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "semantics/types.h"
#include "support/Failure.h"
#include "support/arena.h"
#include "support/tree.h"
#include "syntax/ast.h"

namespace velk::microVelk {

using types::SemType;

enum class Kind : std::uint8_t {
  IntLiter,
  BoolLiter,
  CharLiter,
  ArrayLiter,
  NullLiter,
  Ident,
  ArrayElem,
  UnaryOp,
  BinaryOp,
  Call,
  Assign,
  If,
  While,
  Return,
  FuncDecl,
  Program,
  Builtin,
};
inline constexpr std::size_t kindCount = static_cast<std::size_t>(Kind::Builtin) + 1;

namespace family {
inline constexpr std::uint32_t None = 0;
inline constexpr std::uint32_t Expr = 1u << 0;
inline constexpr std::uint32_t LValue = 1u << 1;
inline constexpr std::uint32_t CallTarget = 1u << 2;
inline constexpr std::uint32_t Stmt = 1u << 3;
}  // namespace family

struct KindRow {
  Kind kind;
  std::string_view name;
  std::uint32_t families;
};

inline constexpr std::array<KindRow, kindCount> kindRows{{
    {Kind::IntLiter, "IntLiter", family::Expr},
    {Kind::BoolLiter, "BoolLiter", family::Expr},
    {Kind::CharLiter, "CharLiter", family::Expr},
    {Kind::ArrayLiter, "ArrayLiter", family::Expr},
    {Kind::NullLiter, "NullLiter", family::Expr},
    {Kind::Ident, "Ident", family::Expr | family::LValue | family::CallTarget},
    {Kind::ArrayElem, "ArrayElem", family::Expr | family::LValue},
    {Kind::UnaryOp, "UnaryOp", family::Expr},
    {Kind::BinaryOp, "BinaryOp", family::Expr},
    {Kind::Call, "Call", family::Expr | family::Stmt},
    {Kind::Assign, "Assign", family::Stmt},
    {Kind::If, "If", family::Stmt},
    {Kind::While, "While", family::Stmt},
    {Kind::Return, "Return", family::Stmt},
    {Kind::FuncDecl, "FuncDecl", family::None},
    {Kind::Program, "Program", family::None},
    {Kind::Builtin, "Builtin", family::CallTarget},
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

// The node types of a family that passes switch over, as their own enumeration with the values
// of their `Kind`s (see `ast::StmtKind`): `isCase` is kept complete by the compiler and
// `tree::covers` checks it against `kindRows`.
constexpr std::uint8_t code(Kind kind) {
  return static_cast<std::uint8_t>(kind);
}

// The expressions.
enum class ExprKind : std::uint8_t {
  IntLiter = code(Kind::IntLiter),
  BoolLiter = code(Kind::BoolLiter),
  CharLiter = code(Kind::CharLiter),
  ArrayLiter = code(Kind::ArrayLiter),
  NullLiter = code(Kind::NullLiter),
  Ident = code(Kind::Ident),
  ArrayElem = code(Kind::ArrayElem),
  UnaryOp = code(Kind::UnaryOp),
  BinaryOp = code(Kind::BinaryOp),
  Call = code(Kind::Call),
};
constexpr bool isCase(ExprKind kind) {
  switch (kind) {
    case ExprKind::IntLiter:
    case ExprKind::BoolLiter:
    case ExprKind::CharLiter:
    case ExprKind::ArrayLiter:
    case ExprKind::NullLiter:
    case ExprKind::Ident:
    case ExprKind::ArrayElem:
    case ExprKind::UnaryOp:
    case ExprKind::BinaryOp:
    case ExprKind::Call:
      return true;
  }
  return false;
}
static_assert(tree::covers<ExprKind>(kindRows, family::Expr, isCase));

// The statements.
enum class StmtKind : std::uint8_t {
  Call = code(Kind::Call),
  Assign = code(Kind::Assign),
  If = code(Kind::If),
  While = code(Kind::While),
  Return = code(Kind::Return),
};
constexpr bool isCase(StmtKind kind) {
  switch (kind) {
    case StmtKind::Call:
    case StmtKind::Assign:
    case StmtKind::If:
    case StmtKind::While:
    case StmtKind::Return:
      return true;
  }
  return false;
}
static_assert(tree::covers<StmtKind>(kindRows, family::Stmt, isCase));

// Prefix operators, one to one with the syntax tree's.
enum class UnaryOperator : std::uint8_t { Negate, Not, Len, Ord, Chr };
// Binary operators; `fromAst` picks the case from a syntax-tree operator node by its node type.
enum class BinaryOperator : std::uint8_t {
  Add,
  Sub,
  Mul,
  Div,
  Mod,
  Eq,
  Neq,
  Greater,
  GreaterEq,
  Less,
  LessEq,
  And,
  Or,
};
std::string_view toString(UnaryOperator op);
std::string_view toString(BinaryOperator op);
BinaryOperator fromAst(ast::BinaryOp node);
UnaryOperator fromAst(ast::UnaryOp node);

// What every node starts with.
struct Node {
  Kind kind;
  constexpr explicit Node(Kind k) : kind(k) {}
  Node(const Node&) = delete;
  Node& operator=(const Node&) = delete;
};

// Every expression node: its type, which never takes part in equality, hashing or the text form.
// The operator of an operation and the type's number share one word with `kind`, so that a binary
// operation, the most common node of the typed form, takes 24 bytes.
struct ExprNode : Node {
  const std::uint8_t operation = 0;  // of a UnaryOp or BinaryOp; 0 in the others
  ExprNode(Kind k, SemType t) : Node(k), type_(t.id()) {}
  ExprNode(Kind k, std::uint8_t o, SemType t) : Node(k), operation(o), type_(t.id()) {}
  SemType ty() const { return SemType::withId(type_); }

 private:
  const std::uint32_t type_;
};

// Structural operations: same kind and equal fields; `ty` and `retTy` never count. The text is
// the record text form, written unchanged into the assembly comments.
bool equal(const Node* a, const Node* b);
std::size_t hash(const Node* node);
std::string toString(const Node* node);
// Appends toString(node) to `out`.
void appendText(std::string& out, const Node* node);
// Where the text of a statement nested in a text form lies within it.
struct NestedStatement {
  const Node* statement;
  std::size_t begin;
  std::size_t end;
};
// appendText, also adding to `nested` every statement of a statement list inside `node`, in the
// order their texts begin (its positions count in `out`). Once `out` holds more than `limit`
// bytes, the writing stops with TextTooLong, whatever it has written left in `out`.
struct TextTooLong : UnexpectedFailure {
  TextTooLong() : UnexpectedFailure("a text form beyond its limit") {}
};
void appendText(std::string& out, const Node* node, std::vector<NestedStatement>& nested,
                std::size_t limit = static_cast<std::size_t>(-1));

// The size of a text form, found without writing it: its bytes (UTF-8) and how many of them are
// line feeds (a character literal holding one prints it raw).
struct TextSize {
  std::uint64_t bytes = 0;
  std::uint64_t lineFeeds = 0;

  TextSize& operator+=(const TextSize& other) {
    bytes += other.bytes;
    lineFeeds += other.lineFeeds;
    return *this;
  }
  friend bool operator==(const TextSize&, const TextSize&) = default;
};

// The text forms of every statement of the program (main body, function bodies, branches and
// loop bodies, each nested statement on its own as well as inside the statements around it), the
// way the code generator writes one before each statement's code. Their total grows with the
// size of a program times its nesting depth; counting them takes one pass over the program (the
// text walk, counting), made only when the writer finds them beyond their bound.
struct Program;
struct StatementTexts {
  std::uint64_t count = 0;
  TextSize size;
  // The same for the outermost statements alone (those of the main body, of function bodies, or
  // of the list measured), whose texts hold every other statement once.
  std::uint64_t outermostCount = 0;
  TextSize outermostSize;

  StatementTexts& operator+=(const StatementTexts& other) {
    count += other.count;
    size += other.size;
    outermostCount += other.outermostCount;
    outermostSize += other.outermostSize;
    return *this;
  }
};
StatementTexts statementTexts(const Program& program);

// What the family handles (support/tree.h) know of the typed form.
struct Tree {
  using Node = microVelk::Node;
  static constexpr const auto& kindRows = microVelk::kindRows;
  static constexpr std::string_view nodeName = "typed node";
};

// A handle on a node of one family (`familyBit`); `kind()` answers the family's own enumeration
// where it has one (`StmtKind`), else `Kind`.
template <std::uint32_t familyBit, typename FamilyKind = Kind>
using Handle = tree::Handle<Tree, familyBit, FamilyKind>;
using tree::narrow;

class Expr : public Handle<family::Expr, ExprKind> {
 public:
  using Handle::Handle;
  SemType ty() const { return static_cast<const ExprNode*>(node_)->ty(); }
};

// Assignable places: `Ident` and `ArrayElem`; every one is an expression.
class LValue : public Handle<family::LValue> {
 public:
  using Handle::Handle;
  SemType ty() const { return static_cast<const ExprNode*>(node_)->ty(); }
};

// What a call calls: a user function's `Ident` or a `Builtin`.
class CallTarget : public Handle<family::CallTarget> {
 public:
  using Handle::Handle;
  SemType retTy() const;
};

class Stmt : public Handle<family::Stmt, StmtKind> {
 public:
  using Handle::Handle;
};

// The parts of a node that holds a sequence (elements, arguments, statements): a view of an array
// in the compilation's arena, so the node owns no memory and needs no destructor. `make` copies a
// std::vector given for one.
template <typename T>
class List {
 public:
  using value_type = T;
  using const_iterator = const T*;

  List() = default;
  List(const T* data, std::size_t size) : data_(data), size_(size) {}
  // A copy of `items` in `arena`.
  static List in(Arena& arena, std::span<const T> items) {
    T* copy = arena.allocateArray<T>(items.size());
    for (std::size_t i = 0; i < items.size(); ++i)
      ::new (static_cast<void*>(copy + i)) T(items[i]);
    return List(copy, items.size());
  }

  const T* begin() const { return data_; }
  const T* end() const { return data_ + size_; }
  const T* data() const { return data_; }
  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  const T& operator[](std::size_t i) const { return data_[i]; }
  const T& front() const { return data_[0]; }
  const T& back() const { return data_[size_ - 1]; }

 private:
  const T* data_ = nullptr;
  std::size_t size_ = 0;
};

// ---- Node types. Fields in order in `fields()`; the type is given last at construction.

template <Kind K, typename V>
struct Literal : ExprNode {
  static constexpr Kind caseKind = K;
  const V v;
  Literal(V value, SemType t) : ExprNode(K, t), v(value) {}
  auto fields() const { return std::tie(v); }
};
using IntLiter = Literal<Kind::IntLiter, std::int32_t>;
using BoolLiter = Literal<Kind::BoolLiter, bool>;
using CharLiter = Literal<Kind::CharLiter, char16_t>;

// Array literals, pair literals (two elements, typed as the pair), string literals and format
// strings (character literals typed `string`).
struct ArrayLiter : ExprNode {
  static constexpr Kind caseKind = Kind::ArrayLiter;
  const List<Expr> elems;
  ArrayLiter(List<Expr> e, SemType t) : ExprNode(caseKind, t), elems(e) {}
  auto fields() const { return std::tie(elems); }
};

// "null", of a pair type.
struct NullLiter : ExprNode {
  static constexpr Kind caseKind = Kind::NullLiter;
  explicit NullLiter(SemType t) : ExprNode(caseKind, t) {}
  auto fields() const { return std::tie(); }
};

// A numbered name: a variable, a parameter or a user function. Its `retTy` is its `ty`. The name
// is UTF-8 text that lives as long as the typed program (in its arena, or a literal), made once
// for every node of the same name.
struct Ident : ExprNode {
  static constexpr Kind caseKind = Kind::Ident;
  Ident(std::string_view n, std::int32_t u, SemType t)
      : ExprNode(caseKind, t), nameData_(n.data()), nameSize_(sizeOfName(n)), uid(u) {}
  std::string_view name() const { return {nameData_, nameSize_}; }
  auto fields() const { return std::tuple<std::string_view, const std::int32_t&>(name(), uid); }
  SemType retTy() const { return ty(); }

 private:
  static std::uint32_t sizeOfName(std::string_view n) {
    if (n.size() > std::numeric_limits<std::uint32_t>::max()) throw std::bad_alloc();
    return static_cast<std::uint32_t>(n.size());
  }
  // The name's text and length apart, with the number beside the length: 24 bytes in all.
  const char* const nameData_;
  const std::uint32_t nameSize_;

 public:
  const std::int32_t uid;
};

// Element `index` of the array (or pair) `value`.
struct ArrayElem : ExprNode {
  static constexpr Kind caseKind = Kind::ArrayElem;
  const Expr value;
  const Expr index;
  ArrayElem(Expr v, Expr i, SemType t) : ExprNode(caseKind, t), value(v), index(i) {}
  auto fields() const { return std::tie(value, index); }
};

struct UnaryOp : ExprNode {
  static constexpr Kind caseKind = Kind::UnaryOp;
  const Expr x;
  UnaryOp(Expr operand, UnaryOperator o, SemType t)
      : ExprNode(caseKind, static_cast<std::uint8_t>(o), t), x(operand) {}
  UnaryOperator op() const { return static_cast<UnaryOperator>(operation); }
  auto fields() const { return std::tuple<const Expr&, UnaryOperator>(x, op()); }
};

struct BinaryOp : ExprNode {
  static constexpr Kind caseKind = Kind::BinaryOp;
  const Expr x;
  const Expr y;
  BinaryOp(Expr left, Expr right, BinaryOperator o, SemType t)
      : ExprNode(caseKind, static_cast<std::uint8_t>(o), t), x(left), y(right) {}
  BinaryOperator op() const { return static_cast<BinaryOperator>(operation); }
  auto fields() const { return std::tuple<const Expr&, const Expr&, BinaryOperator>(x, y, op()); }
};

// A call of a user function or of a built-in; an expression (as a whole right-hand side) and a
// statement (the lowered print, free and exit).
struct Call : ExprNode {
  static constexpr Kind caseKind = Kind::Call;
  const CallTarget target;
  const List<Expr> args;
  Call(CallTarget tgt, List<Expr> a, SemType t) : ExprNode(caseKind, t), target(tgt), args(a) {}
  auto fields() const { return std::tie(target, args); }
};

// Declarations with an initialiser and assignments alike.
struct Assign : Node {
  static constexpr Kind caseKind = Kind::Assign;
  const LValue lhs;
  const Expr rhs;
  Assign(LValue l, Expr r) : Node(caseKind), lhs(l), rhs(r) {}
  auto fields() const { return std::tie(lhs, rhs); }
};

struct If : Node {
  static constexpr Kind caseKind = Kind::If;
  const Expr cond;
  const List<Stmt> thenBranch;
  const List<Stmt> elseBranch;
  If(Expr c, List<Stmt> t, List<Stmt> e) : Node(caseKind), cond(c), thenBranch(t), elseBranch(e) {}
  auto fields() const { return std::tie(cond, thenBranch, elseBranch); }
};

struct While : Node {
  static constexpr Kind caseKind = Kind::While;
  const Expr cond;
  const List<Stmt> body;
  While(Expr c, List<Stmt> b) : Node(caseKind), cond(c), body(b) {}
  auto fields() const { return std::tie(cond, body); }
};

struct Return : Node {
  static constexpr Kind caseKind = Kind::Return;
  const Expr expr;
  explicit Return(Expr e) : Node(caseKind), expr(e) {}
  auto fields() const { return std::tie(expr); }
};

static_assert(sizeof(Ident) == 24 && sizeof(BinaryOp) == 24, "the typed form's commonest nodes");

struct FuncDecl : Node {
  static constexpr Kind caseKind = Kind::FuncDecl;
  const Ident* const name;
  const List<const Ident*> params;
  const List<Stmt> body;
  FuncDecl(const Ident* n, List<const Ident*> p, List<Stmt> b)
      : Node(caseKind), name(n), params(p), body(b) {}
  auto fields() const { return std::tie(name, params, body); }
};

struct Program : Node {
  static constexpr Kind caseKind = Kind::Program;
  const List<const FuncDecl*> funcs;
  const List<Stmt> stmts;
  Program(List<const FuncDecl*> f, List<Stmt> s) : Node(caseKind), funcs(f), stmts(s) {}
  auto fields() const { return std::tie(funcs, stmts); }
};

// The statement texts (see statementTexts above) of a list of statements, a function body or the
// main body, and of everything in them.
StatementTexts statementTexts(std::span<const Stmt> stmts);

// The built-in call targets: six shared values, printed and compared by name. The code generator
// emits a wrapper labelled "_" followed by the name for each.
struct Builtin : Node {
  static constexpr Kind caseKind = Kind::Builtin;
  enum class Which : std::uint8_t { Read, Printf, Exit, Free, Malloc, PrintCharArray };
  const Which which;
  const std::string_view name;
  SemType retTy() const { return SemType::Unknown(); }
  auto fields() const { return std::tie(name); }

  static const Builtin Read;
  static const Builtin Printf;
  static const Builtin Exit;
  static const Builtin Free;
  static const Builtin Malloc;
  static const Builtin PrintCharArray;

 private:
  constexpr Builtin(Which w, std::string_view n) : Node(caseKind), which(w), name(n) {}
};

inline const Builtin Builtin::Read{Builtin::Which::Read, "read"};
inline const Builtin Builtin::Printf{Builtin::Which::Printf, "printf"};
inline const Builtin Builtin::Exit{Builtin::Which::Exit, "exit"};
inline const Builtin Builtin::Free{Builtin::Which::Free, "free"};
inline const Builtin Builtin::Malloc{Builtin::Which::Malloc, "malloc"};
inline const Builtin Builtin::PrintCharArray{Builtin::Which::PrintCharArray, "printCharArray"};

inline SemType CallTarget::retTy() const {
  return kind() == Kind::Ident ? static_cast<const Ident*>(node_)->ty() : SemType::Unknown();
}

namespace detail {
template <typename A>
struct IsVector : std::false_type {};
template <typename U>
struct IsVector<std::vector<U>> : std::true_type {};

// A constructor argument as the node takes it: a std::vector becomes a List in `arena`.
template <typename A>
decltype(auto) inArena(Arena& arena, A&& arg) {
  if constexpr (IsVector<std::remove_cvref_t<A>>::value) {
    using Item = typename std::remove_cvref_t<A>::value_type;
    return List<Item>::in(arena, std::span<const Item>(arg.data(), arg.size()));
  } else {
    return std::forward<A>(arg);
  }
}
}  // namespace detail

// Builds a node in `arena` from its fields in order, then (for expressions) its type. A list may
// be given as a std::vector; it is copied into the arena.
template <typename T, typename... Args>
const T* make(Arena& arena, Args&&... args) {
  return arena.make<T>(detail::inArena(arena, std::forward<Args>(args))...);
}

using tree::operator<<;
using tree::toString;

}  // namespace velk::microVelk
