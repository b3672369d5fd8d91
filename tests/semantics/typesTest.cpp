/*
 * Tests the types the checker works with as plain values: how they print, when they are equal, how
 * they are numbered, and how a type written in the source becomes one. Equality and hashing go by
 * structure, so two types built separately from the same parts must agree. The numbering test
 * relies on that equality and repeats it on several threads at once. Function types are covered
 * last, built from the same values.
 */
#include "semantics/types.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace velk::types {
namespace {

using ast::make;

TEST(SemType, TextOfEveryShape) {
  SemType u = SemType::Unknown();
  struct Case {
    SemType type;
    const char* text;
  };
  // An unknown part is left out where the shape can do without it: an array of unknown is "array"
  // and a pair of two unknowns is "pair". If one component of a pair is known, both are written,
  // the unknown one as <unknown-type>.
  const Case cases[] = {
      {SemType::Int(), "int"},
      {SemType::Bool(), "bool"},
      {SemType::Char(), "char"},
      {SemType::String(), "string"},
      {u, "<unknown-type>"},
      {SemType::Array(SemType::Array(SemType::Int())), "int[][]"},
      {SemType::Array(u), "array"},
      {SemType::Array(SemType::Array(u)), "array[]"},
      {SemType::Pair(u, u), "pair"},
      {SemType::Pair(SemType::Int(), u), "pair(int, <unknown-type>)"},
      {SemType::Pair(u, SemType::Int()), "pair(<unknown-type>, int)"},
      {SemType::Pair(SemType::Array(u), SemType::Char()), "pair(array, char)"},
      {SemType::Array(SemType::Pair(u, u)), "pair[]"},
      {SemType::Array(SemType::Pair(SemType::Int(), SemType::Bool())), "pair(int, bool)[]"},
      {SemType::Pair(SemType::Pair(u, u), SemType::String()), "pair(pair, string)"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.type.toString(), c.text);
}

TEST(SemType, EqualityIsStructuralAndSharedValuesAreUnique) {
  EXPECT_EQ(SemType::Array(SemType::Int()), SemType::Array(SemType::Int()));
  EXPECT_NE(SemType::Array(SemType::Unknown()), SemType::Array(SemType::Int()));
  EXPECT_EQ(SemType::Pair(SemType::Int(), SemType::Unknown()),
            SemType::Pair(SemType::Int(), SemType::Unknown()));
  EXPECT_NE(SemType::Pair(SemType::Int(), SemType::Char()),
            SemType::Pair(SemType::Char(), SemType::Int()));
  EXPECT_EQ(SemType::Unknown(), SemType());
  // A string and a char[] are different types here, although the checker converts between them in
  // places.
  EXPECT_NE(SemType::String(), SemType::Array(SemType::Char()));
  EXPECT_EQ(SemType::Array(SemType::Int()).hash(), SemType::Array(SemType::Int()).hash());
  EXPECT_FALSE(SemType::Unknown().isKnown());
  // isKnown looks at the outermost layer: an array of unknown counts as known.
  EXPECT_TRUE(SemType::Array(SemType::Unknown()).isKnown());
  EXPECT_EQ(SemType::Pair(SemType::Int(), SemType::Bool()).right(), SemType::Bool());
  // Asking a type that is not an array for its element throws.
  EXPECT_THROW(SemType::Int().elem(), UnexpectedFailure);
}

// A type's number stands for it: each type has its own, and the number gives the type back, on
// any thread, while other threads make new types.
TEST(SemType, NumberGivesTheTypeBackOnAnyNumberOfThreads) {
  const SemType u = SemType::Unknown();
  const SemType fixed[] = {SemType::Int(),
                           SemType::Bool(),
                           SemType::Char(),
                           SemType::String(),
                           u,
                           SemType::Array(u),
                           SemType::Pair(u, u),
                           SemType::Pair(SemType::Int(), SemType::Char())};
  for (SemType t : fixed) {
    EXPECT_EQ(SemType::withId(t.id()), t) << t;
    // Compares each pair of types, so a shared number fails just as a wrong lookup does.
    for (SemType other : fixed)
      EXPECT_EQ(t.id() == other.id(), t == other) << t << " and " << other;
  }
  // Deeply nested arrays on four threads: thousands of new types, past several of the table's
  // segments, each found by its number while the others are still being made.
  std::vector<std::thread> threads;
  // One counter per thread, so the threads write to separate elements and need no lock. They are
  // compared on the main thread.
  std::vector<int> wrong(4, 0);
  for (std::size_t k = 0; k < wrong.size(); ++k) {
    threads.emplace_back([&wrong, k] {
      // Threads 0 and 2 build the same types over char, and threads 1 and 3 the same ones over a
      // pair, so two threads may be creating an identical type at the same moment.
      SemType t = k % 2 == 0 ? SemType::Char() : SemType::Pair(SemType::Int(), SemType::Bool());
      for (int depth = 0; depth < 3000; ++depth) {
        t = SemType::Array(t);
        if (SemType::withId(t.id()) != t || t.elem() != SemType::withId(t.elem().id())) ++wrong[k];
      }
    });
  }
  // Joining first makes the counters final before they are read.
  for (std::thread& thread : threads)
    thread.join();
  EXPECT_EQ(wrong, std::vector<int>(4, 0));
}

TEST(SemType, ApplyConvertsWrittenTypes) {
  Arena arena;
  ast::Position p;
  auto intT = [&] { return make<ast::IntType>(arena, p); };
  auto charT = [&] { return make<ast::CharType>(arena, p); };
  SemType i = SemType::Int(), c = SemType::Char(), u = SemType::Unknown();
  struct Case {
    ast::Type written;
    SemType expected;
  };
  // The number given to ArrayType is its depth, so int with 2 becomes int[][]. A pair written
  // without components becomes a pair of two unknowns.
  const Case cases[] = {
      {make<ast::ArrayType>(arena, intT(), 2, p), SemType::Array(SemType::Array(i))},
      {make<ast::PairType>(arena, intT(), make<ast::UntypedPairType>(arena, p), p),
       SemType::Pair(i, SemType::Pair(u, u))},
      {make<ast::ArrayType>(arena, make<ast::PairType>(arena, intT(), charT(), p), 1, p),
       SemType::Array(SemType::Pair(i, c))},
      {make<ast::PairType>(
           arena, make<ast::ArrayType>(arena, make<ast::PairType>(arena, intT(), charT(), p), 1, p),
           make<ast::BoolType>(arena, p), p),
       SemType::Pair(SemType::Array(SemType::Pair(i, c)), SemType::Bool())},
      {make<ast::StringType>(arena, p), SemType::String()},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(ast::toString(k.written));
    EXPECT_EQ(SemType::apply(k.written), k.expected);
  }
}

TEST(FuncType, EqualityAndText) {
  FuncType f{SemType::Int(), {SemType::Int(), SemType::Array(SemType::Char())}};
  EXPECT_EQ(f.toString(), "FuncType(int,List(int, char[]))");
  EXPECT_EQ((FuncType{SemType::Int(), {}}), (FuncType{SemType::Int(), {}}));
  EXPECT_EQ((FuncType{SemType::Int(), {}}).toString(), "FuncType(int,List())");
  // The parameters and the return type both take part in equality: this line varies the first, the
  // next one the second.
  EXPECT_NE((FuncType{SemType::Int(), {SemType::Int()}}), (FuncType{SemType::Int(), {}}));
  EXPECT_NE((FuncType{SemType::Int(), {}}), (FuncType{SemType::Bool(), {}}));
  // Built separately from f, so equal hashes have to come from the contents.
  EXPECT_EQ(f.hash(),
            (FuncType{SemType::Int(), {SemType::Int(), SemType::Array(SemType::Char())}}).hash());
}

}  // namespace
}  // namespace velk::types
