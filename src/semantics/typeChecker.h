// The type checker: checks every statement and value of a renamed program against the requirement
// of the place where it stands, and lowers the program into the typed intermediate form.
// Checking runs bottom-up: a node checks its parts under the constraints its construct demands,
// then offers its own type to `satisfies` with the constraint it was handed. A failed constraint
// records one error and yields the unknown type, which every later constraint but `Never`
// accepts, so each wrong value is reported once and checking always goes on.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "driver/Error.h"
#include "semantics/microVelk.h"
#include "semantics/renamer.h"
#include "semantics/types.h"
#include "syntax/ast.h"

namespace velk::typeChecker {

// The description a failed constraint reports. It is kept as its parts, all of them views of
// fixed texts or of the syntax tree, and written out only when a check fails: `head`, the name
// (UTF-16), `tail`, then the text of `type` when `withType`. Checks that pass build no text.
struct Message {
  std::string_view head;
  std::u16string_view name;
  std::string_view tail;
  types::SemType type;
  bool withType = false;

  Message() = default;
  template <std::size_t N>
  Message(const char (&text)[N]) : head(text, N - 1) {}  // NOLINT: a fixed text is a message
  explicit Message(std::string_view h, std::u16string_view n = {}, std::string_view t = {})
      : head(h), name(n), tail(t) {}
  Message(std::string_view h, std::u16string_view n, std::string_view t, types::SemType ty)
      : head(h), name(n), tail(t), type(ty), withType(true) {}

  std::string text() const;
  friend bool operator==(const Message& a, const Message& b) { return a.text() == b.text(); }
};

// The requirement that a checked value must meet. `msg` is the description a failure reports.
// Made from one of the case structs; held flat, as its kind and the case's fields.
struct Constraint {
  enum class Kind : std::uint8_t {
    Unconstrained,
    Is,
    IsSymmetricCompatible,
    IsUnweakenable,
    IsEither,
    Never,
  };

  // No requirement: every type is accepted and kept.
  struct Unconstrained {};
  // The type fits `ty`; besides, a char array is accepted where `ty` is string.
  struct Is {
    types::SemType ty;
    Message msg;
  };
  // As `Is`, and besides a string is accepted where `ty` is a char array (array literal elements).
  struct IsSymmetricCompatible {
    types::SemType ty;
    Message msg;
  };
  // The type fits `ty`, with no exception for strings and char arrays.
  struct IsUnweakenable {
    types::SemType ty;
    Message msg;
  };
  // The type fits `ty1` or `ty2`; a failure names `ty1` as expected.
  struct IsEither {
    types::SemType ty1;
    types::SemType ty2;
    Message msg;
  };
  // No value meets it: the return constraint of the main body.
  struct Never {
    Message msg;
  };

  Kind kind;
  types::SemType ty1;  // `ty` of the one-type cases
  types::SemType ty2;
  Message msg;

  Constraint(Unconstrained) : kind(Kind::Unconstrained) {}
  Constraint(Is c) : kind(Kind::Is), ty1(c.ty), msg(c.msg) {}
  Constraint(IsSymmetricCompatible c) : kind(Kind::IsSymmetricCompatible), ty1(c.ty), msg(c.msg) {}
  Constraint(IsUnweakenable c) : kind(Kind::IsUnweakenable), ty1(c.ty), msg(c.msg) {}
  Constraint(IsEither c) : kind(Kind::IsEither), ty1(c.ty1), ty2(c.ty2), msg(c.msg) {}
  Constraint(Never c) : kind(Kind::Never), msg(c.msg) {}

  friend bool operator==(const Constraint&, const Constraint&) = default;
};

class SharedNodes;

// The context of one run of the checker: the renamer's tables and the run's error collector,
// which the checker only appends to. The typed nodes are built in the current arena; with
// `shared`, nodes that are equal in every field (literals, format strings, a variable's name of its
// declared type) are built once and shared by every place they stand.
//
// With `renaming`, the checker renames the code as it checks it (see `analyse`): every identifier
// is resolved or declared through the renamer at the point where the renamer's own walk would
// meet it, and the tables are not asked.
struct TypeCheckerCtx {
  const renamer::Tables& tables;
  std::vector<Error>& errors;

  // The type recorded for a numbered variable or parameter. An identifier the renamer did not
  // number is an internal inconsistency (UnexpectedFailure).
  types::SemType typeOf(const ast::Ident* ident) const;
  // The signature recorded for a numbered function identifier; likewise never missing.
  const types::FuncType& funcType(const ast::Ident* ident) const;
  void error(Error e) const { errors.push_back(std::move(e)); }

  SharedNodes* shared = nullptr;
  renamer::Renamer* renaming = nullptr;
  // bigStack::ensureHeadroom at each level of the descent, done only for new deepest frames.
  mutable renamer::StackWatch stack = {};
  // Stacks on which the parts of the lists being built are gathered, each list taking its part off
  // the top into the arena once it is complete, so that building one allocates nothing else.
  mutable std::vector<microVelk::Expr> exprParts = {};
  mutable std::vector<microVelk::Stmt> stmtParts = {};
  // While renaming as it goes: the declaration whose value is being checked and the requirement
  // of that value, which is settled once everything inside the value is renamed (checkVarDecl).
  mutable std::int32_t pendingName = -1;
  mutable Constraint* pendingValue = nullptr;
};

// The unification of two types in which the unknown type matches anything at any depth: the more
// specific of the two, shape by shape, or nothing when they do not fit together.
std::optional<types::SemType> moreSpecific(types::SemType a, types::SemType b);

// Meets type `t` with constraint `c`: the type the value is to carry. A failure appends one error
// at `pos` and yields the unknown type.
types::SemType satisfies(types::SemType t, const Constraint& c, ast::Position pos,
                         const TypeCheckerCtx& ctx);

// Renames and checks a whole program in one walk, function by function and then statement by
// statement of the main body, the checker renaming as it goes. The result is that of
// `renamer::rename` followed by `check`: the renamer's errors in their order, then the checker's
// in theirs, appended to `errors`.
const microVelk::Program* analyse(const ast::Program* program, std::vector<Error>& errors);

// Checks a whole renamed program (also one in which the renamer found errors) and lowers it.
const microVelk::Program* check(const ast::Program* program, const TypeCheckerCtx& ctx);

// Checks one statement under the return constraint `rc` of its body. A block gives the
// statements inside it, flattened; `skip` gives none.
std::vector<microVelk::Stmt> checkStmt(ast::Stmt stmt, const Constraint& rc,
                                       const TypeCheckerCtx& ctx);

// Checks a right-hand value under `c` and gives its typed form.
//
// One deliberate difference from the plain rule that a node carries what `satisfies` gives it:
// a variable, array element, pair element or call of type char[] that is accepted where a string
// is required keeps the type char[] on its node, so that the code generator sees the conversion
// and can make zero-terminated text of it. Every check still goes by the string type.
microVelk::Expr checkValue(ast::RValue value, const Constraint& c, const TypeCheckerCtx& ctx);

// Checks an assignment target (or a place read as a value) under `c`: an identifier becomes an
// Ident, an indexed array a chain of ArrayElem nodes, `fst`/`snd` element 0/1 of the pair.
microVelk::LValue checkLValue(ast::LValue target, const Constraint& c, const TypeCheckerCtx& ctx);

// The string-typed array literal of a text: one char literal per UTF-16 code unit.
const microVelk::ArrayLiter* toMicroVelkCharArray(std::u16string_view text);

}  // namespace velk::typeChecker
