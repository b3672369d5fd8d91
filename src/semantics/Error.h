// Semantic errors: the values the renamer and the type checker record when a program breaks a
// scope or type rule. The error collector of a run is a plain std::vector<Error>: the stages only
// append to it (push_back) and carry on; the driver reads it once type checking is over and
// reports every error, in order (driver/Error).
#pragma once

#include <cstdint>
#include <string>
#include <variant>

#include "semantics/types.h"
#include "syntax/ast.h"

namespace velk {

// One semantic error. Build a case directly from its fields: `Error::TypeMismatch{pos, expected,
// got, msg}`. The identifier cases point at the identifier node of the syntax tree (which
// outlives every error), so a report has its text and position. Message texts are UTF-8.
struct Error {
  // A name declared a second time in the same scope; `ident` is the second declaration.
  struct DuplicateDeclaration {
    const ast::Ident* ident;
  };
  // A variable used with no declaration in scope.
  struct UndeclaredVariable {
    const ast::Ident* ident;
  };
  // A call of a function that is not declared.
  struct UndefinedFunction {
    const ast::Ident* ident;
  };
  // A call with a number of arguments (`got`) other than the number of parameters (`expected`).
  struct FunctionParamsMismatch {
    const ast::Ident* ident;
    std::int32_t expected;
    std::int32_t got;
    types::FuncType funcType;
  };
  // A rule broken that is not a plain mismatch; `msg` is the whole message.
  struct SemanticError {
    ast::Position pos;
    std::string msg;
  };
  // A value whose type `got` does not meet the `expected` type of its context.
  struct TypeMismatch {
    ast::Position pos;
    types::SemType expected;
    types::SemType got;
    std::string msg;
  };
  // An internal error of the checker, reported as "Internal error:" with status 201. Kept as the
  // named case of that report; the checker records none: an assignable `fst` or `snd` of what is
  // not a pair, the one place it could arise, is reported as a type mismatch.
  struct InternalError {
    ast::Position pos;
    std::string msg;
  };

  using Case = std::variant<DuplicateDeclaration, UndeclaredVariable, UndefinedFunction,
                            FunctionParamsMismatch, SemanticError, TypeMismatch, InternalError>;
  Case value;

  template <typename C>
  requires std::is_constructible_v<Case, C> Error(C c) : value(std::move(c)) {}

  // The one kind that changes the exit status by itself.
  bool isInternal() const { return std::holds_alternative<InternalError>(value); }

  // Same case and equal fields in order; identifiers compare by text and number, never position.
  friend bool operator==(const Error& a, const Error& b);
  // The record text form, such as "UndeclaredVariable(Ident(x,-1))", for tests; no report uses it.
  std::string toString() const;
};

}  // namespace velk
