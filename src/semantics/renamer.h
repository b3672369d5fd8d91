// The renamer: the first semantic stage. It resolves every identifier of the tree under Velk's
// scopes and writes into its `uid` the number of the declaration it denotes (a declaration gets
// the count of earlier accepted declarations of its name, functions and variables together),
// records the type of every variable and the signature of every function, and reports duplicate
// declarations, undeclared variables and undefined functions. After an error it declares the name
// on the spot, so later uses resolve without a second report.
#pragma once

#include <cstdint>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "driver/Error.h"
#include "semantics/types.h"
#include "syntax/ast.h"

namespace velk::renamer {

// The namespace of a declaration: a function and a variable may share a name.
enum class IdentType : std::uint8_t { Func, Var };
std::string_view toString(IdentType type);

// Tables keyed by numbered identifiers (text and uid; positions never count).
using GlobalNames =
    std::unordered_map<const ast::Ident*, types::SemType, ast::NodeHash, ast::NodeEqual>;
using GlobalFuncs =
    std::unordered_map<const ast::Ident*, types::FuncType, ast::NodeHash, ast::NodeEqual>;

// What one renaming call shares among its scopes: the two result tables, the numbering, the error
// collector, and for each (name, namespace) the stack of declarations currently visible, innermost
// last. That stack is what makes a lookup cost the same however deep the scopes nest.
class Context {
 public:
  explicit Context(std::vector<Error>& collector) : errors(collector) {}
  Context(const Context&) = delete;
  Context& operator=(const Context&) = delete;

  GlobalNames globalNames;
  GlobalFuncs globalFuncs;
  std::vector<Error>& errors;

 private:
  friend class Scope;
  struct Declared {
    int depth;
    const ast::Ident* ident;
  };
  using Visible = std::unordered_map<std::u16string_view, std::vector<Declared>>;

  Visible visible_[2];  // indexed by IdentType
  std::unordered_map<std::u16string_view, std::int32_t> globalNumbering_;
};

// One lexical scope. Scopes are opened (`subscope`) and closed (destroyed) in nesting order, as
// the renaming walk does; a scope's declarations disappear with it.
class Scope {
 public:
  // The top scope of a renaming call.
  explicit Scope(Context& context) : context_(context), depth_(0) {}
  Scope(const Scope&) = delete;
  Scope& operator=(const Scope&) = delete;
  ~Scope();

  // Declares `ident` in this scope as a variable of type `ty`, or as a function of signature
  // `ty`. A name already declared in this very scope and namespace is a duplicate: it is reported
  // and `ident` takes the earlier declaration's number; otherwise `ident` takes the next number
  // of its name and its type is recorded.
  void add(types::SemType ty, const ast::Ident* ident);
  void add(const types::FuncType& ty, const ast::Ident* ident);

  // The declaring identifier of `name` in this scope or the nearest enclosing one, or null.
  const ast::Ident* get(std::u16string_view name, IdentType type) const;
  const ast::Ident* getVar(std::u16string_view name) const { return get(name, IdentType::Var); }
  const ast::Ident* getFunc(std::u16string_view name) const { return get(name, IdentType::Func); }

  // A new, empty scope inside this one.
  Scope subscope() const { return Scope(context_, depth_ + 1); }

  Context& context() const { return context_; }

 private:
  Scope(Context& context, int depth) : context_(context), depth_(depth) {}
  // Returns true when `ident` was accepted as a new declaration.
  bool declare(IdentType type, const ast::Ident* ident);

  Context& context_;
  int depth_;
  std::vector<std::pair<IdentType, std::u16string_view>> declared_;
};

struct Tables {
  GlobalNames globalNames;
  GlobalFuncs globalFuncs;
};

// Renames the whole program in place (only `uid` fields change) and returns (globalNames,
// globalFuncs). Functions are registered first, then each function's parameters and body are
// renamed in declaration order, then the main body; errors are appended to `errors` in that order.
Tables rename(const ast::Program* program, std::vector<Error>& errors);

}  // namespace velk::renamer
