#include "support/interner.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <thread>
#include <vector>

namespace velk {
namespace {

// Numbers in order of first use, one per distinct key, and kept values that stay in place.
TEST(InternerTest, NumbersEachKeyOnceInOrderOfFirstUse) {
  Interner<std::string> texts;
  EXPECT_EQ(texts.intern("b"), 0u);
  EXPECT_EQ(texts.intern("a"), 1u);
  EXPECT_EQ(texts.intern("b"), 0u);
  EXPECT_EQ(texts.intern(""), 2u);
  const std::string* first = &texts[0];
  for (int k = 0; k < 1000; ++k)
    texts.intern(std::to_string(k));
  EXPECT_EQ(&texts[0], first);
  EXPECT_EQ(texts[1], "a");
  EXPECT_THROW((void)texts[5000], std::out_of_range);

  // A value made from its key once, at its first use.
  Interner<int, std::string> made;
  int makes = 0;
  const auto make = [&makes](int key) {
    ++makes;
    return std::string(static_cast<std::size_t>(key), 'x');
  };
  const auto [id, value] = made.intern(3, make);
  EXPECT_EQ(made.intern(3, make).second, value);
  EXPECT_EQ(*value, "xxx");
  EXPECT_EQ(id, 0u);
  EXPECT_EQ(makes, 1);
}

// Threads interning the same keys at once agree on every number.
TEST(InternerTest, OneNumberPerKeyOnAnyNumberOfThreads) {
  Interner<std::string> texts;
  constexpr int keys = 500;
  std::vector<std::vector<std::uint32_t>> seen(4);
  std::vector<std::thread> threads;
  for (std::size_t t = 0; t < seen.size(); ++t)
    threads.emplace_back([&, t] {
      for (int k = 0; k < keys; ++k)
        seen[t].push_back(texts.intern(std::to_string((k * 7 + static_cast<int>(t)) % keys)));
    });
  for (std::thread& thread : threads)
    thread.join();
  for (std::size_t t = 0; t < seen.size(); ++t)
    for (int k = 0; k < keys; ++k)
      EXPECT_EQ(texts[seen[t][static_cast<std::size_t>(k)]],
                std::to_string((k * 7 + static_cast<int>(t)) % keys));
  EXPECT_THROW((void)texts[keys], std::out_of_range);
}

// A number once given finds its value without waiting for the lock, while other threads go on
// interning new keys.
TEST(InternerTest, ValuesFoundByNumberWhileOthersInternOnThreads) {
  Interner<int, std::string> made;
  constexpr int keys = 20000;
  std::vector<int> wrong(4, 0);
  std::vector<std::thread> threads;
  for (std::size_t t = 0; t < wrong.size(); ++t)
    threads.emplace_back([&, t] {
      for (int k = static_cast<int>(t); k < keys; k += static_cast<int>(wrong.size())) {
        const auto [id, value] = made.intern(k, [](int key) { return std::to_string(key); });
        if (&made.given(id) != value || made[id] != std::to_string(k)) ++wrong[t];
      }
    });
  for (std::thread& thread : threads)
    thread.join();
  EXPECT_EQ(wrong, std::vector<int>(4, 0));
  EXPECT_EQ(made[keys - 1].empty(), false);
  EXPECT_THROW((void)made[keys], std::out_of_range);
}

}  // namespace
}  // namespace velk
