/*
 * Builds the compound semantic types, converts written types from the syntax tree into them, and
 * renders types as text. Arrays and pairs go through one process-wide table keyed by case and
 * component pointers, so asking twice for the same shape yields the same `Rep` and handles can be
 * compared by pointer. Conversion and printing recurse through nested types and ask for stack
 * headroom as they go deeper. The accessors for components throw `UnexpectedFailure` when the type
 * is of another case.
 */
#include "semantics/types.h"

#include <atomic>
#include <functional>
#include <ostream>
#include <tuple>

#include "support/Failure.h"
#include "support/bigStack.h"
#include "support/interner.h"
#include "support/record.h"

namespace velk::types {

namespace {

// Every type made during the run, one per distinct type. Types are few (bounded by the program's
// written types and the checker's combinations of them) and live until the process ends. Threads
// may share them: the code generator reads types on several threads at once.
using RepKey = std::tuple<SemType::Case, const SemType::Rep*, const SemType::Rep*>;

Interner<RepKey, SemType::Rep>& reps() {
  static Interner<RepKey, SemType::Rep> table;
  return table;
}

// The components must themselves be interned: the key holds their addresses, so two copies of one
// element type would give two distinct array types. `second` is null for an array.
const SemType::Rep* interned(SemType::Case kind, const SemType::Rep* first,
                             const SemType::Rep* second) {
  return reps()
      .intern({kind, first, second},
              [](const RepKey& key, std::uint32_t number) {
                const auto [k, a, b] = key;
                // Mixes the components' stored hashes, not their addresses, so the work does not
                // grow with nesting depth and the result does not depend on where a `Rep` lies in
                // memory.
                std::size_t h = std::hash<int>{}(static_cast<int>(k));
                if (a) h = record::mix(h, a->hash);
                if (b) h = record::mix(h, b->hash);
                // Table numbers are shifted past the field-less ids: number 0 becomes id 7, number
                // 3 becomes id 10. `made` undoes the shift, so the two must change together.
                return SemType::Rep{k, SemType::fieldLessCount + number, a, b, h, nullptr};
              })
      .second;
}

// The written-type cases shared by `Type` and `PairElemType`. Written types nest (a pair of
// arrays of pairs, ...), so this walk (where it goes deeper) and the text's check the stack.
SemType applyWritten(const ast::Node* written) {
  switch (written->kind) {
    case ast::Kind::IntType:
      return SemType::Int();
    case ast::Kind::BoolType:
      return SemType::Bool();
    case ast::Kind::CharType:
      return SemType::Char();
    case ast::Kind::StringType:
      return SemType::String();
    case ast::Kind::UntypedPairType:
      return SemType::Pair(SemType::Unknown(), SemType::Unknown());
    case ast::Kind::ArrayType: {
      bigStack::ensureHeadroom();
      const auto* array = static_cast<const ast::ArrayType*>(written);
      SemType result = applyWritten(array->elemType.node());
      // Wraps once per dimension, from the inside out: `int` with 2 dimensions becomes `int[]`,
      // then `int[][]`.
      for (std::int32_t i = 0; i < array->dimensions; ++i)
        result = SemType::Array(result);
      return result;
    }
    case ast::Kind::PairType: {
      bigStack::ensureHeadroom();
      const auto* pair = static_cast<const ast::PairType*>(written);
      // Converted in a statement of its own because C++ leaves the order of argument evaluation
      // open. New types are numbered as they are made, so the left side's come before the right
      // side's on every run.
      SemType left = applyWritten(pair->fst.node());
      return SemType::Pair(left, applyWritten(pair->snd.node()));
    }
    default:
      break;
  }
  throw UnexpectedFailure("not a written type: " + ast::toString(written));
}

void appendText(std::string& out, const SemType::Rep* rep) {
  bigStack::ensureHeadroom();
  switch (rep->kind) {
    case SemType::Case::Int:
      out += "int";
      return;
    case SemType::Case::Bool:
      out += "bool";
      return;
    case SemType::Case::Char:
      out += "char";
      return;
    case SemType::Case::String:
      out += "string";
      return;
    case SemType::Case::Unknown:
      out += "<unknown-type>";
      return;
    case SemType::Case::Array:
      if (rep->first->kind == SemType::Case::Unknown) {
        out += "array";
      } else {
        appendText(out, rep->first);
        out += "[]";
      }
      return;
    case SemType::Case::Pair:
      // The short form needs both sides unknown; with one known side the text is, for example,
      // "pair(int, <unknown-type>)".
      if (rep->first->kind == SemType::Case::Unknown &&
          rep->second->kind == SemType::Case::Unknown) {
        out += "pair";
      } else {
        out += "pair(";
        appendText(out, rep->first);
        out += ", ";
        appendText(out, rep->second);
        out += ')';
      }
      return;
  }
}

}  // namespace

const SemType::Rep* SemType::arrayOf(const Rep* elem) {
  const Rep* array = interned(Case::Array, elem, nullptr);
  // Publishes the array type for the lock-free lookup in `Array`, whose acquire load pairs with
  // this release store. Threads that both found null intern the same key, so they store the same
  // pointer.
  std::atomic_ref<const Rep*>(elem->arrayOf).store(array, std::memory_order_release);
  return array;
}
// Needs an id of at least `fieldLessCount`, since the unsigned subtraction would wrap below it;
// `withId` answers the smaller ones itself.
const SemType::Rep* SemType::made(std::uint32_t id) {
  return &reps().given(id - fieldLessCount);
}
// Order matters: the pair of `int` and `char` is a different type from the pair of `char` and
// `int`.
SemType SemType::Pair(SemType left, SemType right) {
  return SemType(interned(Case::Pair, left.rep_, right.rep_));
}

SemType SemType::apply(ast::Type written) {
  return applyWritten(written.node());
}
SemType SemType::apply(ast::PairElemType written) {
  return applyWritten(written.node());
}

SemType SemType::elem() const {
  if (rep_->kind != Case::Array) throw UnexpectedFailure("elem of a non-array type " + toString());
  return SemType(rep_->first);
}
SemType SemType::left() const {
  if (rep_->kind != Case::Pair) throw UnexpectedFailure("left of a non-pair type " + toString());
  return SemType(rep_->first);
}
SemType SemType::right() const {
  if (rep_->kind != Case::Pair) throw UnexpectedFailure("right of a non-pair type " + toString());
  return SemType(rep_->second);
}

std::string SemType::toString() const {
  std::string out;
  appendText(out, rep_);
  return out;
}

std::ostream& operator<<(std::ostream& out, SemType type) {
  return out << type.toString();
}

// Covers the same fields as the defaulted equality, so equal signatures hash alike. Parameters are
// mixed in order, then their count.
std::size_t FuncType::hash() const {
  std::size_t h = record::mix(std::hash<std::string_view>{}("FuncType"), returnType.hash());
  for (SemType p : params)
    h = record::mix(h, p.hash());
  return record::mix(h, params.size());
}

std::string FuncType::toString() const {
  std::string out = "FuncType(" + returnType.toString() + ",";
  record::appendList(out, params, [](std::string& o, SemType p) { o += p.toString(); });
  out += ')';
  return out;
}

std::ostream& operator<<(std::ostream& out, const FuncType& type) {
  return out << type.toString();
}

}  // namespace velk::types
