// The type checker: checks every statement and value of a renamed program against the requirement
// of the place where it stands, and lowers the program into the typed intermediate form.
// Checking runs bottom-up: a node checks its parts under the constraints its construct demands,
// then offers its own type to `satisfies` with the constraint it was handed. A failed constraint
// records one error and yields the unknown type, which every later constraint but `Never`
// accepts, so each wrong value is reported once and checking always goes on.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "driver/Error.h"
#include "semantics/microVelk.h"
#include "semantics/renamer.h"
#include "semantics/types.h"
#include "syntax/ast.h"

namespace velk::typeChecker {

// The requirement that a checked value must meet. `msg` is the description a failure reports.
struct Constraint {
  // No requirement: every type is accepted and kept.
  struct Unconstrained {
    friend bool operator==(const Unconstrained&, const Unconstrained&) = default;
  };
  // The type fits `ty`; besides, a char array is accepted where `ty` is string.
  struct Is {
    types::SemType ty;
    std::string msg;
    friend bool operator==(const Is&, const Is&) = default;
  };
  // As `Is`, and besides a string is accepted where `ty` is a char array (array literal elements).
  struct IsSymmetricCompatible {
    types::SemType ty;
    std::string msg;
    friend bool operator==(const IsSymmetricCompatible&, const IsSymmetricCompatible&) = default;
  };
  // The type fits `ty`, with no exception for strings and char arrays.
  struct IsUnweakenable {
    types::SemType ty;
    std::string msg;
    friend bool operator==(const IsUnweakenable&, const IsUnweakenable&) = default;
  };
  // The type fits `ty1` or `ty2`; a failure names `ty1` as expected.
  struct IsEither {
    types::SemType ty1;
    types::SemType ty2;
    std::string msg;
    friend bool operator==(const IsEither&, const IsEither&) = default;
  };
  // No value meets it: the return constraint of the main body.
  struct Never {
    std::string msg;
    friend bool operator==(const Never&, const Never&) = default;
  };

  using Case =
      std::variant<Unconstrained, Is, IsSymmetricCompatible, IsUnweakenable, IsEither, Never>;
  Case value;

  template <typename C>
  requires std::is_constructible_v<Case, C> Constraint(C c) : value(std::move(c)) {}

  friend bool operator==(const Constraint&, const Constraint&) = default;
};

// The context of one run of the checker: the renamer's two tables and the run's error collector,
// which the checker only appends to. The typed nodes are built in the current arena.
struct TypeCheckerCtx {
  const renamer::GlobalNames& globalNames;
  const renamer::GlobalFuncs& globalFuncs;
  std::vector<Error>& errors;

  // The type recorded for a numbered variable or parameter. An identifier the renamer did not
  // number is an internal inconsistency (UnexpectedFailure).
  types::SemType typeOf(const ast::Ident* ident) const;
  // The signature recorded for a numbered function identifier; likewise never missing.
  const types::FuncType& funcType(const ast::Ident* ident) const;
  void error(Error e) const { errors.push_back(std::move(e)); }
};

// The unification of two types in which the unknown type matches anything at any depth: the more
// specific of the two, shape by shape, or nothing when they do not fit together.
std::optional<types::SemType> moreSpecific(types::SemType a, types::SemType b);

// Meets type `t` with constraint `c`: the type the value is to carry. A failure appends one error
// at `pos` and yields the unknown type.
types::SemType satisfies(types::SemType t, const Constraint& c, ast::Position pos,
                         const TypeCheckerCtx& ctx);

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
