// Values kept once each for the whole process and numbered in order of first use, so that the
// number, or the address of the kept value, stands for the value and compares in one step. What
// is interned is bounded by the grammars and by the types a program writes, never by the length
// of an input, so nothing is ever dropped. Interning is locked: grammars and types are made on
// any thread. Finding a value by its number is not: the values lie in segments that never move,
// each twice the size of the one before, so a number once given always finds its value.
#pragma once

#include <array>
#include <atomic>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <stdexcept>
#include <type_traits>
#include <utility>

namespace velk {

template <typename Key, typename Value = Key>
class Interner {
 public:
  Interner() = default;
  Interner(const Interner&) = delete;
  Interner& operator=(const Interner&) = delete;
  ~Interner() {
    const std::uint32_t count = count_.load(std::memory_order_relaxed);
    for (std::uint32_t id = 0; id < count; ++id)
      std::destroy_at(&at(id));
    for (std::size_t k = 0; k < segments_.size(); ++k)
      if (Value* segment = segments_[k].load(std::memory_order_relaxed))
        std::allocator<Value>().deallocate(segment, segmentSize(k));
  }

  // The number of `key` and the value kept for it, made by `make(key)` (or `make(key, number)`)
  // when `key` is new. The value stays in place for good.
  template <typename Make>
  std::pair<std::uint32_t, const Value*> intern(const Key& key, Make make) {
    const std::lock_guard<std::mutex> held(lock_);
    if (auto found = index_.find(key); found != index_.end())
      return {found->second, &at(found->second)};
    const std::uint32_t id = count_.load(std::memory_order_relaxed);
    if (id == maxCount) throw std::bad_alloc();
    const Place place = placeOf(id);
    Value* segment = segments_[place.segment].load(std::memory_order_relaxed);
    if (segment == nullptr) {
      segment = std::allocator<Value>().allocate(segmentSize(place.segment));
      segments_[place.segment].store(segment, std::memory_order_release);
    }
    const Value* value = ::new (static_cast<void*>(segment + place.offset)) Value([&] {
      if constexpr (std::is_invocable_v<Make&, const Key&, std::uint32_t>)
        return make(key, id);
      else
        return make(key);
    }());
    try {
      index_.emplace(key, id);
    } catch (...) {
      std::destroy_at(value);
      throw;
    }
    count_.store(id + 1, std::memory_order_release);
    return {id, value};
  }
  // The number of `key`, kept as it is.
  std::uint32_t intern(const Key& key) {
    return intern(key, [](const Key& k) { return Value(k); }).first;
  }

  // The value numbered `id` (std::out_of_range for a number never given).
  const Value& operator[](std::uint32_t id) const {
    if (id >= count_.load(std::memory_order_acquire)) throw std::out_of_range("not an interned id");
    return at(id);
  }
  // The value numbered `id`, which must have been given.
  const Value& given(std::uint32_t id) const { return at(id); }

 private:
  // Segment k holds the 2^(k + firstBits) values after those of the segments before it.
  static constexpr unsigned firstBits = 5;
  static constexpr std::uint32_t maxCount = std::uint32_t{1} << 31;
  static constexpr std::size_t segmentSize(std::size_t k) {
    return std::size_t{1} << (k + firstBits);
  }
  struct Place {
    std::size_t segment;
    std::size_t offset;
  };
  static Place placeOf(std::uint32_t id) {
    const std::uint64_t n = std::uint64_t{id} + (std::uint64_t{1} << firstBits);
    const std::size_t k = static_cast<std::size_t>(std::bit_width(n)) - 1 - firstBits;
    return {k, static_cast<std::size_t>(n - segmentSize(k))};
  }
  Value& at(std::uint32_t id) const {
    const Place place = placeOf(id);
    return segments_[place.segment].load(std::memory_order_acquire)[place.offset];
  }

  mutable std::mutex lock_;
  std::array<std::atomic<Value*>, 32 - firstBits> segments_{};
  std::atomic<std::uint32_t> count_{0};
  std::map<Key, std::uint32_t> index_;
};

}  // namespace velk
