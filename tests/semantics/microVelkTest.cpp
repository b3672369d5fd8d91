/*
 * Builds small trees of the `microVelk` representation by hand and checks what is derived from
 * them: their kinds, text form, text measurements, equality and hash, and the translation of
 * operators from the syntax tree. Trees are put together bottom-up in an arena, with identifier
 * numbers and types given directly, so no renaming or type checking runs first. `toString` is the
 * yardstick: one test pins its output to literal strings, and the tests of measuring and appending
 * then compare against it. A change to the text form should therefore show up first in the table
 * of literal strings.
 */
#include "semantics/microVelk.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>

namespace velk::microVelk {
namespace {

class MicroVelkTest : public ::testing::Test {
 protected:
  // The test framework constructs the fixture anew for each test, so no node is shared between
  // tests.
  Arena arena;
  SemType i = SemType::Int();

  // The number is chosen by the caller and not checked for clashes: two calls with the same name
  // and number give two separate nodes for the same variable.
  const Ident* id(const char* name, int uid, SemType t = SemType::Int()) {
    return make<Ident>(arena, name, uid, t);
  }
  const IntLiter* num(int v) { return make<IntLiter>(arena, v, i); }
  const CharLiter* chr(char16_t c) { return make<CharLiter>(arena, c, SemType::Char()); }
  // A format string or string literal: character literals typed `string`.
  const ArrayLiter* format(std::u16string_view text) {
    // One literal per UTF-16 unit and no terminator: u"%d" becomes the two elements `%` and `d`.
    std::vector<Expr> chars;
    for (char16_t c : text)
      chars.push_back(chr(c));
    return make<ArrayLiter>(arena, chars, SemType::String());
  }
};

// A call is both an expression and a statement: each family answers its own kind for it.
TEST_F(MicroVelkTest, FamiliesAnswerTheirOwnKinds) {
  // The same pointer is wrapped once as an expression and once as a statement below, so the kind
  // has to come from the wrapper's family as well as from the node.
  const Call* call = make<Call>(arena, id("f", 0), std::vector<Expr>{}, i);
  EXPECT_EQ(Expr(call).kind(), ExprKind::Call);
  EXPECT_EQ(Stmt(call).kind(), StmtKind::Call);
  EXPECT_EQ(Stmt(make<Return>(arena, num(1))).kind(), StmtKind::Return);
  EXPECT_EQ(Expr(num(1)).kind(), ExprKind::IntLiter);
}

TEST_F(MicroVelkTest, RecordTextForm) {
  const Ident* x = id("x", 0);
  struct Case {
    const Node* node;
    std::string text;
  };
  // Fields are joined by a bare comma, list elements by a comma and a space. Characters are
  // printed raw, so a comma, a closing parenthesis or a line feed inside a literal looks just like
  // the punctuation around it. The smallest int is written as a subtraction because 2147483648
  // does not fit an int.
  const Case cases[] = {
      {num(-7), "IntLiter(-7)"},
      {num(-2147483647 - 1), "IntLiter(-2147483648)"},
      {make<BoolLiter>(arena, false, SemType::Bool()), "BoolLiter(false)"},
      {chr(u' '), "CharLiter( )"},
      {chr(u','), "CharLiter(,)"},
      {chr(u')'), "CharLiter())"},
      {x, "Ident(x,0)"},
      {make<Assign>(arena, x, num(5)), "Assign(Ident(x,0),IntLiter(5))"},
      {make<ArrayElem>(arena, id("p", 1), num(0), i), "ArrayElem(Ident(p,1),IntLiter(0))"},
      {make<BinaryOp>(arena, id("y", 0), num(1), BinaryOperator::Add, i),
       "BinaryOp(Ident(y,0),IntLiter(1),Add)"},
      {make<UnaryOp>(arena, x, UnaryOperator::Negate, i), "UnaryOp(Ident(x,0),Negate)"},
      {make<Call>(arena, &Builtin::Printf, std::vector<Expr>{format(u"%d"), num(5)},
                  SemType::Unknown()),
       "Call(printf,List(ArrayLiter(List(CharLiter(%), CharLiter(d))), IntLiter(5)))"},
      {make<Call>(arena, id("f", 0), std::vector<Expr>{}, i), "Call(Ident(f,0),List())"},
      {make<If>(arena, make<BoolLiter>(arena, true, SemType::Bool()), std::vector<Stmt>{},
                std::vector<Stmt>{}),
       "If(BoolLiter(true),List(),List())"},
      {make<Return>(arena, make<NullLiter>(arena, SemType::Pair(i, i))), "Return(NullLiter())"},
      {make<ArrayLiter>(arena, std::vector<Expr>{}, SemType::Array(i)), "ArrayLiter(List())"},
      {chr(u'\n'), "CharLiter(\n)"},
      {make<Return>(arena, make<UnaryOp>(arena, x, UnaryOperator::Negate, SemType::Unknown())),
       "Return(UnaryOp(Ident(x,0),Negate))"},
      {make<While>(arena, make<BinaryOp>(arena, x, num(3), BinaryOperator::Less, SemType::Bool()),
                   std::vector<Stmt>{make<Assign>(
                       arena, x, make<BinaryOp>(arena, x, num(1), BinaryOperator::Add, i))}),
       "While(BinaryOp(Ident(x,0),IntLiter(3),Less),List(Assign(Ident(x,0),BinaryOp(Ident(x,0),"
       "IntLiter(1),Add))))"},
      {make<FuncDecl>(arena, id("f", 0), std::vector<const Ident*>{id("a", 0), id("b", 0)},
                      std::vector<Stmt>{make<Return>(arena, num(1))}),
       "FuncDecl(Ident(f,0),List(Ident(a,0), Ident(b,0)),List(Return(IntLiter(1))))"},
      {make<Program>(arena, std::vector<const FuncDecl*>{}, std::vector<Stmt>{}),
       "Program(List(),List())"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(toString(c.node), c.text);
}

// The size of the text form of `node`, read off the text.
TextSize sizeOf(const Node* node) {
  // Measuring the finished string keeps this independent of `statementTexts`, which is checked
  // against it. The cast is needed because `std::count` returns a signed number, which braces
  // would refuse to narrow.
  const std::string text = toString(node);
  return {text.size(), static_cast<std::uint64_t>(std::count(text.begin(), text.end(), '\n'))};
}

// Each statement of every list counts once on its own and once inside each statement around it.
TEST_F(MicroVelkTest, StatementTextsMeasureEveryNestedStatement) {
  const Ident* x = id("x", 0);
  const BoolLiter* yes = make<BoolLiter>(arena, true, SemType::Bool());
  // The line feed literal gives each text that contains this statement a line feed to count.
  const Stmt inner = make<Assign>(arena, x, chr(u'\n'));
  const Stmt loop = make<While>(arena, yes, std::vector<Stmt>{inner});
  // `inner` is one node used in three places: in the loop, in the else branch and at the top level
  // of the program. Counting distinct nodes instead of occurrences would give too few.
  const Stmt branch = make<If>(arena, yes, std::vector<Stmt>{loop}, std::vector<Stmt>{inner});
  const Stmt ret = make<Return>(arena, num(1));
  const FuncDecl* f =
      make<FuncDecl>(arena, id("f", 0), std::vector<const Ident*>{x}, std::vector<Stmt>{ret});
  const Program* program =
      make<Program>(arena, std::vector<const FuncDecl*>{f}, std::vector<Stmt>{branch, inner});
  StatementTexts expected;
  // One entry per occurrence: the loop's `inner`, the loop, the else branch's `inner`, the branch,
  // the top-level `inner`, and the return in the function body.
  for (const Stmt& stmt : {inner, loop, inner, branch, inner, ret}) {
    ++expected.count;
    expected.size += sizeOf(stmt.node());
  }
  const StatementTexts measured = statementTexts(*program);
  EXPECT_EQ(measured.count, expected.count);
  EXPECT_EQ(measured.size, expected.size);
  // Three occurrences of `inner` give 3, the loop repeats 1 and the branch repeats 2, while the
  // return has none: 3 + 1 + 2 = 6.
  EXPECT_EQ(measured.size.lineFeeds, 6u);
  // The outermost ones, which hold the others once: the branch, `inner` and `ret`.
  EXPECT_EQ(measured.outermostCount, 3u);
  TextSize outermost = sizeOf(branch.node());
  outermost += sizeOf(inner.node());
  outermost += sizeOf(ret.node());
  EXPECT_EQ(measured.outermostSize, outermost);
}

// Beyond ASCII a text counts as its UTF-8 form (a lone surrogate prints as U+FFFD), and line
// feeds count wherever they stand, in a name too.
TEST_F(MicroVelkTest, StatementTextsCountTheUtf8Form) {
  // In UTF-8 the accented letter takes two bytes and the replacement for the lone surrogate three,
  // though each is one UTF-16 unit. The last statement has two line feeds, one in the name and one
  // in the literal.
  const Stmt stmts[] = {
      make<Assign>(arena, id("x", 0), chr(u'\u00e9')),
      make<Assign>(arena, id("x", 0), chr(0xD800)),
      make<Assign>(arena, id("\u00e9t\u00e9\n", 3), chr(u'\n')),
  };
  for (const Stmt& stmt : stmts) {
    SCOPED_TRACE(toString(stmt));
    const StatementTexts measured = statementTexts(std::span<const Stmt>(&stmt, 1));
    EXPECT_EQ(measured.count, 1u);
    EXPECT_EQ(measured.size, sizeOf(stmt.node()));
  }
}

// The text of an outer statement holds each nested statement's text where it is noted, in the
// order the texts begin; text appended before the node shifts the positions with it.
TEST_F(MicroVelkTest, AppendTextNotesWhereEachNestedStatementLies) {
  const Ident* x = id("x", 0);
  const BoolLiter* yes = make<BoolLiter>(arena, true, SemType::Bool());
  const Stmt inner = make<Assign>(arena, x, num(1));
  const Stmt loop = make<While>(arena, yes, std::vector<Stmt>{inner});
  const Stmt branch = make<If>(arena, yes, std::vector<Stmt>{loop}, std::vector<Stmt>{inner});
  // With two characters already in the string, positions counted from the start of the node would
  // be off by two and the substrings below would not match.
  std::string out = "# ";
  std::vector<NestedStatement> nested;
  appendText(out, branch.node(), nested);
  EXPECT_EQ(out, "# " + toString(branch));
  // A statement comes before those inside it, so the loop precedes its own `inner`. The branch
  // itself is not noted.
  const Node* expected[] = {loop.node(), inner.node(), inner.node()};
  // Has to stop the test on a mismatch, since the loop indexes `expected` by the length of
  // `nested`.
  ASSERT_EQ(nested.size(), std::size(expected));
  for (std::size_t k = 0; k < nested.size(); ++k) {
    EXPECT_EQ(nested[k].statement, expected[k]);
    EXPECT_EQ(out.substr(nested[k].begin, nested[k].end - nested[k].begin), toString(expected[k]));
  }
  // Both entries are the same node with the same text, so only their positions tell the two
  // occurrences apart.
  EXPECT_LT(nested[1].begin, nested[2].begin);
  // Without a list to note into, nothing is noted.
  std::string plain;
  appendText(plain, branch.node());
  EXPECT_EQ(plain, toString(branch));
}

TEST_F(MicroVelkTest, ReadSharesItsTargetBetweenAssignmentAndCall) {
  const Ident* x = id("x", 0);
  const Call* read =
      make<Call>(arena, &Builtin::Read, std::vector<Expr>{format(u" %d"), x}, SemType::Unknown());
  Stmt stmt = make<Assign>(arena, x, read);
  EXPECT_EQ(toString(stmt),
            "Assign(Ident(x,0),Call(read,List(ArrayLiter(List(CharLiter( ), CharLiter(%), "
            "CharLiter(d))), Ident(x,0))))");
  // Compares addresses, not contents: the assignment's target and the call's second argument must
  // be the very same node.
  EXPECT_EQ(stmt.as<Assign>()->lhs.node(), read->args[1].node());
}

TEST_F(MicroVelkTest, TypesTakeNoPartInEqualityOrHash) {
  const Ident* xInt = id("x", 0, SemType::Int());
  const Ident* xChar = id("x", 0, SemType::Char());
  EXPECT_TRUE(equal(xInt, xChar));
  // Equal nodes must hash alike, or a hash table would keep both as separate keys.
  EXPECT_EQ(hash(xInt), hash(xChar));
  EXPECT_FALSE(equal(xInt, id("x", 1)));
  EXPECT_TRUE(equal(make<NullLiter>(arena, SemType::Pair(i, i)),
                    make<NullLiter>(arena, SemType::Pair(SemType::Char(), i))));
  // The operator does count, even with the same operand and type.
  EXPECT_FALSE(equal(make<UnaryOp>(arena, xInt, UnaryOperator::Not, i),
                     make<UnaryOp>(arena, xInt, UnaryOperator::Negate, i)));
  EXPECT_EQ(Expr(xChar).ty(), SemType::Char());
  EXPECT_EQ(CallTarget(xChar).retTy(), SemType::Char());
  EXPECT_EQ(CallTarget(&Builtin::Malloc).retTy(), SemType::Unknown());
  EXPECT_TRUE(equal(&Builtin::Free, &Builtin::Free));
  EXPECT_FALSE(equal(&Builtin::Free, &Builtin::Exit));
  EXPECT_EQ(toString(&Builtin::PrintCharArray), "printCharArray");
}

// Needs no fixture: the operands and positions do not matter here, so one identifier and one
// default position serve all the nodes.
TEST(MicroVelk, BinaryOperatorFromSyntaxTree) {
  Arena arena;
  ast::Position p;
  const ast::Ident* a = ast::make<ast::Ident>(arena, u"a", p);
  struct Case {
    ast::BinaryOp node;
    BinaryOperator op;
  };
  const Case cases[] = {
      {ast::make<ast::Add>(arena, a, a, p), BinaryOperator::Add},
      {ast::make<ast::Mod>(arena, a, a, p), BinaryOperator::Mod},
      {ast::make<ast::GreaterEq>(arena, a, a, p), BinaryOperator::GreaterEq},
      {ast::make<ast::LessEq>(arena, a, a, p), BinaryOperator::LessEq},
      {ast::make<ast::Neq>(arena, a, a, p), BinaryOperator::Neq},
      {ast::make<ast::Or>(arena, a, a, p), BinaryOperator::Or},
  };
  for (const Case& c : cases)
    EXPECT_EQ(fromAst(c.node), c.op);
  EXPECT_EQ(fromAst(ast::UnaryOp(ast::make<ast::Chr>(arena, a, p))), UnaryOperator::Chr);
}

}  // namespace
}  // namespace velk::microVelk
