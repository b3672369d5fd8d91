/*
 * Checks the syntax tree's nodes, the family handles that refer to them, and the names, lists and
 * arena they are built from. Nodes are made in an arena and linked by plain pointers, so a tree is
 * usable only while its arena lives. Which node belongs to which family is settled at compile
 * time; equality, hashing and text form are compared at run time. Structural equality leaves
 * positions out but takes in an identifier's number, which may be written after the tree is built.
 */
#include "syntax/ast.h"

#include <gtest/gtest.h>

#include <string>
#include <type_traits>

namespace velk::ast {
namespace {

// Family membership is checked by the C++ compiler: these conversions exist or do not.
static_assert(std::is_convertible_v<const Ident*, Expr>);
static_assert(std::is_convertible_v<const Ident*, LValue>);
static_assert(std::is_convertible_v<const ArrayElem*, LValue>);
static_assert(std::is_convertible_v<const Fst*, LValue>);
// Fst belongs to both sides of an assignment but not to Expr, so it cannot be passed where an
// expression is wanted.
static_assert(std::is_convertible_v<const Fst*, RValue>);
static_assert(!std::is_convertible_v<const Fst*, Expr>);
static_assert(!std::is_convertible_v<const Call*, Expr>);
static_assert(std::is_convertible_v<Expr, RValue>);
// Widening to a larger family is implicit; the way back can fail and has to go through narrow.
static_assert(!std::is_convertible_v<RValue, Expr>);
static_assert(std::is_convertible_v<BinaryOp, Expr>);
static_assert(std::is_convertible_v<PairElem, LValue>);
static_assert(std::is_convertible_v<BaseType, Type>);
static_assert(std::is_convertible_v<BaseType, PairElemType>);
static_assert(std::is_convertible_v<const ArrayType*, PairElemType>);
// A pair inside a pair type is given as UntypedPairType, which in turn is not a Type of its own.
static_assert(!std::is_convertible_v<const PairType*, PairElemType>);
static_assert(!std::is_convertible_v<const UntypedPairType*, Type>);
static_assert(!std::is_convertible_v<const Skip*, Expr>);
// A handle is one pointer wide, which leaves no room for a separate kind field beside it.
static_assert(sizeof(Expr) == sizeof(void*));
// An identifier, the most common node, holds its name as one pointer.
static_assert(sizeof(Ident) == 24);
// A family's own kind carries the value of the node type's `Kind`.
static_assert(std::is_same_v<decltype(Stmt().kind()), StmtKind>);
static_assert(code(Kind::Snd) == static_cast<std::uint8_t>(LValueKind::Snd));

// GoogleTest builds a new fixture for each test, so every test has its own arena and its nodes
// stay valid until that test ends.
class AstTest : public ::testing::Test {
 protected:
  Arena arena;
  Position at(int line, int column) { return Position{line, column}; }
  // The default position serves tests in which it plays no part; the others pass their own.
  const Ident* ident(const char16_t* v, Position p = {1, 1}) { return make<Ident>(arena, v, p); }
  const IntLiter* num(int v, Position p = {1, 1}) { return make<IntLiter>(arena, v, p); }
};

// The two nodes of a row have the same fields but different positions, so equality, hash and text
// must agree while the comparison with positions must not.
TEST_F(AstTest, EqualityAndHashIgnorePositions) {
  struct Case {
    const char* what;
    const Node* a;
    const Node* b;
  };
  const Case cases[] = {
      {"field-less type", make<IntType>(arena, at(3, 1)), make<IntType>(arena, at(9, 14))},
      {"skip", make<Skip>(arena, at(1, 1)), make<Skip>(arena, at(2, 5))},
      {"null", make<PairLiter>(arena, at(1, 1)), make<PairLiter>(arena, at(4, 4))},
      {"literal", num(5, at(1, 1)), num(5, at(7, 2))},
      {"binary operator", make<Add>(arena, ident(u"a", at(1, 1)), ident(u"b", at(1, 5)), at(1, 3)),
       make<Add>(arena, ident(u"a", at(2, 1)), ident(u"b", at(3, 1)), at(2, 9))},
      {"param", make<Param>(arena, make<IntType>(arena, at(1, 1)), ident(u"x"), at(1, 1)),
       make<Param>(arena, make<IntType>(arena, at(5, 5)), ident(u"x", at(5, 9)), at(5, 5))},
      {"array type", make<ArrayType>(arena, make<IntType>(arena, at(1, 1)), 2, at(1, 4)),
       make<ArrayType>(arena, make<IntType>(arena, at(2, 1)), 2, at(2, 7))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_TRUE(equal(c.a, c.b));
    EXPECT_EQ(hash(c.a), hash(c.b));
    EXPECT_EQ(toString(c.a), toString(c.b));
    // Two readings of one source must agree on positions too.
    EXPECT_FALSE(equalWithPositions(c.a, c.b));
    // A node matches itself, so the mismatch above comes from the positions and not from a
    // comparison that always fails.
    EXPECT_TRUE(equalWithPositions(c.a, c.a));
  }
  // A position deep inside counts as much as the outermost one.
  const Node* sum = make<Add>(arena, ident(u"a", at(1, 1)), num(1, at(1, 5)), at(1, 3));
  // Only the literal moves, from column 5 to 6; the Add stays at column 3, so the difference is
  // found only by going down into the operands.
  const Node* moved = make<Add>(arena, ident(u"a", at(1, 1)), num(1, at(1, 6)), at(1, 3));
  EXPECT_TRUE(equal(sum, moved));
  EXPECT_FALSE(equalWithPositions(sum, moved));
  // A separate tree with the same positions matches too: the comparison goes by content, not by
  // address.
  EXPECT_TRUE(
      equalWithPositions(sum, make<Add>(arena, ident(u"a", at(1, 1)), num(1, at(1, 5)), at(1, 3))));
}

// Rows vary the node type, a field, the operand order, the nesting or a list's length. Hashes are
// not compared, since unequal nodes may share one.
TEST_F(AstTest, NodesOfDifferentTypesOrFieldsDiffer) {
  const Ident* a = ident(u"a");
  const Ident* b = ident(u"b");
  struct Case {
    const char* what;
    const Node* x;
    const Node* y;
  };
  const Case cases[] = {
      {"int and bool types", make<IntType>(arena, at(1, 1)), make<BoolType>(arena, at(1, 1))},
      {"fst and snd of one place", make<Fst>(arena, a, at(1, 1)), make<Snd>(arena, a, at(1, 1))},
      {"add and sub", make<Add>(arena, a, b, at(1, 1)), make<Sub>(arena, a, b, at(1, 1))},
      {"operands swapped", make<Add>(arena, a, b, at(1, 1)), make<Add>(arena, b, a, at(1, 1))},
      {"not and negate", make<Not>(arena, a, at(1, 1)), make<Negate>(arena, a, at(1, 1))},
      {"print and println", make<Print>(arena, a, false, at(1, 1)),
       make<Print>(arena, a, true, at(1, 1))},
      {"parens and its content", make<Parens>(arena, a, at(1, 1)), a},
      {"block and its statement", make<Block>(arena, Stmts(make<Skip>(arena, at(1, 7))), at(1, 1)),
       make<Skip>(arena, at(1, 7))},
      {"one and two dimensions",
       make<ArrayType>(arena, make<IntType>(arena, at(1, 1)), 1, at(1, 4)),
       make<ArrayType>(arena, make<IntType>(arena, at(1, 1)), 2, at(1, 4))},
      {"untyped pair and pair type", make<UntypedPairType>(arena, at(1, 1)),
       make<PairType>(arena, make<IntType>(arena, at(1, 1)), make<IntType>(arena, at(1, 1)),
                      at(1, 1))},
      {"lists of different length", make<ArrayLiter>(arena, std::vector<Expr>{num(1)}, at(1, 1)),
       make<ArrayLiter>(arena, std::vector<Expr>{num(1), num(1)}, at(1, 1))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_FALSE(equal(c.x, c.y));
  }
}

TEST_F(AstTest, NumberingAnIdentifierChangesItsEqualityHashAndText) {
  const Ident* x1 = ident(u"x", at(1, 1));
  const Ident* x2 = ident(u"x", at(8, 3));
  EXPECT_TRUE(equal(x1, x2));
  EXPECT_EQ(toString(x1), "Ident(x,-1)");

  // The number can be set through a pointer to const. As equality depends on it, an identifier
  // numbered while it is a key in a hashed container may no longer be found there.
  x1->uid = 0;
  EXPECT_FALSE(equal(x1, x2));
  EXPECT_EQ(toString(x1), "Ident(x,0)");
  x2->uid = 0;
  EXPECT_TRUE(equal(x1, x2));
  EXPECT_EQ(hash(x1), hash(x2));

  // The number written into the identifier is seen through every node that holds it.
  const ArrayElem* a = make<ArrayElem>(arena, x1, NonEmpty<Expr>(num(0)), at(1, 2));
  const ArrayElem* b = make<ArrayElem>(arena, ident(u"x"), NonEmpty<Expr>(num(0)), at(1, 2));
  EXPECT_FALSE(equal(a, b));
  EXPECT_EQ(toString(a), "ArrayElem(Ident(x,0),List(IntLiter(0)))");
}

// Fields are joined by a bare comma and list elements by a comma and a space. Characters and
// strings appear unquoted, so a comma literal reads CharLiter(,), and positions are left out.
TEST_F(AstTest, RecordTextForm) {
  const Ident* f = ident(u"f");
  const Ident* a = ident(u"a");
  struct Case {
    const Node* node;
    const char* text;
  };
  // The smallest int is written as -2147483647 - 1 because 2147483648 does not fit an int, and the
  // minus sign is applied only after the literal has its type.
  const Case cases[] = {
      {make<Skip>(arena, at(1, 1)), "Skip()"},
      {make<PairLiter>(arena, at(1, 1)), "PairLiter()"},
      {make<Negate>(arena, a, at(1, 1)), "Negate(Ident(a,-1))"},
      {make<Or>(arena, a, make<BoolLiter>(arena, true, at(1, 1)), at(1, 1)),
       "Or(Ident(a,-1),BoolLiter(true))"},
      {make<Call>(arena, f, std::vector<Expr>{}, at(1, 1)), "Call(Ident(f,-1),List())"},
      {make<ArrayLiter>(arena, std::vector<Expr>{num(1), make<CharLiter>(arena, u',', at(1, 1))},
                        at(1, 1)),
       "ArrayLiter(List(IntLiter(1), CharLiter(,)))"},
      {make<StrLiter>(arena, u"h\u00e9 y", at(1, 1)), "StrLiter(h\u00e9 y)"},
      {num(-2147483647 - 1), "IntLiter(-2147483648)"},
      {make<ArrayType>(arena,
                       make<PairType>(arena, make<UntypedPairType>(arena, at(1, 1)),
                                      make<CharType>(arena, at(1, 1)), at(1, 1)),
                       2, at(1, 1)),
       "ArrayType(PairType(UntypedPairType(),CharType()),2)"},
      {make<If>(arena, make<BoolLiter>(arena, false, at(1, 1)), Stmts(make<Skip>(arena, at(1, 1))),
                Stmts(make<Skip>(arena, at(1, 1)), {make<Return>(arena, num(0), at(1, 1))}),
                at(1, 1)),
       "If(BoolLiter(false),List(Skip()),List(Skip(), Return(IntLiter(0))))"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(toString(c.node), c.text);
  EXPECT_EQ(toString(Position{3, 14}), "Position(3,14)");
}

TEST_F(AstTest, FamiliesAnswerPositionsOperandsAndDescriptions) {
  const Ident* x = ident(u"x", at(1, 1));
  const Ident* y = ident(u"y", at(1, 5));
  // The sum's position is that of its operator, column 3, not that of its left operand at column
  // 1.
  BinaryOp sum = make<Add>(arena, x, y, at(1, 3));
  EXPECT_EQ(sum.pos(), at(1, 3));
  EXPECT_EQ(sum.name(), "addition");
  EXPECT_EQ(sum.x().node(), x);
  EXPECT_EQ(sum.y().node(), y);
  EXPECT_EQ(BinaryOp(make<Or>(arena, x, y, at(1, 1))).name(), "logical or");
  EXPECT_EQ(BinaryOp(make<GreaterEq>(arena, x, y, at(1, 1))).name(), "greater than or equal to");

  UnaryOp neg = make<Negate>(arena, x, at(1, 1));
  EXPECT_EQ(neg.x().node(), x);

  LValue place = make<Snd>(arena, x, at(2, 4));
  EXPECT_EQ(place.pos(), at(2, 4));
  EXPECT_TRUE(place.is<Snd>());
  // For a node of another type, tryAs answers with a null pointer while as throws, so as suits
  // only places where the type is already known.
  EXPECT_EQ(place.tryAs<Fst>(), nullptr);
  EXPECT_THROW(place.as<Fst>(), UnexpectedFailure);

  // The Add passes through Expr into RValue and stays the same node, so it can be narrowed to Expr
  // or straight to BinaryOp, but not to UnaryOp.
  RValue value = Expr(sum);
  EXPECT_TRUE(narrow<Expr>(value));
  EXPECT_TRUE(narrow<BinaryOp>(value));
  EXPECT_FALSE(narrow<UnaryOp>(value));
  // An RValue need not be an expression: Fst lies outside Expr, so the result is empty.
  EXPECT_FALSE(narrow<Expr>(RValue(make<Fst>(arena, x, at(1, 1)))));
  EXPECT_EQ(value.kind(), RValueKind::Add);
  EXPECT_EQ(place.kind(), LValueKind::Snd);
  EXPECT_EQ(Stmt(make<Skip>(arena, at(1, 1))).kind(), StmtKind::Skip);

  // Handles compare structurally, like the nodes they hold.
  EXPECT_EQ(Expr(num(4)), Expr(num(4, at(9, 9))));
}

// A name keeps its length in front of its text; copies of the same text from UTF-16 units or
// from ASCII bytes are equal names, and the empty name needs no arena.
TEST(AstName, CopiesTextWithItsLengthFromUnitsOrBytes) {
  Arena arena;
  const Name empty;
  EXPECT_TRUE(empty.empty());
  EXPECT_EQ(empty.view(), u"");
  const Name fromUnits = Name::copy(arena, std::u16string_view(u"x\u00E9y"));
  EXPECT_EQ(fromUnits.size(), 3u);
  EXPECT_EQ(fromUnits, std::u16string_view(u"x\u00E9y"));
  const Name a = Name::copy(arena, std::string_view("abc"));
  const Name b = Name::copy(arena, std::u16string_view(u"abc"));
  // The texts lie at different addresses, so the equality below must compare characters and not
  // pointers.
  EXPECT_NE(a.data(), b.data());
  EXPECT_EQ(a, b);
  EXPECT_FALSE(a == fromUnits);
  // 70000 is more than 16 bits can hold; a length cut to that width would come back as 4464.
  const std::string longer(70000, 'n');
  EXPECT_EQ(Name::copy(arena, std::string_view(longer)).size(), longer.size());
}

// The first element is a constructor argument of its own, so this way cannot give an empty list.
// fromVector can be handed nothing, and therefore returns an optional that is empty in that case.
TEST(NonEmpty, HoldsAtLeastOneElementInOrder) {
  NonEmpty<int> one(7);
  EXPECT_EQ(one.size(), 1u);
  EXPECT_EQ(one.back(), 7);
  NonEmpty<int> three(1, {2, 3});
  EXPECT_EQ(three.toVector(), (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(three.back(), 3);
  int sum = 0;
  for (int v : three)
    sum += v;
  EXPECT_EQ(sum, 6);
  EXPECT_FALSE(NonEmpty<int>::fromVector({}).has_value());
  EXPECT_EQ(NonEmpty<int>::fromVector({4, 5})->toVector(), (std::vector<int>{4, 5}));
}

TEST(AstArena, DeeplyNestedTreeDiesWithoutRecursion) {
  // Held by pointer so that the test can destroy the arena at a chosen point while e and body
  // still refer into it; neither may be followed afterwards.
  auto arena = std::make_unique<Arena>();
  Expr e = make<Ident>(*arena, u"x", Position{});
  Stmts body(make<Skip>(*arena, Position{}));
  // Each pass wraps both trees once more, giving a chain a million deep through expressions and
  // another through statement lists.
  for (int i = 0; i < 1'000'000; ++i) {
    e = make<Not>(*arena, e, Position{});
    body = Stmts(make<Block>(*arena, body, Position{}));
  }
  // Looks at the outermost node only, so the depth does not matter here.
  EXPECT_EQ(e.kind(), Kind::Not);
  arena.reset();  // would overflow the stack if nodes owned their children
}

TEST(AstArena, LargeAndOverAlignedObjectsGetSpaceOfTheirOwn) {
  Arena outer;
  struct alignas(64) Wide {
    char bytes[200'000];
  };
  const Wide* wide = outer.make<Wide>();
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(wide) % 64, 0u);
  // The same arena must still serve ordinary objects after the large one. A size of 300 shows that
  // the arguments arrived as a count and a character.
  EXPECT_EQ(outer.make<std::string>(300, 'x')->size(), 300u);
}

}  // namespace
}  // namespace velk::ast
