// The type checker: checks every statement and value of a renamed program against the requirement
// of the place where it stands, and lowers the program into the typed intermediate form.
// Checking runs bottom-up: a node checks its parts under the constraints its construct demands,
// then offers its own type to `satisfies` with the constraint it was handed. A failed constraint
// records one error and yields the unknown type, which every later constraint but `Never`
// accepts, so each wrong value is reported once and checking always goes on.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "semantics/Error.h"
#include "semantics/microVelk.h"
#include "semantics/renamer.h"
#include "semantics/stackWatch.h"
#include "semantics/types.h"
#include "support/arena.h"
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
  // The type fits `ty`, with no exception for strings and char arrays. Kept as the named strict
  // requirement; no construct asks for it, `Is` reaching the same check after its exception.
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
};

// The context of one run of the checker: the renamer's tables, which the checker only reads, and
// the run's error collector, which it only appends to.
struct TypeCheckerCtx {
  const renamer::Tables& tables;
  std::vector<Error>& errors;

  // The signature recorded for a numbered function identifier. An identifier the renamer did not
  // number is an internal inconsistency (UnexpectedFailure).
  const types::FuncType& funcType(const ast::Ident* ident) const;
  void error(Error e) const { errors.push_back(std::move(e)); }
};

class SharedNodes;

// The working state of one run of the checker, handed to every check: the context, the arena
// that receives the typed nodes, the nodes built once and shared, and the stacks on which the
// parts of the lists being built are gathered.
class Checker {
 public:
  Checker(const TypeCheckerCtx& ctx, Arena& arena);
  ~Checker();
  Checker(const Checker&) = delete;
  Checker& operator=(const Checker&) = delete;

  const TypeCheckerCtx& ctx;
  Arena& arena;
  // Typed nodes that are equal in every field (small literals, format strings, the name of a
  // variable with its declared type) are built once and shared by every place they stand.
  SharedNodes& shared() { return *sharedNodes_; }
  // The type recorded for a numbered variable or parameter, and the number of its declaration;
  // like a signature, never missing.
  const renamer::Tables::Variable& variable(const ast::Ident* ident);
  // bigStack::ensureHeadroom at each level of the descent, done only for new deepest frames.
  StackWatch stack;
  // Each list being built takes its parts off the top of these once it is complete, so that
  // building one allocates nothing else.
  std::vector<microVelk::Expr> exprParts;
  std::vector<microVelk::Stmt> stmtParts;

 private:
  std::unique_ptr<SharedNodes> sharedNodes_;
  renamer::NameTable::Recent names_;  // the names looked up last, for `variable`
};

// The unification of two types in which the unknown type matches anything at any depth: the more
// specific of the two, shape by shape, or nothing when they do not fit together.
std::optional<types::SemType> moreSpecific(types::SemType a, types::SemType b);

// Meets type `t` with constraint `c`: the type the value is to carry. A failure appends one error
// at `pos` and yields the unknown type.
types::SemType satisfies(types::SemType t, const Constraint& c, ast::Position pos,
                         const TypeCheckerCtx& ctx);

// Checks a whole renamed program (also one in which the renamer found errors) and lowers it,
// function by function, then the main body. Errors go to the context's collector; the typed
// nodes go to `arena`.
const microVelk::Program* check(const ast::Program* program, const TypeCheckerCtx& ctx,
                                Arena& arena);

// The same a part at a time: each function once it is renamed (see renamer::Renaming), in
// declaration order, then the main body, which gives the typed program.
class Checking {
 public:
  Checking(const TypeCheckerCtx& ctx, Arena& arena) : checker_(ctx, arena) {}

  void function(const ast::FuncDecl* func);
  const microVelk::Program* main(const ast::Stmts& body);
  // Forgets what was kept of the variables checked so far, for a caller whose renamer forgets
  // them too: the variables of the functions checked are never met again.
  void forgetVariables();

 private:
  Checker checker_;
  std::vector<const microVelk::FuncDecl*> funcs_;
};

// Checks one statement under the return constraint `rc` of its body. A block gives the
// statements inside it, flattened; `skip` gives none. Kept as the named entry point of one
// statement; the checker itself appends each statement to its list in place.
std::vector<microVelk::Stmt> checkStmt(ast::Stmt stmt, const Constraint& rc, Checker& checker);

// Checks a right-hand value under `c` and gives its typed form.
//
// One deliberate difference from the plain rule that a node carries what `satisfies` gives it:
// a variable, array element, pair element or call of type char[] that is accepted where a string
// is required keeps the type char[] on its node, so that the code generator sees the conversion
// and can make zero-terminated text of it. Every check still goes by the string type.
microVelk::Expr checkValue(ast::RValue value, const Constraint& c, Checker& checker);

// Checks an assignment target (or a place read as a value) under `c`: an identifier becomes an
// Ident, an indexed array a chain of ArrayElem nodes, `fst`/`snd` element 0/1 of the pair.
microVelk::LValue checkLValue(ast::LValue target, const Constraint& c, Checker& checker);

// The string-typed array literal of a text: one char literal per UTF-16 code unit. Kept as the
// named entry point; the checker reaches the same shared literals through its own table.
const microVelk::ArrayLiter* toMicroVelkCharArray(std::u16string_view text, Checker& checker);

}  // namespace velk::typeChecker
