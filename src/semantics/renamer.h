// The renamer: the first semantic stage. It resolves every identifier of the tree under Velk's
// scopes and writes into its `uid` the number of the declaration it denotes (a declaration gets
// the count of earlier accepted declarations of its name, functions and variables together),
// records the type of every variable and the signature of every function, and reports duplicate
// declarations, undeclared variables and undefined functions. After an error it declares the name
// on the spot, so later uses resolve without a second report.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string_view>
#include <vector>

#include "driver/Error.h"
#include "semantics/types.h"
#include "support/bigStack.h"
#include "syntax/ast.h"

namespace velk::renamer {

// bigStack::ensureHeadroom for a walk that would call it at every node. A frame no deeper than
// one where the check passed passes it too, so only a frame deeper than every checked one is
// checked again: along a descent that is each new level, while a walk that goes back up and down
// between levels it has seen checks nothing.
class StackWatch {
 public:
  void check() {
    const auto frame = reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0));
    if (frame < checked_) {
      bigStack::ensureHeadroom();
      checked_ = frame;
    }
  }

 private:
  std::uintptr_t checked_ = UINTPTR_MAX;  // the deepest frame that passed
};

// The namespace of a declaration: a function and a variable may share a name.
enum class IdentType : std::uint8_t { Func, Var };
std::string_view toString(IdentType type);

// The distinct names of a program, each numbered once (0, 1, ...) in the order first met, so that
// everything kept per name lives in flat vectors indexed by that number. A slot holds the first
// eight code units of its name packed into two words, so that a lookup packs the name it is given
// once, hashes the two words and compares them: it touches no memory of the syntax tree but the
// name it was given. The rest of a longer name stays where it is (the syntax tree outlives the
// table) and is compared unit by unit.
class NameTable {
 public:
  // The number of `name`, which is given the next number when it is new.
  std::int32_t intern(std::u16string_view name);
  // The number of `name`, or -1 when it was never interned.
  std::int32_t find(std::u16string_view name) const;
  std::size_t size() const { return count_; }

 private:
  static constexpr std::size_t packedUnits = 8;
  // A name's first `packedUnits` code units, four to a word, zero past its end.
  struct Key {
    std::uint64_t low = 0;
    std::uint64_t high = 0;
    std::uint32_t length = 0;
    std::uint32_t hash = 0;
  };
  // 32 bytes: the key, the number, and the text of a longer name.
  struct Slot {
    std::uint64_t low = 0;
    std::uint64_t high = 0;
    std::uint32_t length = 0;
    std::int32_t id = -1;
    const char16_t* text = nullptr;
    bool holds(const Key& key, std::u16string_view name) const;
  };
  static Key keyOf(std::u16string_view name);
  const Slot* probe(const Key& key, std::u16string_view name) const;
  std::int32_t insert(const Key& key, std::u16string_view name);
  void grow();

  std::vector<Slot> slots_;  // open addressing, a power of two long, at most half full
  std::size_t count_ = 0;
};

// What renaming records, keyed by numbered identifiers (text and uid; positions never count): the
// type of every variable and parameter and the signature of every function, one entry per
// accepted declaration.
class Tables {
 public:
  // Records the declaration `ident` (its text and uid); a key recorded before keeps its first
  // entry. A negative uid is an internal inconsistency (UnexpectedFailure).
  void addVar(const ast::Ident* ident, types::SemType ty);
  void addFunc(const ast::Ident* ident, types::FuncType ty);

  // What was recorded for the key of `ident`, or null. Signatures stay where they are while more
  // are recorded.
  const types::SemType* varType(const ast::Ident* ident) const;
  const types::FuncType* funcType(const ast::Ident* ident) const;

  std::size_t varCount() const { return varCount_; }
  std::size_t funcCount() const { return funcs_.size(); }

 private:
  friend class Renamer;
  // One uid of one name: the variable's type when `isVar`, the signature `func` when not null (the
  // two namespaces are kept apart, as they are for the renamer's scopes).
  struct Entry {
    types::SemType ty;
    const types::FuncType* func = nullptr;
    bool isVar = false;
  };
  const Entry* entry(const ast::Ident* ident) const;
  Entry& slot(std::int32_t name, std::int32_t uid);
  // Records in `e` unless it holds its namespace's entry already; gives what `e` then holds.
  types::SemType recordVar(Entry& e, types::SemType ty);
  const types::FuncType* recordFunc(Entry& e, types::FuncType ty);

  NameTable names_;
  std::vector<std::vector<Entry>> entries_;  // indexed by name number, then uid
  std::deque<types::FuncType> funcs_;
  std::size_t varCount_ = 0;
};

// One identifier of a body as renaming resolved it, in the order the type checker asks for them:
// a variable's declaration or use with the type recorded for it, or a call's name with its
// signature and the length of the log once the call's arguments are renamed.
struct Resolution {
  const ast::Ident* ident = nullptr;
  types::SemType ty;
  const types::FuncType* func = nullptr;
  std::size_t end = 0;
  std::int32_t decl = -1;  // the number of the declaration among the run's accepted ones
};

// A renaming in steps: the functions' names first, then any function or any statement of the
// main body, in the order `rename` takes them. Each step logs the identifiers it resolved (see
// `Resolution`), so that a check of the same code right after finds them without a lookup.
class Renamer {
 public:
  Renamer(Tables& tables, std::vector<Error>& errors) : tables_(tables), errors_(errors) {}
  Renamer(const Renamer&) = delete;
  Renamer& operator=(const Renamer&) = delete;

  // Registers every function, so calls may refer forward.
  void declareFunctions(const ast::Program* program);
  // The signature that the name of function `index` resolves to (a repeated name: the first
  // function's), once the functions are declared.
  const types::FuncType& signatureOf(std::size_t index) const { return *signatures_[index]; }
  // The parameters and body of function `index` of that program, in scopes of their own: a body
  // sees the function names, its parameters and its own declarations only.
  void renameFunction(const ast::Program* program, std::size_t index);
  // One statement of the main body, in the top scope.
  void renameMain(ast::Stmt stmt);

  // What the last step logged.
  const std::vector<Resolution>& log() const { return log_; }

  // Used by the walk over the tree (renamer.cpp).
  struct Mark {
    std::size_t visible;
  };
  Mark open();
  void close(Mark mark);
  // Declares `ident` in the current scope as a variable of type `ty`, or as a function of
  // signature `ty`. A name already declared in this very scope and namespace is a duplicate: it is
  // reported and `ident` takes the earlier declaration's number; otherwise `ident` takes the next
  // number of its name and its type is recorded. Either way the declaration's entry is returned.
  // `decl`, when given, receives the number of the declaration `ident` denotes.
  types::SemType addVar(types::SemType ty, const ast::Ident* ident, std::int32_t* decl = nullptr);
  const types::FuncType* addFunc(types::FuncType ty, const ast::Ident* ident);
  // Gives `ident` the number of the visible declaration of its name in namespace `type` and logs
  // it; false (and nothing logged) when there is none.
  bool resolve(const ast::Ident* ident, IdentType type);
  void report(Error error) { errors_.push_back(std::move(error)); }
  std::vector<Resolution>& mutableLog() { return log_; }
  StackWatch& stack() { return stack_; }

 private:
  static int index(IdentType type) { return static_cast<int>(type); }
  // Gives the name's number and the visible entry `ident` now denotes; `accepted` tells whether
  // it is a new declaration.
  std::int32_t declare(IdentType type, const ast::Ident* ident, bool& accepted);

  struct NameState {
    std::int32_t count = 0;          // declarations of the name accepted so far
    std::int32_t top[2] = {-1, -1};  // innermost visible declaration per namespace
  };
  struct Visible {
    std::int32_t name;
    std::int32_t decl;
    std::int32_t depth;
    std::int32_t uid;
    std::int32_t previous;  // the declaration it shadows, or -1
    std::uint8_t type;
    types::SemType ty;                      // a variable's recorded type
    const types::FuncType* func = nullptr;  // a function's recorded signature
  };

  Tables& tables_;
  std::vector<Error>& errors_;
  std::vector<NameState> names_;  // indexed by name number
  std::vector<Visible> visible_;
  std::int32_t depth_ = 0;
  std::int32_t declarations_ = 0;
  std::vector<const types::FuncType*> signatures_;
  std::vector<Resolution> log_;
  StackWatch stack_;
};

// Renames the whole program in place (only `uid` fields change) and returns the tables.
// Functions are registered first, then each function's parameters and body are renamed in
// declaration order, then the main body; errors are appended to `errors` in that order.
Tables rename(const ast::Program* program, std::vector<Error>& errors);

}  // namespace velk::renamer
