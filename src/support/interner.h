// Values kept once each for the whole process and numbered in order of first use, so that the
// number, or the address of the kept value, stands for the value and compares in one step. What
// is interned is bounded by the grammars and by the types a program writes, never by the length
// of an input, so nothing is ever dropped. Locked: grammars and types are made on any thread.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <utility>

namespace velk {

template <typename Key, typename Value = Key>
class Interner {
 public:
  // The number of `key` and the value kept for it, made by `make(key)` when `key` is new. The
  // value stays in place for good.
  template <typename Make>
  std::pair<std::uint32_t, const Value*> intern(const Key& key, Make make) {
    const std::lock_guard<std::mutex> held(lock_);
    if (auto found = index_.find(key); found != index_.end())
      return {found->second, &values_[found->second]};
    const auto id = static_cast<std::uint32_t>(values_.size());
    const Value* value = &values_.emplace_back(make(key));
    index_.emplace(key, id);
    return {id, value};
  }
  // The number of `key`, kept as it is.
  std::uint32_t intern(const Key& key) {
    return intern(key, [](const Key& k) { return Value(k); }).first;
  }

  // The value numbered `id` (std::out_of_range for a number never given).
  const Value& operator[](std::uint32_t id) const {
    const std::lock_guard<std::mutex> held(lock_);
    return values_.at(id);
  }

 private:
  mutable std::mutex lock_;
  std::deque<Value> values_;  // stays in place as it grows: callers keep references to it
  std::map<Key, std::uint32_t> index_;
};

}  // namespace velk
