// A list with at least one element: statement sequences and array-index chains can never be empty,
// and this type makes that a fact instead of a check. The first element is held apart from the
// rest, so there is no empty state to reach, not even after a move.
#pragma once

#include <cstddef>
#include <iterator>
#include <optional>
#include <utility>
#include <vector>

namespace velk {

template <typename T>
class NonEmpty {
 public:
  explicit NonEmpty(T head, std::vector<T> tail = {})
      : head_(std::move(head)), tail_(std::move(tail)) {}

  // The list of `items`, or nothing when `items` is empty.
  static std::optional<NonEmpty> fromVector(std::vector<T> items) {
    if (items.empty()) return std::nullopt;
    T head = std::move(items.front());
    items.erase(items.begin());
    return NonEmpty(std::move(head), std::move(items));
  }

  const T& head() const { return head_; }
  const std::vector<T>& tail() const { return tail_; }
  const T& front() const { return head_; }
  const T& back() const { return tail_.empty() ? head_ : tail_.back(); }
  std::size_t size() const { return tail_.size() + 1; }
  const T& operator[](std::size_t i) const { return i == 0 ? head_ : tail_[i - 1]; }

  class const_iterator {
   public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = T;
    using difference_type = std::ptrdiff_t;
    using pointer = const T*;
    using reference = const T&;

    const_iterator() = default;
    const_iterator(const NonEmpty* list, std::size_t index) : list_(list), index_(index) {}
    reference operator*() const { return (*list_)[index_]; }
    pointer operator->() const { return &(*list_)[index_]; }
    const_iterator& operator++() {
      ++index_;
      return *this;
    }
    const_iterator operator++(int) {
      const_iterator old = *this;
      ++index_;
      return old;
    }
    bool operator==(const const_iterator& other) const { return index_ == other.index_; }

   private:
    const NonEmpty* list_ = nullptr;
    std::size_t index_ = 0;
  };

  const_iterator begin() const { return const_iterator(this, 0); }
  const_iterator end() const { return const_iterator(this, size()); }

  std::vector<T> toVector() const {
    std::vector<T> all;
    all.reserve(size());
    all.push_back(head_);
    all.insert(all.end(), tail_.begin(), tail_.end());
    return all;
  }

  friend bool operator==(const NonEmpty& a, const NonEmpty& b) {
    return a.head_ == b.head_ && a.tail_ == b.tail_;
  }

 private:
  T head_;
  std::vector<T> tail_;
};

}  // namespace velk
