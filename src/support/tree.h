// Family handles shared by the two kind-tagged trees, the syntax tree and the typed form. A tree
// describes itself by a small struct: its node struct, its kind table (rows of kind, name and
// family bits) and the word its internal failures use for a node. A family is a pointer-sized
// handle that accepts exactly the node types whose row carries the family's bit.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <string>
#include <string_view>
#include <type_traits>

#include "support/Failure.h"

namespace velk::tree {

// True when node type `kind` belongs to family `familyBit` by its row of `rows`.
template <typename Rows, typename Kind>
constexpr bool inFamily(const Rows& rows, Kind kind, std::uint32_t familyBit) {
  return (rows[static_cast<std::size_t>(kind)].families & familyBit) != 0;
}

// True when every node type of family `inner` also belongs to family `outer`, so that a handle of
// `inner` converts to one of `outer` without a check.
template <typename Rows>
constexpr bool includes(const Rows& rows, std::uint32_t outer, std::uint32_t inner) {
  for (const auto& r : rows)
    if ((r.families & inner) != 0 && (r.families & outer) == 0) return false;
  return true;
}

// True when `isCase` accepts exactly the kinds of family `familyBit`: a family's own kind
// enumeration (whose `isCase` switch the compiler keeps complete) names every node type of the
// family and no other.
template <typename FamilyKind, typename Rows>
constexpr bool covers(const Rows& rows, std::uint32_t familyBit, bool (*isCase)(FamilyKind)) {
  for (const auto& r : rows)
    if (((r.families & familyBit) != 0) != isCase(static_cast<FamilyKind>(r.kind))) return false;
  return true;
}

// A handle on a node of one family of `Tree`. It converts from a pointer to any node type of the
// family and from the handle of any family that the family includes; the other way, use `is`,
// `as` or `narrow`. A default-made handle holds no node.
template <typename Tree, std::uint32_t familyBit, typename FamilyKind>
class Handle {
 public:
  using Node = typename Tree::Node;
  static constexpr std::uint32_t bit = familyBit;

  Handle() = default;
  template <typename T>
  requires(std::is_base_of_v<Node, T>&& inFamily(Tree::kindRows, T::caseKind, familyBit))
      Handle(const T* node)
      : node_(node) {}
  template <std::uint32_t otherBit, typename OtherKind>
  requires(otherBit != familyBit && includes(Tree::kindRows, familyBit, otherBit))
      Handle(const Handle<Tree, otherBit, OtherKind>& other)
      : node_(other.node()) {}

  const Node* node() const { return node_; }
  FamilyKind kind() const { return static_cast<FamilyKind>(node_->kind); }
  explicit operator bool() const { return node_ != nullptr; }

  template <typename T>
  bool is() const {
    return node_ != nullptr && node_->kind == T::caseKind;
  }
  // The node as node type T; asking for a node type it is not is an internal inconsistency.
  template <typename T>
  const T* as() const {
    if (!is<T>())
      throw UnexpectedFailure(
          std::string(Tree::nodeName) + " is not a " +
          std::string(Tree::kindRows[static_cast<std::size_t>(T::caseKind)].name));
    return static_cast<const T*>(node_);
  }
  // The node as node type T, or null when it is of another node type.
  template <typename T>
  const T* tryAs() const {
    return is<T>() ? static_cast<const T*>(node_) : nullptr;
  }

 protected:
  template <typename, std::uint32_t, typename>
  friend class Handle;
  template <typename To, typename T, std::uint32_t fromBit, typename FromKind>
  friend To narrow(const Handle<T, fromBit, FromKind>& from);

  const Node* node_ = nullptr;
};

// The same node as a handle of another family, or an empty handle when it is not in that family.
template <typename To, typename Tree, std::uint32_t fromBit, typename FromKind>
To narrow(const Handle<Tree, fromBit, FromKind>& from) {
  To to;
  if (from && inFamily(Tree::kindRows, from.node()->kind, To::bit)) to.node_ = from.node();
  return to;
}

// Handles compare, hash and print as the nodes they hold (the tree's `equal`, `hash` and
// `toString`, found by argument-dependent lookup).
template <typename Tree, std::uint32_t a, typename A, std::uint32_t b, typename B>
bool operator==(const Handle<Tree, a, A>& x, const Handle<Tree, b, B>& y) {
  return equal(x.node(), y.node());
}

// The record text form of the node a handle holds.
template <typename Tree, std::uint32_t b, typename B>
std::string toString(const Handle<Tree, b, B>& h) {
  return toString(h.node());
}
template <typename Tree, std::uint32_t b, typename B>
std::ostream& operator<<(std::ostream& out, const Handle<Tree, b, B>& h) {
  return out << toString(h.node());
}

}  // namespace velk::tree
