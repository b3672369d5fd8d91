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
}

}  // namespace
}  // namespace velk
