/*
 * Compares two semantic errors and writes one as text, in both cases by visiting the variant that
 * holds the error's case. Equality visits both errors at once and picks a handler by the pair of
 * cases held, while the text form needs a handler for every case.
 */
#include "semantics/Error.h"

#include <string>

#include "support/variant.h"

namespace velk {

// A new case needs its own handler here: without one the code still compiles, but the catch-all
// takes the pair, and two identical errors of that case compare unequal.
bool operator==(const Error& a, const Error& b) {
  using E = Error;
  // Compares what the nodes hold rather than their addresses, so errors that point into two
  // separately built trees can still be equal.
  const auto same = [](const ast::Ident* x, const ast::Ident* y) { return ast::equal(x, y); };
  return std::visit(
      overloaded{
          [&](const E::DuplicateDeclaration& x, const E::DuplicateDeclaration& y) {
            return same(x.ident, y.ident);
          },
          [&](const E::UndeclaredVariable& x, const E::UndeclaredVariable& y) {
            return same(x.ident, y.ident);
          },
          [&](const E::UndefinedFunction& x, const E::UndefinedFunction& y) {
            return same(x.ident, y.ident);
          },
          [&](const E::FunctionParamsMismatch& x, const E::FunctionParamsMismatch& y) {
            return same(x.ident, y.ident) && x.expected == y.expected && x.got == y.got &&
                   x.funcType == y.funcType;
          },
          [](const E::SemanticError& x, const E::SemanticError& y) {
            // The position counts here, unlike in the identifier cases: the same message at two
            // places makes two different errors.
            return x.pos == y.pos && x.msg == y.msg;
          },
          [](const E::TypeMismatch& x, const E::TypeMismatch& y) {
            return x.pos == y.pos && x.expected == y.expected && x.got == y.got && x.msg == y.msg;
          },
          [](const E::InternalError& x, const E::InternalError& y) {
            return x.pos == y.pos && x.msg == y.msg;
          },
          // Errors of different cases are never equal.
          [](const auto&, const auto&) { return false; },
      },
      a.value, b.value);
}

std::string Error::toString() const {
  // There is no catch-all, so a case without a handler fails to compile. Every handler must return
  // the same type, here std::string.
  return std::visit(overloaded{
                        [](const DuplicateDeclaration& x) {
                          return "DuplicateDeclaration(" + ast::toString(x.ident) + ")";
                        },
                        [](const UndeclaredVariable& x) {
                          return "UndeclaredVariable(" + ast::toString(x.ident) + ")";
                        },
                        [](const UndefinedFunction& x) {
                          return "UndefinedFunction(" + ast::toString(x.ident) + ")";
                        },
                        [](const FunctionParamsMismatch& x) {
                          // The expected count comes before the actual one: a call of f with 1
                          // argument where 2 are declared gives "FunctionParamsMismatch(", the
                          // identifier's form, then ",2,1," and the function type.
                          return "FunctionParamsMismatch(" + ast::toString(x.ident) + "," +
                                 std::to_string(x.expected) + "," + std::to_string(x.got) + "," +
                                 x.funcType.toString() + ")";
                        },
                        [](const SemanticError& x) {
                          return "SemanticError(" + ast::toString(x.pos) + "," + x.msg + ")";
                        },
                        [](const TypeMismatch& x) {
                          return "TypeMismatch(" + ast::toString(x.pos) + "," +
                                 x.expected.toString() + "," + x.got.toString() + "," + x.msg + ")";
                        },
                        [](const InternalError& x) {
                          return "InternalError(" + ast::toString(x.pos) + "," + x.msg + ")";
                        },
                    },
                    value);
}

}  // namespace velk
