/*
 * Checks how wide values and array elements are, and how large the heap block of a literal is. The
 * block size builds on the element width: a 4-byte count comes first, then one element after
 * another without padding.
 */
#include "codegen/sizeExtensions.h"

#include <gtest/gtest.h>

#include <vector>

namespace velk::sizeExtensions {
namespace {

using assemblyIR::Size;
using types::SemType;

TEST(SizeExtensions, ValueAndElementWidths) {
  struct Case {
    SemType type;
    Size size;
    Size elemSize;
  };
  const SemType pairIntChar = SemType::Pair(SemType::Int(), SemType::Char());
  const Case cases[] = {
      {SemType::Int(), Size::D32, Size::D32},
      {SemType::Bool(), Size::B8, Size::B8},
      {SemType::Char(), Size::B8, Size::B8},
      {SemType::String(), Size::Q64, Size::Q64},  // a string is no array here
      {SemType::Unknown(), Size::Q64, Size::Q64},
      {SemType::Array(SemType::Int()), Size::Q64, Size::D32},
      {SemType::Array(SemType::Char()), Size::Q64, Size::B8},
      {SemType::Array(SemType::Bool()), Size::Q64, Size::B8},
      {SemType::Array(SemType::Array(SemType::Int())), Size::Q64, Size::Q64},
      {SemType::Array(SemType::String()), Size::Q64, Size::Q64},
      {SemType::Array(SemType::Unknown()), Size::Q64, Size::Q64},
      {pairIntChar, Size::Q64, Size::Q64},
      {SemType::Pair(SemType::Unknown(), SemType::Unknown()), Size::Q64, Size::Q64},
  };
  // For a type that is no array, elemSize gives the width of the value itself, except that pairs
  // count 8 bytes per element whatever their component types are.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type.toString());
    EXPECT_EQ(size(c.type), c.size);
    EXPECT_EQ(elemSize(c.type), c.elemSize);
  }
}

TEST(SizeExtensions, HeapBlocksHoldTheCountThenTheElements) {
  Arena arena;
  // The elements are null placeholders of an unrelated type: the size depends on the literal's own
  // type and on n, not on what the elements are.
  auto literal = [&](SemType type, std::size_t n, SemType elemType) {
    std::vector<microVelk::Expr> elems;
    for (std::size_t i = 0; i < n; ++i)
      elems.push_back(microVelk::make<microVelk::NullLiter>(arena, elemType));
    return microVelk::ArrayLiter(microVelk::List<microVelk::Expr>::in(arena, elems), type);
  };
  const SemType unknown = SemType::Unknown();
  // An empty array still needs its count, 4 bytes. Two pair elements make 4 + 2 * 8 = 20, three
  // ints 4 + 3 * 4 = 16, three chars 4 + 3 = 7 and three strings 4 + 3 * 8 = 28.
  EXPECT_EQ(heapSize(literal(SemType::Array(SemType::Int()), 0, unknown)), 4);
  EXPECT_EQ(heapSize(literal(SemType::Array(SemType::Char()), 0, unknown)), 4);
  EXPECT_EQ(heapSize(literal(SemType::Pair(SemType::Int(), SemType::Bool()), 2, unknown)), 20);
  EXPECT_EQ(heapSize(literal(SemType::Array(SemType::Int()), 3, unknown)), 16);
  EXPECT_EQ(heapSize(literal(SemType::Array(SemType::Char()), 3, unknown)), 7);
  EXPECT_EQ(heapSize(literal(SemType::Array(SemType::Bool()), 3, unknown)), 7);
  EXPECT_EQ(heapSize(literal(SemType::Array(SemType::String()), 3, unknown)), 28);
  EXPECT_EQ(heapSize(literal(SemType::Array(SemType::Array(SemType::Int())), 2, unknown)), 20);
}

}  // namespace
}  // namespace velk::sizeExtensions
