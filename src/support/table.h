// Open addressing, as the compiler's hash tables do it: a vector of slots a power of two long, at
// most half full, where a key's slot is found by linear probing from its hash. The slots are each
// table's own (what they hold, how an empty one looks: a value-initialised slot is empty), so
// that every table keeps the layout its lookups want; these functions hold only the probing, the
// growth and the removal that keep such a table right.
#pragma once

#include <algorithm>
#include <cstddef>
#include <utility>
#include <vector>

namespace velk::table {

// The index of the first slot from `hash` on where `stop` holds: the key's slot or an empty one,
// which a table at most half full always has.
template <typename Slot, typename Stop>
[[gnu::always_inline]] inline std::size_t probe(const std::vector<Slot>& slots, std::size_t hash,
                                                Stop stop) {
  const std::size_t mask = slots.size() - 1;
  std::size_t at = hash & mask;
  while (!stop(slots[at]))
    at = (at + 1) & mask;
  return at;
}

// Room for one more entry than the `count` held: the slots doubled (to `least` at first) when
// they would be more than half full, each filled one moved to where its hash `hashOf` places it.
template <typename Slot, typename Filled, typename HashOf>
void makeRoom(std::vector<Slot>& slots, std::size_t count, std::size_t least, Filled filled,
              HashOf hashOf) {
  if (2 * (count + 1) <= slots.size()) return;
  std::vector<Slot> old(std::max(least, 2 * slots.size()));
  old.swap(slots);
  for (Slot& slot : old)
    if (filled(slot))
      slots[probe(slots, hashOf(slot), [&](const Slot& s) { return !filled(s); })] =
          std::move(slot);
}

// Empties the filled slot at `at` and moves later slots of its probe run back into the gap, so
// that no marker of removal is needed and every lookup still stops at its key or an empty slot.
template <typename Slot, typename Filled, typename HashOf>
void remove(std::vector<Slot>& slots, std::size_t at, Filled filled, HashOf hashOf) {
  const std::size_t mask = slots.size() - 1;
  std::size_t hole = at;
  slots[hole] = Slot{};
  for (std::size_t j = (hole + 1) & mask; filled(slots[j]); j = (j + 1) & mask) {
    const std::size_t home = hashOf(slots[j]) & mask;
    // The slot at j may fill the hole when its home is not within (hole, j].
    const bool between = hole <= j ? (home > hole && home <= j) : (home > hole || home <= j);
    if (!between) {
      slots[hole] = std::move(slots[j]);
      slots[j] = Slot{};
      hole = j;
    }
  }
}

}  // namespace velk::table
