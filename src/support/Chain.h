// A persistent sequence: concatenation in constant time, iteration in order without recursion.
// The code generator builds its output by joining many small runs of lines; a Chain shares the
// runs it joins, so no line is copied after it is made. Nodes are reference-counted and never
// change once another handle can see them; destruction unlinks them iteratively, so even a chain
// built by a million appends dies safely.
#pragma once

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

namespace velk {

template <typename T>
class Chain {
  // A leaf holds its own elements; a join holds none and has both children.
  struct Node {
    std::vector<T> items;
    std::shared_ptr<Node> left, right;
    std::size_t size = 0;

    Node(std::vector<T> leafItems) : items(std::move(leafItems)), size(items.size()) {}
    Node(std::shared_ptr<Node> l, std::shared_ptr<Node> r)
        : left(std::move(l)), right(std::move(r)), size(left->size + right->size) {}
    Node(const Node&) = delete;
    Node& operator=(const Node&) = delete;

    ~Node() {
      // Children whose last owner is this node would otherwise be destroyed recursively.
      std::vector<std::shared_ptr<Node>> pending;
      if (left) pending.push_back(std::move(left));
      if (right) pending.push_back(std::move(right));
      while (!pending.empty()) {
        std::shared_ptr<Node> node = std::move(pending.back());
        pending.pop_back();
        if (node.use_count() == 1) {
          if (node->left) pending.push_back(std::move(node->left));
          if (node->right) pending.push_back(std::move(node->right));
        }
      }
    }
  };

  // A right-hand side of at most this many elements is appended into a left-hand leaf that no
  // other handle shares, instead of being joined: each element is moved at most this many times
  // (every move puts it into a strictly larger leaf), so appends stay linear overall while the
  // usual pattern, a run growing by a few lines at a time, builds one vector and no joins.
  static constexpr std::size_t absorbedRun = 16;

  std::shared_ptr<Node> root_;

  explicit Chain(std::shared_ptr<Node> root) : root_(std::move(root)) {}

  bool isLeaf() const { return root_ && !root_->left; }
  // No other handle sees this chain's nodes, so changing them changes no other value.
  bool ownsRoot() const { return root_ && root_.use_count() == 1; }

  // The last leaf, when no other handle can see it or the nodes above it: the root itself, or
  // the root's right-hand child. Null otherwise. Looking no deeper keeps appends constant-time.
  Node* ownedLastLeaf() const {
    if (!ownsRoot()) return nullptr;
    if (!root_->left) return root_.get();
    if (!root_->right->left && root_->right.use_count() == 1) return root_->right.get();
    return nullptr;
  }

  // Makes room for `added` more elements in `leaf`: a run that starts growing is likely to keep
  // growing, so it starts with room for a few short runs rather than doubling from one element.
  static void makeRoom(Node* leaf, std::size_t added) {
    std::vector<T>& items = leaf->items;
    if (items.size() + added > items.capacity() && items.capacity() < absorbedRun)
      items.reserve(std::max(items.size() + added, absorbedRun));
  }

  // Records `added` more elements in `leaf` (from ownedLastLeaf) and in the root above it.
  void grew(Node* leaf, std::size_t added) {
    leaf->size += added;
    if (leaf != root_.get()) root_->size += added;
  }

  // Every element in order, moved out of the nodes that this chain alone owns and copied from
  // the shared ones.
  std::vector<T> takeItems() && {
    std::vector<T> all;
    all.reserve(size());
    std::vector<std::pair<Node*, bool>> pending{{root_.get(), ownsRoot()}};
    while (!pending.empty()) {
      auto [node, owned] = pending.back();
      pending.pop_back();
      if (node->left) {
        pending.push_back({node->right.get(), owned && node->right.use_count() == 1});
        pending.push_back({node->left.get(), owned && node->left.use_count() == 1});
      } else if (owned) {
        std::move(node->items.begin(), node->items.end(), std::back_inserter(all));
      } else {
        all.insert(all.end(), node->items.begin(), node->items.end());
      }
    }
    return all;
  }

 public:
  Chain() = default;
  Chain(std::vector<T> items)
      : root_(items.empty() ? nullptr : std::make_shared<Node>(std::move(items))) {}
  // The elements listed, in order: `Chain<int>{1, 2}`. Unlike a braced list read through
  // std::initializer_list, which can only be copied from, temporaries are moved in.
  template <typename... Items>
  requires(sizeof...(Items) > 0 && (std::is_constructible_v<T, Items&&> && ...) &&
           (sizeof...(Items) > 1 || (!std::is_same_v<std::remove_cvref_t<Items>, Chain> && ...)))
      Chain(Items&&... items) {
    std::vector<T> all;
    all.reserve(sizeof...(Items));
    (all.emplace_back(std::forward<Items>(items)), ...);
    root_ = std::make_shared<Node>(std::move(all));
  }

  static Chain of(T item) {
    std::vector<T> items;
    items.push_back(std::move(item));
    return Chain(std::move(items));
  }

  std::size_t size() const { return root_ ? root_->size : 0; }
  bool empty() const { return size() == 0; }

  // Joining shares both operands; an empty side is dropped so joins never pile up empty nodes.
  // Operands are taken by value: an operand passed as a temporary (or moved) is owned by the
  // join alone, which lets a short run be appended into the leaf before it.
  friend Chain operator+(Chain a, Chain b) {
    if (a.empty()) return b;
    if (b.empty()) return a;
    Node* last = a.ownedLastLeaf();
    if (last && b.isLeaf() && b.size() <= absorbedRun) {
      std::vector<T>& from = b.root_->items;
      makeRoom(last, from.size());
      if (b.ownsRoot())
        std::move(from.begin(), from.end(), std::back_inserter(last->items));
      else
        last->items.insert(last->items.end(), from.begin(), from.end());
      a.grew(last, from.size());
      return a;
    }
    return Chain(std::make_shared<Node>(std::move(a.root_), std::move(b.root_)));
  }
  Chain& operator+=(Chain other) { return *this = std::move(*this) + std::move(other); }

  // Adds `item` at the end: the same as `*this += Chain::of(item)`, but written straight into
  // the last leaf when no other handle can see it. One element at a time, so that the order in
  // which elements are made stays the order of the statements that make them.
  template <typename Item>
  requires std::is_constructible_v<T, Item&&> Chain& append(Item&& item) {
    Node* last = ownedLastLeaf();
    if (!last) return *this += Chain::of(T(std::forward<Item>(item)));
    makeRoom(last, 1);
    last->items.emplace_back(std::forward<Item>(item));
    grew(last, 1);
    return *this;
  }

  // The same sequence as a single run, which weighs less than a tree of many small ones.
  friend Chain flattened(Chain chain) {
    if (chain.empty() || chain.isLeaf()) return chain;
    return Chain(std::move(chain).takeItems());
  }

  // In-order traversal with an explicit stack of pending right-hand sides.
  class const_iterator {
    std::vector<const Node*> pending_;
    const Node* leaf_ = nullptr;
    std::size_t index_ = 0;

    void descend(const Node* node) {
      while (node) {
        if (!node->left) {
          leaf_ = node;
          index_ = 0;
          return;
        }
        pending_.push_back(node->right.get());
        node = node->left.get();
      }
      leaf_ = nullptr;
    }
    void nextLeaf() {
      if (pending_.empty()) {
        leaf_ = nullptr;
        return;
      }
      const Node* next = pending_.back();
      pending_.pop_back();
      descend(next);
    }

   public:
    using iterator_category = std::input_iterator_tag;
    using value_type = T;
    using difference_type = std::ptrdiff_t;
    using pointer = const T*;
    using reference = const T&;

    const_iterator() = default;
    explicit const_iterator(const Node* root) {
      descend(root);
      while (leaf_ && leaf_->items.empty())
        nextLeaf();
    }
    reference operator*() const { return leaf_->items[index_]; }
    pointer operator->() const { return &leaf_->items[index_]; }
    const_iterator& operator++() {
      if (++index_ == leaf_->items.size()) {
        do
          nextLeaf();
        while (leaf_ && leaf_->items.empty());
      }
      return *this;
    }
    bool operator==(const const_iterator& other) const {
      return leaf_ == other.leaf_ && (leaf_ == nullptr || index_ == other.index_);
    }
  };

  const_iterator begin() const { return const_iterator(root_.get()); }
  const_iterator end() const { return const_iterator(); }

  std::vector<T> toVector() const { return std::vector<T>(begin(), end()); }
};

}  // namespace velk
