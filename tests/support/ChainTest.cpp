#include "support/Chain.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace velk {
namespace {

TEST(Chain, ConcatenationKeepsOrderAndSharesOperands) {
  Chain<int> a{1, 2};
  Chain<int> b = Chain<int>::of(3);
  Chain<int> ab = a + b;
  Chain<int> all = Chain<int>() + ab + Chain<int>() + ab;
  EXPECT_EQ(all.toVector(), (std::vector<int>{1, 2, 3, 1, 2, 3}));
  EXPECT_EQ(all.size(), 6u);
  EXPECT_EQ(a.toVector(), (std::vector<int>{1, 2}));
  EXPECT_TRUE(Chain<int>().empty());
  EXPECT_EQ(Chain<int>().begin(), Chain<int>().end());
}

TEST(Chain, DeepLeftAndRightChainsIterateAndDieWithoutRecursion) {
  Chain<int> left, right;
  const int n = 200'000;
  for (int i = 0; i < n; ++i) {
    left += Chain<int>::of(i);
    right = Chain<int>::of(n - 1 - i) + right;
  }
  long long sumLeft = 0, sumRight = 0, expected = 0;
  int previous = -1;
  bool ordered = true;
  for (int v : left) {
    ordered = ordered && v == previous + 1;
    previous = v;
    sumLeft += v;
  }
  for (int v : right)
    sumRight += v;
  for (int i = 0; i < n; ++i)
    expected += i;
  EXPECT_TRUE(ordered);
  EXPECT_EQ(sumLeft, expected);
  EXPECT_EQ(sumRight, expected);

  // Runs too long to be absorbed are joined, so this one grows a join per append.
  std::vector<int> longRun(40);
  for (std::size_t i = 0; i < longRun.size(); ++i)
    longRun[i] = static_cast<int>(i);
  const Chain<int> run(longRun);
  Chain<int> joins;
  for (int i = 0; i < n; ++i)
    joins += run;
  long long sumJoins = 0;
  for (int v : joins)
    sumJoins += v;
  EXPECT_EQ(joins.size(), static_cast<std::size_t>(n) * longRun.size());
  EXPECT_EQ(sumJoins, static_cast<long long>(n) * (39 * 40 / 2));
}

// Appending may extend a run in place, but only one no other handle sees: every earlier value
// stays as it was.
TEST(Chain, AppendingLeavesEverySharedValueUnchanged) {
  Chain<int> grown{1};
  const Chain<int> before = grown;
  grown += Chain<int>{2, 3};
  const Chain<int> middle = grown;
  grown += middle;
  grown += Chain<int>::of(4);
  EXPECT_EQ(before.toVector(), (std::vector<int>{1}));
  EXPECT_EQ(middle.toVector(), (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(grown.toVector(), (std::vector<int>{1, 2, 3, 1, 2, 3, 4}));

  Chain<std::string> text{"a"};
  const Chain<std::string> suffix{"b", "c"};
  text += suffix;
  text = std::move(text) + Chain<std::string>{"d"};
  EXPECT_EQ(suffix.toVector(), (std::vector<std::string>{"b", "c"}));
  EXPECT_EQ(text.toVector(), (std::vector<std::string>{"a", "b", "c", "d"}));
}

// Appending one element writes into the last run only where no other handle sees it, also when
// that run is the right-hand side of a join.
TEST(Chain, AppendedElementsReachOnlyTheirOwnChain) {
  const std::vector<int> longRun(40, 7);
  Chain<int> joined = Chain<int>(longRun) + Chain<int>(longRun);
  joined.append(1);
  const Chain<int> snapshot = joined;
  joined.append(2);
  Chain<int> fromEmpty;
  fromEmpty.append(3);
  EXPECT_EQ(snapshot.size(), 81u);
  EXPECT_EQ(snapshot.toVector().back(), 1);
  EXPECT_EQ(joined.size(), 82u);
  std::vector<int> expected(80, 7);
  expected.push_back(1);
  expected.push_back(2);
  EXPECT_EQ(joined.toVector(), expected);
  EXPECT_EQ(fromEmpty.toVector(), (std::vector<int>{3}));

  // A join whose right-hand run is shared elsewhere gets a new run instead.
  const Chain<int> tail(std::vector<int>(20, 4));
  Chain<int> sharing = Chain<int>(longRun) + tail;
  sharing.append(6);
  sharing += Chain<int>{8};
  EXPECT_EQ(tail.toVector(), std::vector<int>(20, 4));
  EXPECT_EQ(sharing.size(), 62u);
  EXPECT_EQ(flattened(sharing).toVector().back(), 8);
}

// Listed temporaries are moved in: building and appending runs copies no element.
TEST(Chain, ListedAndAppendedTemporariesAreNotCopied) {
  struct Counted {
    int* copies;
    explicit Counted(int* c) : copies(c) {}
    Counted(const Counted& other) : copies(other.copies) { ++*copies; }
    Counted(Counted&&) = default;
    Counted& operator=(const Counted& other) {
      copies = other.copies;
      ++*copies;
      return *this;
    }
    Counted& operator=(Counted&&) = default;
  };
  int copies = 0;
  Chain<Counted> run{Counted(&copies), Counted(&copies)};
  run += Chain<Counted>{Counted(&copies), Counted(&copies), Counted(&copies)};
  EXPECT_EQ(copies, 0);
  std::vector<Counted> many(40, Counted(&copies));
  copies = 0;
  run = flattened(std::move(run) + Chain<Counted>(std::move(many)));
  run = flattened(std::move(run) + Chain<Counted>{Counted(&copies)});
  EXPECT_EQ(run.size(), 46u);
  EXPECT_EQ(copies, 0);
}

// Flattening keeps the order, and moves elements only out of nodes nobody else shares.
TEST(Chain, FlattenedKeepsOrderAndSharedParts) {
  std::vector<std::string> longRun;
  for (int i = 0; i < 40; ++i)
    longRun.push_back("item " + std::to_string(i));
  const Chain<std::string> shared(longRun);
  Chain<std::string> tree = Chain<std::string>{"first"} + shared;
  tree += Chain<std::string>(longRun);
  tree = Chain<std::string>{"zero"} + std::move(tree);

  std::vector<std::string> expected{"zero", "first"};
  expected.insert(expected.end(), longRun.begin(), longRun.end());
  expected.insert(expected.end(), longRun.begin(), longRun.end());
  const Chain<std::string> kept = tree;
  EXPECT_EQ(flattened(tree).toVector(), expected);
  EXPECT_EQ(flattened(std::move(tree)).toVector(), expected);
  EXPECT_EQ(kept.toVector(), expected);
  EXPECT_EQ(shared.toVector(), longRun);
  EXPECT_TRUE(flattened(Chain<std::string>()).empty());
}

}  // namespace
}  // namespace velk
