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
#include <memory>
#include <string_view>
#include <vector>

#include "semantics/Error.h"
#include "semantics/types.h"
#include "syntax/ast.h"

namespace velk::renamer {

// The distinct names of a program, each numbered once (0, 1, ...) in the order first met, so that
// everything kept per name lives in flat vectors indexed by that number. A slot holds the first
// eight code units of its name packed into two words, so that a lookup packs the name it is given
// once, hashes the two words and compares them: it touches no memory of the syntax tree but the
// name it was given. The text itself stays where it is (the syntax tree outlives the table): the
// rest of a longer name is compared unit by unit, and a growing table keys the names again.
// The parser gives the uses of a name one shared copy of its text, so before any of that a lookup
// tries a small cache of the names met last, by the address of the table's own text of each. That
// text lives as long as the table, so a text asked at its address is that text: an address once
// used by a freed copy never answers, and another copy of a name simply misses the cache.
class NameTable {
 public:
  // The names met last, by the address and length of the table's own text of each: one for
  // interning, and one for each reader that looks names up (in one table only).
  class Recent {
   public:
    Recent() : slots_(std::size_t{1} << bits) {}

   private:
    friend class NameTable;
    static constexpr int bits = 8;
    struct Slot {
      const char16_t* text = nullptr;
      std::size_t length = 0;
      std::int32_t id = -1;
      // Whether this is the number of `name`: `name` is the table's own text of it.
      bool holds(std::u16string_view name) const {
        return text == name.data() && length == name.size() && id >= 0;
      }
    };
    Slot& slot(std::u16string_view name) {
      return slots_[(reinterpret_cast<std::uintptr_t>(name.data()) * 0x9E3779B97F4A7C15u) >>
                    (64 - bits)];
    }
    std::vector<Slot> slots_;
  };

  // The number of `name`, which is given the next number when it is new.
  std::int32_t intern(std::u16string_view name) {
    Recent::Slot& recent = recent_.slot(name);
    if (recent.holds(name)) return recent.id;
    const std::int32_t id = internMissed(name);
    remember(recent, id, name);
    return id;
  }
  // The number of `name`, or -1 when it was never interned; `recent` is the reader's cache.
  std::int32_t find(std::u16string_view name, Recent& recent) const;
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
  // Caches `id`, the number of `name`, when `name` is the table's own text of it.
  void remember(Recent::Slot& recent, std::int32_t id, std::u16string_view name) const {
    if (texts_[static_cast<std::size_t>(id)] == name.data())
      recent = Recent::Slot{name.data(), name.size(), id};
  }
  // The number of `name` when the cache does not know it.
  std::int32_t internMissed(std::u16string_view name);
  std::int32_t insert(std::u16string_view name);

  std::vector<Slot> slots_;  // open addressing (support/table.h)
  std::size_t count_ = 0;
  std::vector<const char16_t*> texts_;  // by number: the table's own text of the name
  Recent recent_;
};

// What renaming records, keyed by numbered identifiers (text and uid; positions never count): the
// type of every variable and parameter and the signature of every function, one entry per
// accepted declaration. It also numbers the names themselves, for the renamer.
class Tables {
 public:
  // A variable's recorded type, and the number of its declaration among the accepted variable
  // declarations of the run (0, 1, ...: a key for whatever is kept per declaration).
  struct Variable {
    Variable() = default;
    Variable(types::SemType type, std::int32_t declaration)
        : typeId(type.id()), decl(declaration) {}
    types::SemType ty() const { return types::SemType::withId(typeId); }

    // The type by its number, which makes an entry of the tables 16 bytes.
    std::uint32_t typeId = static_cast<std::uint32_t>(types::SemType::Case::Unknown);
    std::int32_t decl = -1;
  };

  // The number of the name `text`, given the next one when it is new.
  std::int32_t nameOf(std::u16string_view text) { return names_.intern(text); }
  // The number of the name `text`, or -1 when it was never numbered; `recent` is the reader's
  // cache of names.
  std::int32_t nameNumber(std::u16string_view text, NameTable::Recent& recent) const {
    return names_.find(text, recent);
  }

  // Records the declaration `ident` (its text and uid; `name` is the number of its text when
  // known); a key recorded before keeps its first entry. A negative uid is an internal
  // inconsistency (UnexpectedFailure).
  void addVar(const ast::Ident* ident, types::SemType ty, std::int32_t name = -1);
  void addFunc(const ast::Ident* ident, types::FuncType ty, std::int32_t name = -1);

  // What was recorded for the key of `ident`, or null; `recent` is the reader's cache of names.
  // A signature stays where it is while more are recorded; a variable's entry only until the
  // next declaration is recorded (the checker reads them once renaming is over).
  const Variable* variable(const ast::Ident* ident, NameTable::Recent& recent) const;
  const Variable* variable(const ast::Ident* ident) const;
  const types::FuncType* funcType(const ast::Ident* ident) const;

  // Forgets every variable recorded so far, for a caller that has checked all of them: each
  // function's are asked only while it is checked. A name that also names a function keeps its
  // entries. Numbers go on as before; a forgotten variable is never recorded again.
  void forgetVariables();
  // The variables recorded so far, forgotten ones included: the next one's `decl`.
  std::size_t variableCount() const { return varCount_; }

 private:
  // One uid of one name: the variable when its `decl` is set, the signature `func` when not null
  // (the two namespaces are kept apart, as they are for the renamer's scopes).
  struct Entry {
    Variable var;
    const types::FuncType* func = nullptr;
  };
  static_assert(sizeof(Entry) == 16, "one entry per declaration of the program");
  // The entries of one name, from uid `base` on.
  struct Uids {
    std::vector<Entry> entries;
    std::int32_t base = 0;
    bool namesFunction = false;
    bool withVariables = false;  // listed in `withVariables_`
  };
  const Entry* entry(const ast::Ident* ident, std::int32_t name) const;
  Entry& slot(std::int32_t name, std::int32_t uid);

  NameTable names_;
  std::vector<Uids> entries_;                // indexed by name number
  std::vector<std::int32_t> withVariables_;  // the names given variables since the last forgetting
  std::deque<types::FuncType> funcs_;
  std::size_t varCount_ = 0;
};

// Renames the whole program in place (only `uid` fields change) and returns the tables.
// Functions are registered first, then each function's parameters and body are renamed in
// declaration order, then the main body; errors are appended to `errors` in that order.
Tables rename(const ast::Program* program, std::vector<Error>& errors);

class Renamer;

// The same renaming a part at a time, for a caller that checks each function right after it is
// renamed, even while the rest of the program is still being read. Each function is declared
// (`declare`) before any body that calls it is renamed (`function`), and the main body comes last
// (`main`). Declared all first, in order, the functions give what `rename` gives: the same
// numbers, the same tables, and the errors in the same order once `declarationErrors` (those of
// the declarations) are put before `errors` (those of the bodies).
class Renaming {
 public:
  Renaming(std::vector<Error>& declarationErrors, std::vector<Error>& errors);
  ~Renaming();
  Renaming(const Renaming&) = delete;
  Renaming& operator=(const Renaming&) = delete;

  void declare(const ast::FuncDecl* func);
  // Whether a call of `name` would find a declared function now.
  bool declared(const ast::Ident* name) const;
  // The parameters and body of `func`; `next`, when given, is the function renamed after it,
  // whose nodes are asked of the memory meanwhile.
  void function(const ast::FuncDecl* func, const ast::FuncDecl* next = nullptr);
  void main(const ast::Stmts& body);
  const Tables& tables() const { return tables_; }
  // See Tables::forgetVariables.
  void forgetVariables() { tables_.forgetVariables(); }
  // False once a function was declared after a body that declared or used its name: that name's
  // declarations are then numbered otherwise than when every function is declared first.
  bool numberedAsDeclaredFirst() const;

 private:
  Tables tables_;
  std::unique_ptr<Renamer> renamer_;
};

}  // namespace velk::renamer
