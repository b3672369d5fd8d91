/*
 * Runs bridges, the parsers that turn matched source into syntax nodes, and checks the position
 * each node is given. from builds from a token, or yields a builder when the token is an operator;
 * apply builds from the results of other parsers. Inputs hold uneven white space so that a
 * position taken before skipping it would show.
 */
#include "syntax/bridges.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "parsing/lexer.h"
#include "support/text.h"
#include "testing/tokenLiteral.h"

namespace velk::ast {
namespace {

using test::operator""_tok;
using parsing::Parser;

// Runs a bridge over a whole input (leading white space skipped) in a fresh arena.
class BridgesTest : public ::testing::Test {
 protected:
  // The decoded text and the nodes live in the fixture, so an outcome can be read after this
  // returns. Another run in the same test replaces the text but adds to the same arena, leaving
  // earlier nodes in place.
  template <typename T>
  parsing::Outcome<T> run(const Parser<T>& p, const std::string& input) {
    source_ = text::decodeUtf8(input);
    return parsing::parseAll(lexer::fully(p), source_, &arena_);
  }

  Arena arena_;
  std::u16string source_;
};

TEST_F(BridgesTest, FromStampsTheNodeWithItsKeywordsPosition) {
  const auto outcome = run(from<Skip>("skip"_tok), "\n    skip  ");
  ASSERT_TRUE(outcome.value);
  EXPECT_EQ((*outcome.value)->pos, (Position{2, 5}));
  EXPECT_EQ(toString(*outcome.value), "Skip()");
}

// The builder carries the operator's position until both operands are known. In the input the plus
// is at column 3, and the tab counts as one column, which puts the 2 at column 5.
TEST_F(BridgesTest, FromOnAnOperatorYieldsItsBuilderAtTheOperator) {
  const auto operand = apply<IntLiter>(lexer::integer());
  const auto sum = parsing::lift(
      [](const IntLiter* x, BinaryBuilder add, const IntLiter* y) { return add(x, y); }, operand,
      from<Add>("+"_tok), operand);
  const auto outcome = run(sum, "1 +\t2");
  ASSERT_TRUE(outcome.value);
  EXPECT_EQ(outcome.value->pos(), (Position{1, 3}));
  EXPECT_EQ(BinaryOp(outcome.value->as<Add>()).name(), "addition");
  EXPECT_EQ(BinaryOp(outcome.value->as<Add>()).y().pos(), (Position{1, 5}));
}

TEST_F(BridgesTest, ApplyStampsWhereItsFirstArgumentBegan) {
  const auto param = apply<Param>(from<IntType>("int"_tok), apply<Ident>(lexer::ident()));
  const auto outcome = run(param, "  # type first\n  int   count");
  ASSERT_TRUE(outcome.value);
  const Param* p = *outcome.value;
  // The comment line is skipped as white space is, so the parameter begins at its type, not at the
  // start of the input.
  EXPECT_EQ(p->pos, (Position{2, 3}));
  EXPECT_EQ(p->name->pos, (Position{2, 9}));
  EXPECT_EQ(p->name->uid, -1);
  EXPECT_EQ(toString(p), "Param(IntType(),Ident(count,-1))");
}

// A bridge whose first argument fails builds nothing and fails exactly as that argument did.
TEST_F(BridgesTest, ApplyFailsExactlyAsItsArgument) {
  const Parser<std::u16string> name = lexer::ident();
  const auto bare = run(name, "  42");
  const auto bridged = run(apply<Ident>(name), "  42");
  ASSERT_FALSE(bare.value);
  ASSERT_FALSE(bridged.value);
  // Every part of the failure is compared, so that wrapping a parser in a bridge cannot alter the
  // error that is reported.
  EXPECT_EQ(bridged.failure.occurrence, bare.failure.occurrence);
  EXPECT_EQ(bridged.failure.at, bare.failure.at);
  EXPECT_EQ(bridged.failure.expected, bare.failure.expected);
  EXPECT_EQ(bridged.failure.unexpected, bare.failure.unexpected);
  EXPECT_EQ(bridged.failure.width, bare.failure.width);
}

// The two-stage node types keep the position their bridge captured, not that of the part handed
// to their completion function.
TEST_F(BridgesTest, TwoStageNodesArePositionedAfterTheirEarlierPart) {
  const auto index =
      "["_tok >> apply<IntLiter>(lexer::integer()).map([](const IntLiter* i) { return Expr(i); })
                     << "]"_tok;
  const auto element =
      parsing::postfix(apply<Ident>(lexer::ident()), apply<ArrayElem>(parsing::some(index)));
  // The name was parsed before the bridge began, so the node sits at the first bracket, column 4.
  // Both indices go into one node and do not nest.
  const auto elem = run(element, "xs [1][2]");
  ASSERT_TRUE(elem.value);
  EXPECT_EQ(elem.value->pos(), (Position{1, 4}));
  EXPECT_EQ(toString(*elem.value), "ArrayElem(Ident(xs,-1),List(IntLiter(1), IntLiter(2)))");

  const auto arrayType =
      parsing::postfix(from<IntType>("int"_tok).map([](const IntType* t) { return Type(t); }),
                       apply<ArrayType>(parsing::countSome("["_tok >> "]"_tok)));
  // countSome yields the number of bracket pairs, here 2, which becomes the dimensions.
  const auto type = run(arrayType, "int [ ] []");
  ASSERT_TRUE(type.value);
  EXPECT_EQ(type.value->node()->pos, (Position{1, 5}));
  EXPECT_EQ(type.value->as<ArrayType>()->dimensions, 2);

  const auto body = from<Skip>("skip"_tok).map([](const Skip* s) { return Stmts(s); });
  const auto params = parsing::pure(std::vector<const Param*>{}) << ")"_tok;
  const auto head =
      parsing::lift([](const IntType* t, const Ident* n) { return FuncHead(t, n); },
                    from<IntType>("int"_tok), apply<Ident>(lexer::ident()) << "("_tok);
  // The head takes the opening parenthesis and the blanks after it, and pure consumes nothing, so
  // the declaration begins at the closing parenthesis, column 9.
  const auto decl = run(parsing::postfix(head, apply<FuncDecl>(params, body)), "int f(  ) skip");
  ASSERT_TRUE(decl.value);
  EXPECT_EQ((*decl.value)->pos, (Position{1, 9}));
  EXPECT_EQ(toString(*decl.value), "FuncDecl(IntType(),Ident(f,-1),List(),List(Skip()))");
}

}  // namespace
}  // namespace velk::ast
