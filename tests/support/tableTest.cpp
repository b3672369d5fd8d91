#include "support/table.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <set>
#include <vector>

namespace velk::table {
namespace {

// A table of small numbers whose hash is the number divided by `spread`, so that runs of equal
// homes, runs that wrap around the end and removals in their middle all occur.
struct Slot {
  int key = -1;
  static bool filled(const Slot& s) { return s.key >= 0; }
};

class Numbers {
 public:
  explicit Numbers(int spread) : spread_(spread) {}
  std::size_t hash(int key) const { return static_cast<std::size_t>(key / spread_); }
  std::size_t at(int key) const {
    return probe(slots_, hash(key),
                 [key](const Slot& s) { return !Slot::filled(s) || s.key == key; });
  }
  auto hashOf() const {
    return [this](const Slot& s) { return hash(s.key); };
  }
  void add(int key) {
    makeRoom(slots_, count_, 4, Slot::filled, hashOf());
    Slot& slot = slots_[at(key)];
    if (Slot::filled(slot)) return;
    slot.key = key;
    ++count_;
  }
  void erase(int key) {
    if (slots_.empty() || !Slot::filled(slots_[at(key)])) return;
    remove(slots_, at(key), Slot::filled, hashOf());
    --count_;
  }
  bool has(int key) const { return !slots_.empty() && Slot::filled(slots_[at(key)]); }
  std::size_t count() const { return count_; }
  std::size_t capacity() const { return slots_.size(); }

 private:
  int spread_;
  std::vector<Slot> slots_;
  std::size_t count_ = 0;
};

// Every key added and not removed is found, and no other, after each step: removal closes the
// gap it leaves in a probe run without losing a key placed after it.
TEST(TableTest, FindsExactlyTheKeysKeptThroughGrowthAndRemoval) {
  for (const int spread : {1, 3, 16, 1000}) {
    SCOPED_TRACE(spread);
    Numbers table(spread);
    std::set<int> kept;
    const auto check = [&] {
      for (int key = 0; key < 200; ++key)
        ASSERT_EQ(table.has(key), kept.count(key) == 1) << key;
      EXPECT_EQ(table.count(), kept.size());
      EXPECT_LE(2 * table.count(), table.capacity());
    };
    for (int key = 0; key < 200; key += 2) {
      table.add(key);
      kept.insert(key);
    }
    table.add(10);  // kept once
    check();
    for (int key = 0; key < 200; key += 3) {
      table.erase(key);
      kept.erase(key);
      check();
    }
    for (int key = 1; key < 200; key += 4) {
      table.add(key);
      kept.insert(key);
    }
    check();
  }
}

}  // namespace
}  // namespace velk::table
