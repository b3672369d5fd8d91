/*
 * Gives every syntax tree node its equality, hash and text form without code per node type. A
 * single switch turns the kind tag back into the concrete node struct, and `Cases` hands that
 * switch, the case names and the stack check to the generic operations of support/record.h, which
 * work from each struct's `fields()`. The public functions at the end are thin entries into that
 * machinery and differ mainly in what they ask beyond the fields.
 */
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
  // `n` must not be null. The casts hold because each node struct passes its own kind to the
  // `Node` constructor: an `Add` is a `BinaryNode<Kind::Add>` and is tagged `Kind::Add`. There is
  // no `default`, so a kind added to the enumeration but not here can be reported by the compiler.
  // `f` has to return the same type for every node type, since the return type is deduced from all
  // the branches together.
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
  // Reached only when the tag holds a value outside the enumeration.
  throw UnexpectedFailure("syntax tree node of unknown kind");
}

// What the structural operations of support/record.h know of the syntax tree.
struct Cases {
  using Node = ast::Node;
  template <typename F>
  static decltype(auto) visit(const Node* n, F&& f) {
    return withCase(n, std::forward<F>(f));
  }
  // The qualification matters: a plain `caseName` would find this member first and call itself
  // without end.
  static std::string_view caseName(Kind kind) { return ast::caseName(kind); }
  static void ensureHeadroom() { bigStack::ensureHeadroom(); }
  // Holds no state: each check asks for stack headroom afresh.
  struct Watch {
    void check() { bigStack::ensureHeadroom(); }
  };
  // Declines every node and leaves the output untouched, so no node type has a special text here.
  template <typename Out>
  static bool writeWhole(Out&, const Node*) {
    return false;
  }
  // Adds nothing before or after, so a family handle leaves no trace in the text: the operand of a
  // `Negate` prints as "IntLiter(1)", with no "Expr" around it.
  template <typename Out, typename H, typename Write>
  static void around(Out&, const H&, Write write) {
    write();
  }
};

using Structure = record::Structure<Cases>;

}  // namespace

// The extra test accepts every pair, so two `skip` nodes at different places are equal.
// `Ident::uid` is a field and does count: `a` numbered 3 differs from `a` still at -1.
bool equal(const Node* a, const Node* b) {
  return Structure::equal(a, b, [](const Node*, const Node*) { return true; });
}

// Both line and column must agree for each pair, so equal trees shifted by one column fail here
// yet pass `equal`.
bool equalWithPositions(const Node* a, const Node* b) {
  return Structure::equal(a, b, [](const Node* x, const Node* y) { return x->pos == y->pos; });
}

// An identifier's `uid` is among the hashed fields, so a hash taken before renaming may not match
// one taken afterwards.
std::size_t hash(const Node* node) {
  return Structure::hash(node);
}

// A default-made handle passes null here when printed, and the switch over kinds would dereference
// it, hence the early answer.
std::string toString(const Node* node) {
  if (node == nullptr) return "<none>";
  std::string text;
  record::StringOut out{text};
  record::TextWalk<Cases, record::StringOut>(out).node(node);
  return text;
}

// A default-made position gives "Position(1,1)".
std::string toString(Position pos) {
  return "Position(" + std::to_string(pos.line) + "," + std::to_string(pos.column) + ")";
}

std::ostream& operator<<(std::ostream& out, Position pos) {
  return out << toString(pos);
}

}  // namespace velk::ast
