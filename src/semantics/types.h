// Semantic types: what the renamer records for every variable and function, what the type checker
// compares and prints, and what the code generator sizes operands by. Every type is interned: one
// value exists per distinct type, so `int`, `bool`, `char`, `string` and the unknown type are
// single shared values recognised by identity, structural equality is a pointer comparison and
// comparing never allocates. A `SemType` is a pointer-sized handle, copied freely.
#pragma once

#include <atomic>

#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

#include "syntax/ast.h"

namespace velk::types {

class SemType {
 public:
  // The cases. `Unknown` is the unknown type (printed "<unknown-type>"): compatible with everything
  // in the type checker, equal only to itself here. Every other case is a known type.
  enum class Case : std::uint8_t { Int, Bool, Char, String, Array, Pair, Unknown };

  // One interned value per type. An array type is reached from its element type directly, once it
  // has been made.
  struct Rep {
    Case kind;
    std::uint32_t id;   // see `id()`
    const Rep* first;   // element type of an Array, left type of a Pair
    const Rep* second;  // right type of a Pair
    std::size_t hash;
    mutable const Rep* arrayOf;  // null until asked for; read and set atomically
  };

  static SemType Int() { return SemType(&fieldLess_[0]); }
  static SemType Bool() { return SemType(&fieldLess_[1]); }
  static SemType Char() { return SemType(&fieldLess_[2]); }
  static SemType String() { return SemType(&fieldLess_[3]); }
  static SemType Unknown() { return SemType(&fieldLess_[6]); }
  static SemType Array(SemType elem) {
    const Rep* known =
        std::atomic_ref<const Rep*>(elem.rep_->arrayOf).load(std::memory_order_acquire);
    return SemType(known != nullptr ? known : arrayOf(elem.rep_));
  }
  static SemType Pair(SemType left, SemType right);

  // The semantic type that a written type denotes; always a known type at its outer level. A bare
  // "pair" inside a pair type becomes Pair(Unknown, Unknown).
  static SemType apply(ast::Type written);
  static SemType apply(ast::PairElemType written);

  // A default-made type is the unknown type.
  SemType() : rep_(&fieldLess_[6]) {}

  // The type's number, which stands for it where types are kept by the million (typed nodes, the
  // renamer's entries) in half the room of the handle: a field-less type is numbered by its case,
  // every other type in the order it is first made.
  std::uint32_t id() const { return rep_->id; }
  static constexpr std::uint32_t fieldLessCount = 7;  // numbered 0 to 6: the rest come after
  static SemType withId(std::uint32_t id) {
    return SemType(id < fieldLessCount ? &fieldLess_[id] : made(id));
  }

  Case kind() const { return rep_->kind; }
  bool isKnown() const { return kind() != Case::Unknown; }
  // The element type of an `Array`, the two types of a `Pair`; asking another case is an internal
  // inconsistency.
  SemType elem() const;
  SemType left() const;
  SemType right() const;

  // "int", "char[]", "array", "pair(int, char)", "pair", "<unknown-type>".
  std::string toString() const;
  std::size_t hash() const { return rep_->hash; }

  // Equal types are the same value: equality is identity.
  friend bool operator==(SemType a, SemType b) { return a.rep_ == b.rep_; }

 private:
  explicit SemType(const Rep* rep) : rep_(rep) {}
  static const Rep* arrayOf(const Rep* elem);
  static const Rep* made(std::uint32_t id);

  // The field-less types, indexed by their case (the Array and Pair rows are unused); a field-less
  // type's hash and number are its case number.
  static inline Rep fieldLess_[fieldLessCount] = {
      {Case::Int, 0, nullptr, nullptr, 0, nullptr},
      {Case::Bool, 1, nullptr, nullptr, 1, nullptr},
      {Case::Char, 2, nullptr, nullptr, 2, nullptr},
      {Case::String, 3, nullptr, nullptr, 3, nullptr},
      {Case::Array, 4, nullptr, nullptr, 4, nullptr},
      {Case::Pair, 5, nullptr, nullptr, 5, nullptr},
      {Case::Unknown, 6, nullptr, nullptr, 6, nullptr},
  };

  const Rep* rep_;
};

std::ostream& operator<<(std::ostream& out, SemType type);

// A function's signature: its result type and its parameter types in order.
struct FuncType {
  SemType returnType;
  std::vector<SemType> params;

  friend bool operator==(const FuncType&, const FuncType&) = default;
  std::size_t hash() const;
  // The record text form: FuncType(int,List(int, char[])).
  std::string toString() const;
};

std::ostream& operator<<(std::ostream& out, const FuncType& type);

}  // namespace velk::types
