// Semantic types: what the renamer records for every variable and function, what the type checker
// compares and prints, and what the code generator sizes operands by. Every type is interned: one
// value exists per distinct type, so `int`, `bool`, `char`, `string` and the unknown type are
// single shared values recognised by identity, structural equality is a pointer comparison and
// comparing never allocates. A `SemType` is a pointer-sized handle, copied freely.
#pragma once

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

  static SemType Int();
  static SemType Bool();
  static SemType Char();
  static SemType String();
  static SemType Unknown();
  static SemType Array(SemType elem);
  static SemType Pair(SemType left, SemType right);

  // The semantic type that a written type denotes; always a known type at its outer level. A bare
  // "pair" inside a pair type becomes Pair(Unknown, Unknown).
  static SemType apply(ast::Type written);
  static SemType apply(ast::PairElemType written);

  // A default-made type is the unknown type.
  SemType();

  Case kind() const;
  bool isKnown() const { return kind() != Case::Unknown; }
  // The element type of an `Array`, the two types of a `Pair`; asking another case is an internal
  // inconsistency.
  SemType elem() const;
  SemType left() const;
  SemType right() const;

  // "int", "char[]", "array", "pair(int, char)", "pair", "<unknown-type>".
  std::string toString() const;
  std::size_t hash() const;

  // Equal types are the same value: equality is identity.
  friend bool operator==(SemType a, SemType b) { return a.rep_ == b.rep_; }

  struct Rep;

 private:
  explicit SemType(const Rep* rep) : rep_(rep) {}
  const Rep* rep_;
};

std::ostream& operator<<(std::ostream& out, SemType type);

struct SemTypeHash {
  std::size_t operator()(SemType type) const { return type.hash(); }
};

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
