// A persistent sequence: concatenation in constant time, iteration in order without recursion.
// The code generator builds its output by joining many small runs of lines; a Chain shares the
// runs it joins, so no line is copied after it is made. Nodes are immutable and reference-counted;
// destruction unlinks them iteratively, so even a chain built by a million appends dies safely.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <utility>
#include <vector>

namespace velk {

template <typename T>
class Chain {
  struct Node {
    std::vector<T> items;  // a leaf's own elements; empty for a join
    std::shared_ptr<const Node> left, right;
    std::size_t size = 0;

    Node(std::vector<T> leafItems) : items(std::move(leafItems)), size(items.size()) {}
    Node(std::shared_ptr<const Node> l, std::shared_ptr<const Node> r)
        : left(std::move(l)), right(std::move(r)), size(left->size + right->size) {}
    Node(const Node&) = delete;
    Node& operator=(const Node&) = delete;

    ~Node() {
      // Children whose last owner is this node would otherwise be destroyed recursively.
      std::vector<std::shared_ptr<const Node>> pending;
      if (left) pending.push_back(std::move(left));
      if (right) pending.push_back(std::move(right));
      while (!pending.empty()) {
        std::shared_ptr<const Node> node = std::move(pending.back());
        pending.pop_back();
        if (node.use_count() == 1) {
          auto& owned = const_cast<Node&>(*node);
          if (owned.left) pending.push_back(std::move(owned.left));
          if (owned.right) pending.push_back(std::move(owned.right));
        }
      }
    }
  };

  std::shared_ptr<const Node> root_;

  explicit Chain(std::shared_ptr<const Node> root) : root_(std::move(root)) {}

 public:
  Chain() = default;
  Chain(std::vector<T> items)
      : root_(items.empty() ? nullptr : std::make_shared<const Node>(std::move(items))) {}
  Chain(std::initializer_list<T> items) : Chain(std::vector<T>(items)) {}

  static Chain of(T item) {
    std::vector<T> items;
    items.push_back(std::move(item));
    return Chain(std::move(items));
  }

  std::size_t size() const { return root_ ? root_->size : 0; }
  bool empty() const { return size() == 0; }

  // Joining shares both operands; an empty side is dropped so joins never pile up empty nodes.
  friend Chain operator+(const Chain& a, const Chain& b) {
    if (a.empty()) return b;
    if (b.empty()) return a;
    return Chain(std::make_shared<const Node>(a.root_, b.root_));
  }
  Chain& operator+=(const Chain& other) { return *this = *this + other; }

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
