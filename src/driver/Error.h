// Semantic errors: the values the renamer and the type checker record when a program breaks a
// scope or type rule, and their reports. The error collector of a run is a plain
// std::vector<Error>: the stages only append to it (push_back) and carry on; the driver reads it
// once type checking is over and prints every error, in order, with printReports.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <variant>
#include <vector>

#include "semantics/types.h"
#include "support/text.h"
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
  // `fst` or `snd` as an assignable place applied to something not known to be a pair.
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

// Prints the report of every error, in order. A report is "Semantic error:", the position line,
// the message lines and the four-line excerpt of `source` (the decoded text that was parsed),
// each line ending in "\n". The reports are written as they are rendered, through a buffer of a
// fixed size; throws UnexpectedFailure when `out` does not take them.
void printReports(const std::vector<Error>& errors, const text::LineIndex& source,
                  std::ostream& out);

}  // namespace velk
