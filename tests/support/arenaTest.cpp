#include "support/arena.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <string>
#include <vector>

namespace velk {
namespace {

// Records its destruction, so the order in which the arena runs destructors can be read.
struct Noted {
  std::vector<int>* log;
  int id;
  std::string owned;  // memory of its own, as syntax-tree lists and strings have
  Noted(std::vector<int>* l, int i) : log(l), id(i), owned(100, 'x') {}
  ~Noted() { log->push_back(id); }
};

TEST(ArenaTest, DestroysOwningObjectsNewestFirstWhenItDies) {
  std::vector<int> log;
  {
    Arena arena;
    std::vector<Noted*> made;
    // Enough objects, mixed with plain ones and copied text, to fill several blocks.
    for (int i = 0; i < 5000; ++i) {
      made.push_back(arena.make<Noted>(&log, i));
      arena.make<int>(i);
      arena.copy("text");
    }
    for (int i = 0; i < 5000; ++i)
      ASSERT_EQ(made[i]->id, i);
    EXPECT_TRUE(log.empty());
  }
  ASSERT_EQ(log.size(), 5000u);
  for (int i = 0; i < 5000; ++i)
    EXPECT_EQ(log[i], 4999 - i);
}

TEST(ArenaTest, AdoptedObjectsLiveAsLongAsTheAdopter) {
  std::vector<int> log;
  {
    Arena keeper;
    keeper.make<Noted>(&log, 1);
    {
      Arena other;
      other.make<Noted>(&log, 2);
      other.make<Noted>(&log, 3);
      keeper.adopt(other);
      other.make<Noted>(&log, 4);  // the emptied arena works on, on its own
    }
    EXPECT_EQ(log, std::vector<int>{4});
    keeper.make<Noted>(&log, 5);
    Arena empty;
    keeper.adopt(empty);
  }
  EXPECT_EQ(log, (std::vector<int>{4, 5, 3, 2, 1}));
}

// Giving back the blocks filled before an object destroys exactly the objects made in them, each
// once, newest first; the object itself and all made after it live on, and so does the arena.
// Nothing is given back before an address given back already or in no block, nor by an arena
// whose blocks are out of the order they were filled.
TEST(ArenaTest, ReleasingBeforeAnObjectDestroysWhatTheEarlierBlocksHeld) {
  constexpr int count = 100'000;  // several blocks of the pool's size
  for (const bool pooled : {false, true}) {
    SCOPED_TRACE(pooled);
    BlockPool pool(true);
    std::vector<int> log;
    int released = 0;
    {
      Arena arena(pooled ? &pool : nullptr);
      std::vector<Noted*> made;
      for (int i = 0; i < count; ++i) {
        made.push_back(arena.make<Noted>(&log, i));
        arena.make<int>(i);
      }
      const std::size_t pivot = 3 * count / 4;
      arena.releaseBefore(made[pivot]);
      released = static_cast<int>(log.size());
      ASSERT_GT(released, 0);
      EXPECT_LE(released, static_cast<int>(pivot));
      for (int i = 0; i < released; ++i)
        ASSERT_EQ(log[static_cast<std::size_t>(i)], released - 1 - i);
      EXPECT_EQ(pooled, pool.freeBytes() > 0);
      for (std::size_t i = static_cast<std::size_t>(released); i < made.size(); ++i)
        ASSERT_EQ(made[i]->id, static_cast<int>(i));

      const int elsewhere = 0;
      for (const void* address :
           {static_cast<const void*>(made[0]), static_cast<const void*>(&elsewhere)})
        arena.releaseBefore(address);
      EXPECT_EQ(log.size(), static_cast<std::size_t>(released));
      arena.make<Noted>(&log, count);
      log.clear();
    }
    std::vector<int> rest;
    for (int i = count; i >= released; --i)
      rest.push_back(i);
    EXPECT_EQ(log, rest);
  }

  std::vector<int> log;
  {
    Arena keeper;
    Noted* first = keeper.make<Noted>(&log, 0);
    Arena other;
    for (int i = 1; i < 5000; ++i)
      other.make<Noted>(&log, i);
    keeper.adopt(other);
    keeper.releaseBefore(keeper.make<Noted>(&log, 5000));
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(first->id, 0);
  }
  EXPECT_EQ(log.size(), 5001u);
}

// Clearing destroys what is left, each object once, also after blocks went back early; the blocks
// go back to the pool, and the arena fills again from the start.
TEST(ArenaTest, ClearingDestroysWhatIsLeftAndStartsAgain) {
  BlockPool pool(true);
  std::vector<int> log;
  Arena arena(&pool);
  EXPECT_TRUE(arena.empty());
  std::vector<Noted*> made;
  for (int i = 0; i < 100'000; ++i)
    made.push_back(arena.make<Noted>(&log, i));
  arena.releaseBefore(made[50'000]);
  const std::size_t released = log.size();
  ASSERT_GT(released, 0u);
  arena.clear();
  EXPECT_TRUE(arena.empty());
  ASSERT_EQ(log.size(), made.size());
  for (std::size_t i = released; i < log.size(); ++i)
    ASSERT_EQ(log[i], static_cast<int>(made.size() - 1 - (i - released)));
  const std::size_t freed = pool.freeBytes();
  EXPECT_GT(freed, 0u);
  log.clear();
  arena.make<Noted>(&log, 7);
  EXPECT_FALSE(arena.empty());
  arena.clear();
  EXPECT_EQ(log, std::vector<int>{7});
}

TEST(ArenaTest, CopiedTextOutlivesItsSource) {
  Arena arena;
  std::string_view copy;
  {
    std::string source(50, 'a');
    copy = arena.copy(source);
    source.assign(50, 'b');
  }
  EXPECT_EQ(copy, std::string(50, 'a'));
  EXPECT_TRUE(arena.copy("").empty());
}

// The blocks of an arena that died are handed out again, cut to the sizes asked for, before any
// fresh memory; whatever lives elsewhere in the pool is left alone.
TEST(BlockPoolTest, TheBlocksOfADeadArenaAreHandedOutAgain) {
  BlockPool pool;
  std::byte* kept = pool.take(BlockPool::blockBytes);
  std::vector<std::byte*> blocks;
  {
    Arena stage(&pool);
    for (int k = 0; k < 3; ++k)
      stage.allocateArray<std::byte>(BlockPool::blockBytes)[0] = std::byte{1};
    // One object larger than a block takes a block of its own size.
    stage.allocateArray<std::byte>(3 * BlockPool::blockBytes)[0] = std::byte{2};
    EXPECT_EQ(pool.freeBytes(), 0u);
  }
  const std::size_t given = pool.freeBytes();
  EXPECT_GE(given, 3 * BlockPool::blockBytes + 3 * BlockPool::blockBytes);
  for (std::size_t taken = 0; taken + BlockPool::blockBytes <= given;
       taken += BlockPool::blockBytes) {
    std::byte* block = pool.take(BlockPool::blockBytes);
    EXPECT_NE(block, kept);
    blocks.push_back(block);
  }
  EXPECT_EQ(pool.freeBytes(), 0u);
  // No block is handed out twice.
  std::sort(blocks.begin(), blocks.end());
  for (std::size_t i = 1; i < blocks.size(); ++i)
    EXPECT_GE(blocks[i] - blocks[i - 1], static_cast<std::ptrdiff_t>(BlockPool::blockBytes));
}

}  // namespace
}  // namespace velk
