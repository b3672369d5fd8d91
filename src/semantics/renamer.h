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
// name it was given. The text itself stays where it is (the syntax tree outlives the table): the
// rest of a longer name is compared unit by unit, and a growing table keys the names again.
// The parser gives the uses of a name one shared copy of its text, so before any of that a lookup
// tries a small cache of the texts met last, by their address.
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
  // 32 bytes: the key without its hash, the number, and the text.
  struct Slot {
    std::uint64_t low = 0;
    std::uint64_t high = 0;
    std::uint32_t length = 0;
    std::int32_t id = -1;
    const char16_t* text = nullptr;
    bool holds(const Key& key, std::u16string_view name) const;
  };
  static Key keyOf(std::u16string_view name);
  static Key longKeyOf(std::u16string_view name);
  static std::uint64_t mix(const Key& key) {
    return (key.low * 0x9E3779B97F4A7C15u) ^ (key.high * 0xC2B2AE3D27D4EB4Fu) ^ key.length;
  }
  static std::uint32_t finish(std::uint64_t h) {
    h ^= h >> 32;
    h *= 0xFF51AFD7ED558CCDu;
    return static_cast<std::uint32_t>(h ^ (h >> 32));
  }
  const Slot* probe(const Key& key, std::u16string_view name) const;
  std::int32_t insert(std::u16string_view name);
  void grow();

  // A text met before, by its address and length (the texts live as long as the table).
  struct Recent {
    const char16_t* text = nullptr;
    std::size_t length = 0;
    std::int32_t id = -1;
  };
  static constexpr int recentBits = 8;
  std::int32_t internAnew(std::u16string_view name);

  std::vector<Slot> slots_;  // open addressing, a power of two long, at most half full
  std::size_t count_ = 0;
  std::vector<Recent> recent_ = std::vector<Recent>(std::size_t{1} << recentBits);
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

// A renaming in steps: the functions' names first, then any function or any statement of the
// main body, in the order `rename` takes them. The type checker renames as it checks
// (typeChecker::analyse): it opens and closes the scopes, declares and resolves through the
// smaller steps below in the very order of the whole steps, so that the numbers, the recorded
// types and the errors are the same.
class Renamer {
 public:
  // `tables`, when given, receives every accepted declaration.
  Renamer(Tables* tables, std::vector<Error>& errors) : tables_(tables), errors_(errors) {}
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
  // A statement or value in the current scope.
  void renameNode(const ast::Node* node);

  // The smaller steps.
  struct Mark {
    std::size_t visible;
  };
  Mark open();
  void close(Mark mark);
  // What a use denotes: a variable's recorded type or a function's recorded signature, and the
  // number of the declaration among the run's accepted ones (-1 for the placeholder of an
  // undefined function). Two words, handed back in registers.
  struct Denoted {
    types::SemType ty;
    std::int32_t decl = -1;
  };
  struct Called {
    const types::FuncType* func = nullptr;
    std::int32_t decl = -1;
  };
  // Declares `ident` in the current scope as a variable of type `ty`, or as a function of
  // signature `ty`. A name already declared in this very scope and namespace is a duplicate: it is
  // reported and `ident` takes the earlier declaration's number; otherwise `ident` takes the next
  // number of its name and its type is recorded. Either way the declaration's entry is returned.
  // `decl`, when given, receives the number of the declaration `ident` denotes; `name`, when
  // given, is the number of `ident`'s name (nameOf).
  types::SemType addVar(types::SemType ty, const ast::Ident* ident, std::int32_t* decl = nullptr,
                        std::int32_t name = -1);
  const types::FuncType* addFunc(types::FuncType ty, const ast::Ident* ident);
  // A use of a variable: `ident` takes the number of the visible declaration. An undeclared one is
  // reported, then declared in the current scope with the unknown type, so that later uses here
  // resolve to it silently.
  Denoted useVariable(const ast::Ident* ident);
  // The name of a call of `args` arguments. An undefined function is reported, then declared in the
  // current scope with a placeholder signature: unknown result, one unknown parameter per argument.
  Called useFunction(const ast::Ident* ident, std::size_t args);
  // The number of `ident`'s name, and the type of the variable of name `name` declared in this
  // very scope, or null.
  std::int32_t nameOf(const ast::Ident* ident) { return names_.intern(ident->v); }
  const types::SemType* declaredHere(std::int32_t name) const;
  void report(Error error) { errors_.push_back(std::move(error)); }
  StackWatch& stack() { return stack_; }

 private:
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

  static int index(IdentType type) { return static_cast<int>(type); }
  // Gives the visible entry `ident` now denotes; `accepted` tells whether it is a new declaration.
  std::int32_t declare(IdentType type, const ast::Ident* ident, std::int32_t name, bool& accepted);
  // The visible declaration of `ident`'s name in namespace `type`, which `ident` then denotes, or
  // null.
  const Visible* resolve(const ast::Ident* ident, IdentType type);
  // The rare cases, out of line so that the common ones stay small: an undeclared variable used,
  // and a repeated declaration of the visible entry `earlier`.
  [[gnu::noinline]] Denoted undeclared(const ast::Ident* ident);
  [[gnu::noinline]] void duplicate(const ast::Ident* ident, std::int32_t earlier);

  Tables* tables_;
  std::vector<Error>& errors_;
  NameTable names_;
  std::vector<NameState> nameStates_;  // indexed by name number
  std::vector<Visible> visible_;
  std::int32_t depth_ = 0;
  std::int32_t declarations_ = 0;
  std::deque<types::FuncType> funcs_;  // the accepted signatures
  std::vector<const types::FuncType*> signatures_;
  StackWatch stack_;
};

// Renames the whole program in place (only `uid` fields change) and returns the tables.
// Functions are registered first, then each function's parameters and body are renamed in
// declaration order, then the main body; errors are appended to `errors` in that order.
Tables rename(const ast::Program* program, std::vector<Error>& errors);

}  // namespace velk::renamer
