/*
 * Exercises the type checker piece by piece on syntax trees built by hand, with no parser or
 * renamer run. The fixture plays the renamer's part: it numbers identifiers and records their
 * types in the tables, and the tests then pass nodes to satisfies, checkValue, checkLValue,
 * checkStmt or check. Results are compared as types, as the text of the lowered tree and as
 * collected errors. The context and the checker work on the fixture's own tables and error list,
 * so names must be recorded before a node that uses them is checked, and errors pile up until a
 * test clears them.
 */
#include "semantics/typeChecker.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "support/Failure.h"
#include "support/arena.h"
#include "support/bigStack.h"

namespace velk::typeChecker {
namespace {

namespace mv = microVelk;
using types::SemType;

// One-letter builders keep the tables below readable: A(A(C())) is char[][], and P(U(), U()) is a
// pair whose components are unknown.
SemType I() {
  return SemType::Int();
}
SemType B() {
  return SemType::Bool();
}
SemType C() {
  return SemType::Char();
}
SemType S() {
  return SemType::String();
}
SemType U() {
  return SemType::Unknown();
}
SemType A(SemType e) {
  return SemType::Array(e);
}
SemType P(SemType l, SemType r) {
  return SemType::Pair(l, r);
}

// Unifies two types component by component, so the result can be more precise than either input:
// pair(int, unknown) with pair(unknown, char) gives pair(int, char). A string and a char[] do not
// unify here; that conversion belongs to satisfies.
TEST(MoreSpecific, UnknownMatchesAnythingAtAnyDepth) {
  struct Case {
    SemType a, b;
    // Empty when the two types contradict each other somewhere.
    std::optional<SemType> result;
  };
  const Case cases[] = {
      {U(), U(), U()},
      {I(), I(), I()},
      {I(), C(), std::nullopt},
      {A(A(U())), A(A(B())), A(A(B()))},
      {P(I(), U()), P(U(), C()), P(I(), C())},
      {P(I(), C()), P(I(), B()), std::nullopt},
      {S(), A(C()), std::nullopt},
      {A(C()), S(), std::nullopt},
      {U(), P(I(), I()), P(I(), I())},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.a.toString() + " with " + c.b.toString());
    // Tried in both orders, because neither argument has priority over the other.
    EXPECT_EQ(moreSpecific(c.a, c.b), c.result);
    EXPECT_EQ(moreSpecific(c.b, c.a), c.result);
  }
}

// Array types nest as deep as the source writes them (`int[][]...`); unifying them takes no stack
// per level: 50,000 levels fit in a stack of 1 MiB.
TEST(MoreSpecific, ArrayTypesOfAnyDepth) {
  constexpr int depth = 50'000;
  // Two couples of types that agree in their outer layers and differ at the innermost one, so a
  // comparison has to reach the bottom to find the answer.
  SemType known = I(), open = U(), pairs = P(A(I()), U()), filled = P(A(I()), C());
  for (int k = 0; k < depth; ++k) {
    known = A(known);
    open = A(open);
    pairs = A(pairs);
    filled = A(filled);
  }
  // The stack of 1,048,576 bytes leaves about 21 bytes for each of the 50,000 levels, less than a
  // call frame per level would take, so a recursive walk would overflow it.
  bigStack::run(
      [&] {
        EXPECT_EQ(moreSpecific(open, known), known);
        EXPECT_EQ(moreSpecific(known, open), known);
        // One layer too many: after 50,000 layers are matched, int is left facing int[].
        EXPECT_EQ(moreSpecific(known, A(known)), std::nullopt);
        // Here an array of unknown is left facing int. Unknown would match int, but the array
        // around it does not.
        EXPECT_EQ(moreSpecific(A(open), known), std::nullopt);
        EXPECT_EQ(moreSpecific(pairs, filled), filled);
      },
      std::size_t{1} << 20);
}

// Fixture: one arena, the renamer's two tables and the collector, as the driver hands them over,
// and the checker's state over them.
class CheckerTest : public ::testing::Test {
 protected:
  Arena arena;
  renamer::Tables tables;
  std::vector<Error> errors;
  // Members are initialised in the order they are declared, so tables and errors have to stay
  // above ctx, and ctx and arena above checker. The context is built before a test adds its first
  // name, and it sees later additions to the tables.
  TypeCheckerCtx ctx{tables, errors};
  Checker checker{ctx, arena};

  // A numbered variable identifier with its recorded type.
  const ast::Ident* var(std::u16string name, SemType type, std::int32_t uid = 0,
                        ast::Position pos = {1, 1}) {
    const ast::Ident* ident = ast::make<ast::Ident>(arena, std::move(name), pos);
    // The renamer normally sets this number. An identifier left without one makes the checker
    // throw, as a test further down shows.
    ident->uid = uid;
    tables.addVar(ident, type);
    return ident;
  }
  // Records a signature without a declaration, so a test can give a function a signature that
  // differs from its declared parameters.
  const ast::Ident* func(std::u16string name, types::FuncType type, ast::Position pos = {1, 1}) {
    const ast::Ident* ident = ast::make<ast::Ident>(arena, std::move(name), pos);
    ident->uid = 0;
    tables.addFunc(ident, std::move(type));
    return ident;
  }
  // Nodes belong to the fixture's arena and stay valid until the test ends.
  template <typename T, typename... Args>
  const T* node(Args&&... args) {
    return ast::make<T>(arena, std::forward<Args>(args)...);
  }
  const ast::IntLiter* num(std::int32_t v, ast::Position pos = {1, 1}) {
    return node<ast::IntLiter>(v, pos);
  }

  std::string text(const std::vector<mv::Stmt>& stmts) {
    std::string out;
    for (const mv::Stmt& s : stmts)
      out += mv::toString(s) + "\n";
    return out;
  }
  // Checks the statement as part of the main program, where a return is an error. The result is a
  // list because one statement may lower to none, as skip does, or to several, as a block does.
  std::string lowered(ast::Stmt stmt) {
    return text(checkStmt(stmt, Constraint::Never{"main function must not return"}, checker));
  }
  std::string errorTexts() {
    std::string out;
    for (const Error& e : errors)
      out += e.toString() + "\n";
    return out;
  }
};

TEST_F(CheckerTest, SatisfiesAppliesTheStringExceptionsOnlyAtTheOuterLevel) {
  // The type found, the constraint put on it, and the type that satisfies should hand back. When
  // an error is expected, the last field is the type the message names as wanted; otherwise it is
  // empty.
  struct Case {
    SemType t;
    Constraint c;
    SemType result;
    std::optional<SemType> expectedInError;
  };
  // A char[] passes as a string under Is, but not the other way round; IsSymmetricCompatible takes
  // both directions and yields string, while IsUnweakenable and IsEither take neither step from
  // char[] to string. Below the outer level there is no conversion, so char[][] is not a string[].
  // An unknown type takes on the wanted type, the first one for IsEither, and a failed constraint
  // yields unknown. A failed IsEither also names its first alternative.
  const Case cases[] = {
      {A(C()), Constraint::Is{S(), "m"}, S(), std::nullopt},
      {S(), Constraint::Is{A(C()), "m"}, U(), A(C())},
      {S(), Constraint::IsSymmetricCompatible{A(C()), "m"}, S(), std::nullopt},
      {A(C()), Constraint::IsSymmetricCompatible{S(), "m"}, S(), std::nullopt},
      {A(C()), Constraint::IsUnweakenable{S(), "m"}, U(), S()},
      {A(C()), Constraint::IsEither{S(), I(), "m"}, U(), S()},
      {A(U()), Constraint::Is{S(), "m"}, U(), S()},
      {A(A(C())), Constraint::Is{A(S()), "m"}, U(), A(S())},
      {U(), Constraint::Is{I(), "m"}, I(), std::nullopt},
      {U(), Constraint::IsEither{I(), C(), "m"}, I(), std::nullopt},
      {U(), Constraint::Unconstrained{}, U(), std::nullopt},
      {B(), Constraint::IsEither{I(), C(), "m"}, U(), I()},
      {C(), Constraint::IsEither{I(), C(), "m"}, C(), std::nullopt},
      {P(I(), B()), Constraint::Is{P(U(), U()), "m"}, P(I(), B()), std::nullopt},
      {I(), Constraint::Is{P(U(), U()), "m"}, U(), P(U(), U())},
      {A(U()), Constraint::Is{A(I()), "m"}, A(I()), std::nullopt},
  };
  for (const Case& c : cases) {
    // The pointer difference is the row's index, needed because the kind is printed as a bare
    // number.
    SCOPED_TRACE(c.t.toString() + " under " + std::to_string(static_cast<int>(c.c.kind)) + " of " +
                 std::to_string(&c - cases));
    // The list is shared by the rows through ctx, so it has to be empty before the count below
    // means anything.
    errors.clear();
    EXPECT_EQ(satisfies(c.t, c.c, {3, 4}, ctx), c.result);
    if (c.expectedInError) {
      // Fatal, since the next line reads errors[0].
      ASSERT_EQ(errors.size(), 1u);
      EXPECT_EQ(errors[0], Error(Error::TypeMismatch{{3, 4}, *c.expectedInError, c.t, "m"}));
    } else {
      EXPECT_TRUE(errors.empty()) << errorTexts();
    }
  }
}

// Unknown satisfies the other constraints tried above, but Never refuses it as well.
TEST_F(CheckerTest, NeverFailsForEveryTypeWithASemanticError) {
  for (SemType t : {I(), U()}) {
    errors.clear();
    EXPECT_EQ(satisfies(t, Constraint::Never{"no"}, {2, 7}, ctx), U());
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0], Error(Error::SemanticError{{2, 7}, "no"}));
  }
}

TEST_F(CheckerTest, PrintAndReadLowerToBuiltinCallsWithTheirFormats) {
  const ast::Ident* x = var(u"x", I(), 0);
  const ast::Ident* c = var(u"c", C(), 1);
  const ast::Ident* cs = var(u"cs", A(C()), 2);
  const ast::Ident* s = var(u"s", S(), 3);
  const ast::Ident* ns = var(u"ns", A(I()), 4);
  const ast::Ident* css = var(u"css", A(A(C())), 5);
  const ast::Ident* p = var(u"p", P(I(), I()), 6);
  const ast::Ident* undeclared = var(u"u", U(), 7);
  struct Case {
    ast::Stmt stmt;
    std::string text;
  };
  // The format follows the type: %d for int, %c for char, %s for string, and %p for other arrays,
  // pairs, null and unknown. A char[] goes to printCharArray with %.*s, the form of %s that takes
  // a length. A bool becomes an If that prints the word true or false, even for a literal. println
  // adds the newline to the format itself, so there is one call and not two.
  const Case cases[] = {
      {node<ast::Print>(num(5), true, ast::Position{}),
       "Call(printf,List(ArrayLiter(List(CharLiter(%), CharLiter(d), CharLiter(\n))), "
       "IntLiter(5)))\n"},
      {node<ast::Print>(num(5), false, ast::Position{}),
       "Call(printf,List(ArrayLiter(List(CharLiter(%), CharLiter(d))), IntLiter(5)))\n"},
      {node<ast::Print>(c, false, ast::Position{}),
       "Call(printf,List(ArrayLiter(List(CharLiter(%), CharLiter(c))), Ident(c,1)))\n"},
      {node<ast::Print>(s, false, ast::Position{}),
       "Call(printf,List(ArrayLiter(List(CharLiter(%), CharLiter(s))), Ident(s,3)))\n"},
      {node<ast::Print>(cs, true, ast::Position{}),
       "Call(printCharArray,List(ArrayLiter(List(CharLiter(%), CharLiter(.), CharLiter(*), "
       "CharLiter(s), CharLiter(\n))), Ident(cs,2)))\n"},
      {node<ast::Print>(ns, false, ast::Position{}),
       "Call(printf,List(ArrayLiter(List(CharLiter(%), CharLiter(p))), Ident(ns,4)))\n"},
      {node<ast::Print>(css, false, ast::Position{}),
       "Call(printf,List(ArrayLiter(List(CharLiter(%), CharLiter(p))), Ident(css,5)))\n"},
      {node<ast::Print>(p, false, ast::Position{}),
       "Call(printf,List(ArrayLiter(List(CharLiter(%), CharLiter(p))), Ident(p,6)))\n"},
      {node<ast::Print>(node<ast::PairLiter>(ast::Position{}), false, ast::Position{}),
       "Call(printf,List(ArrayLiter(List(CharLiter(%), CharLiter(p))), NullLiter()))\n"},
      {node<ast::Print>(undeclared, false, ast::Position{}),
       "Call(printf,List(ArrayLiter(List(CharLiter(%), CharLiter(p))), Ident(u,7)))\n"},
      {node<ast::Print>(node<ast::BoolLiter>(true, ast::Position{}), true, ast::Position{}),
       "If(BoolLiter(true),"
       "List(Call(printf,List(ArrayLiter(List(CharLiter(%), CharLiter(s), CharLiter(\n))), "
       "ArrayLiter(List(CharLiter(t), CharLiter(r), CharLiter(u), CharLiter(e)))))),"
       "List(Call(printf,List(ArrayLiter(List(CharLiter(%), CharLiter(s), CharLiter(\n))), "
       "ArrayLiter(List(CharLiter(f), CharLiter(a), CharLiter(l), CharLiter(s), "
       "CharLiter(e)))))))\n"},
      {node<ast::Read>(x, ast::Position{}),
       "Assign(Ident(x,0),Call(read,List(ArrayLiter(List(CharLiter( ), CharLiter(%), "
       "CharLiter(d))), Ident(x,0))))\n"},
      {node<ast::Read>(c, ast::Position{}),
       "Assign(Ident(c,1),Call(read,List(ArrayLiter(List(CharLiter( ), CharLiter(%), "
       "CharLiter(c))), Ident(c,1))))\n"},
      {node<ast::Free>(ns, ast::Position{}), "Call(free,List(Ident(ns,4)))\n"},
      {node<ast::Exit>(num(3), ast::Position{}), "Call(exit,List(IntLiter(3)))\n"},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(ast::toString(row.stmt));
    EXPECT_EQ(lowered(row.stmt), row.text);
  }
  // The rows do not clear the list, so one check at the end covers them all, including the unknown
  // type that print accepts.
  EXPECT_TRUE(errors.empty()) << errorTexts();
}

// Lowering goes on after the error, with the char format standing in for both destinations.
TEST_F(CheckerTest, ReadOfABoolOrAnUnknownIsReportedAndReadsAChar) {
  const ast::Ident* b = var(u"b", B(), 0, {2, 8});
  const ast::Ident* u = var(u"y", U(), 0, {3, 8});
  EXPECT_EQ(lowered(node<ast::Read>(b, ast::Position{2, 3})),
            "Assign(Ident(b,0),Call(read,List(ArrayLiter(List(CharLiter( ), CharLiter(%), "
            "CharLiter(c))), Ident(b,0))))\n");
  EXPECT_EQ(lowered(node<ast::Read>(u, ast::Position{3, 3})),
            "Assign(Ident(y,0),Call(read,List(ArrayLiter(List(CharLiter( ), CharLiter(%), "
            "CharLiter(c))), Ident(y,0))))\n");
  ASSERT_EQ(errors.size(), 2u);
  // The error is placed at the destination, column 8, and not at the statement, column 3.
  EXPECT_EQ(errors[0],
            Error(Error::TypeMismatch{{2, 8}, I(), B(), "read must be applied to an int or char"}));
  // Unknown needs a check of its own: under a constraint of int or char it would pass as int and
  // go unreported.
  EXPECT_EQ(errors[1], Error(Error::SemanticError{
                           {3, 8}, "cannot read into a destination with an unknown type"}));
}

TEST_F(CheckerTest, BlocksAreFlattenedAndSkipDropped) {
  const ast::Ident* x = var(u"x", I());
  const ast::Stmt assign = node<ast::Assign>(x, num(1), ast::Position{});
  const ast::Stmt skip = node<ast::Skip>(ast::Position{});
  // A block that holds nothing but skip lowers to no statements at all.
  const ast::Stmt inner = node<ast::Block>(ast::Stmts(skip), ast::Position{});
  // Three blocks deep: an assignment, then a block with the same assignment and the empty inner
  // block. Two assignments in one flat list are what remains.
  const ast::Stmt block = node<ast::Block>(
      ast::Stmts(assign, {node<ast::Block>(ast::Stmts(assign, {inner}), ast::Position{})}),
      ast::Position{});
  EXPECT_EQ(lowered(block), "Assign(Ident(x,0),IntLiter(1))\nAssign(Ident(x,0),IntLiter(1))\n");
  EXPECT_EQ(lowered(inner), "");
  // A loop is kept even when its body lowers to nothing.
  EXPECT_EQ(lowered(node<ast::While>(node<ast::BoolLiter>(false, ast::Position{}),
                                     ast::Stmts(inner), ast::Position{})),
            "While(BoolLiter(false),List())\n");
}

TEST_F(CheckerTest, TargetsGiveEveryNodeOfTheChainItsType) {
  const ast::Ident* a = var(u"a", A(A(A(C()))), 0);
  const ast::Ident* i = var(u"i", I(), 0);
  const ast::Ident* q = var(u"q", P(P(U(), U()), I()), 0);
  const ast::Ident* p = var(u"p", P(I(), C()), 0);

  // Indexes char[][][] three times. The last index ends up as the outermost node, and each step
  // inwards has one more array layer: char, char[], char[][], and char[][][] for the variable
  // itself.
  const mv::LValue elem =
      checkLValue(node<ast::ArrayElem>(a, NonEmpty<ast::Expr>(i, {i, i}), ast::Position{}),
                  Constraint::Unconstrained{}, checker);
  const auto* outer = elem.as<mv::ArrayElem>();
  const auto* middle = outer->value.as<mv::ArrayElem>();
  const auto* innermost = middle->value.as<mv::ArrayElem>();
  EXPECT_EQ(outer->ty(), C());
  EXPECT_EQ(middle->ty(), A(C()));
  EXPECT_EQ(innermost->ty(), A(A(C())));
  EXPECT_EQ(innermost->value.ty(), A(A(A(C()))));
  EXPECT_EQ(mv::toString(elem),
            "ArrayElem(ArrayElem(ArrayElem(Ident(a,0),Ident(i,0)),Ident(i,0)),"
            "Ident(i,0))");

  // q is a pair(pair, int), so the first fst gives a pair with unknown components and the second
  // gives unknown. Without a constraint that is accepted with no error.
  const mv::LValue fstFst =
      checkLValue(node<ast::Fst>(node<ast::Fst>(q, ast::Position{}), ast::Position{}),
                  Constraint::Unconstrained{}, checker);
  EXPECT_EQ(fstFst.ty(), U());
  EXPECT_EQ(fstFst.as<mv::ArrayElem>()->value.ty(), P(U(), U()));
  EXPECT_EQ(mv::toString(fstFst), "ArrayElem(ArrayElem(Ident(q,0),IntLiter(0)),IntLiter(0))");

  EXPECT_EQ(
      checkLValue(node<ast::Snd>(p, ast::Position{}), Constraint::Unconstrained{}, checker).ty(),
      C());
  EXPECT_TRUE(errors.empty()) << errorTexts();
}

TEST_F(CheckerTest, AStringPlaceAcceptsACharArrayThatKeepsItsTypeOnTheNode) {
  const ast::Ident* cs = var(u"cs", A(C()), 0);
  const ast::Ident* css = var(u"css", A(A(C())), 0);
  const ast::Ident* c = var(u"c", C(), 0);
  const ast::Ident* s = var(u"s", S(), 0);
  const ast::Ident* i = var(u"i", I(), 0);
  const Constraint string = Constraint::Is{S(), "m"};

  // The constraint is met as a string, yet the node keeps char[], so the lowered tree still tells
  // the two representations apart.
  EXPECT_EQ(checkValue(cs, string, checker).ty(), A(C()));
  EXPECT_EQ(checkValue(node<ast::ArrayElem>(css, NonEmpty<ast::Expr>(i), ast::Position{}), string,
                       checker)
                .ty(),
            A(C()));
  // An array literal is typed string: the code generator sees its elements.
  const mv::Expr liter = checkValue(
      node<ast::ArrayLiter>(std::vector<ast::Expr>{node<ast::CharLiter>(u'a', ast::Position{}), c},
                            ast::Position{}),
      string, checker);
  EXPECT_EQ(liter.ty(), S());
  EXPECT_EQ(mv::toString(liter), "ArrayLiter(List(CharLiter(a), Ident(c,0)))");
  // Among array elements the converted value still counts as a string: the third element is
  // held to string, not to char[].
  const mv::Expr strings = checkValue(
      node<ast::ArrayLiter>(std::vector<ast::Expr>{s, cs, num(1, {4, 9})}, ast::Position{}),
      Constraint::Unconstrained{}, checker);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0],
            Error(Error::TypeMismatch{{4, 9}, S(), I(), "array elements must have the same type"}));
  // The literal still gets a type after the error: int[], which can come from the third element
  // alone.
  EXPECT_EQ(strings.ty(), A(I()));
}

// The signature has one parameter and the call two arguments. The extra one is neither checked nor
// lowered, so there is no error at column 23, while the first is lowered despite its wrong type.
TEST_F(CheckerTest, CallsCheckOnlyTheArgumentsTheSignatureHas) {
  const ast::Ident* f = func(u"f", types::FuncType{I(), {I()}}, {5, 16});
  const ast::Expr tooMany = node<ast::BoolLiter>(true, ast::Position{5, 23});
  const mv::Expr call = checkValue(
      node<ast::Call>(
          f, std::vector<ast::Expr>{node<ast::CharLiter>(u'x', ast::Position{5, 18}), tooMany},
          ast::Position{5, 11}),
      Constraint::Is{I(), "m"}, checker);
  EXPECT_EQ(mv::toString(call), "Call(Ident(f,0),List(CharLiter(x)))");
  EXPECT_EQ(call.ty(), I());
  EXPECT_EQ(call.as<mv::Call>()->target.retTy(), I());
  // The wrong count is reported before the arguments are looked at.
  ASSERT_EQ(errors.size(), 2u);
  EXPECT_EQ(errors[0], Error(Error::FunctionParamsMismatch{f, 1, 2, types::FuncType{I(), {I()}}}));
  EXPECT_EQ(errors[1],
            Error(Error::TypeMismatch{{5, 18}, I(), C(), "argument type mismatch in function f"}));
}

TEST_F(CheckerTest, FunctionsAreCheckedAgainstTheirSignaturesAndMainMustNotReturn) {
  // int f(int a, bool b) is return b end; main: return 1
  const ast::Ident* f = func(u"f", types::FuncType{I(), {I()}});
  const ast::Ident* a = var(u"a", I(), 0);
  const ast::Ident* b = var(u"b", B(), 0, {2, 12});
  const ast::Param* pa = node<ast::Param>(node<ast::IntType>(ast::Position{}), a, ast::Position{});
  const ast::Param* pb = node<ast::Param>(node<ast::BoolType>(ast::Position{}), b, ast::Position{});
  const ast::FuncDecl* decl = node<ast::FuncDecl>(
      node<ast::IntType>(ast::Position{}), f, std::vector<const ast::Param*>{pa, pb},
      ast::Stmts(node<ast::Return>(b, ast::Position{})), ast::Position{});
  const ast::Program* program = node<ast::Program>(
      std::vector<const ast::FuncDecl*>{decl},
      ast::Stmts(node<ast::Return>(num(1, {4, 10}), ast::Position{})), ast::Position{});
  const mv::Program* typed = check(program, ctx, arena);
  // The parameter list is cut to the signature's.
  EXPECT_EQ(mv::toString(typed),
            "Program(List(FuncDecl(Ident(f,0),List(Ident(a,0)),List(Return(Ident(b,0))))),"
            "List(Return(IntLiter(1))))");
  // A function's name carries its return type.
  EXPECT_EQ(typed->funcs[0]->name->ty(), I());
  ASSERT_EQ(errors.size(), 2u);
  EXPECT_EQ(errors[0], Error(Error::TypeMismatch{{2, 12}, I(), B(), "function f must return int"}));
  // The position is that of the returned value. The return is reported but stays in the lowered
  // program.
  EXPECT_EQ(errors[1], Error(Error::SemanticError{{4, 10}, "main function must not return"}));
}

// A missing number is a broken precondition and not a mistake in the user's program, so it is
// thrown and not collected. A variable and a called function are both tried.
TEST_F(CheckerTest, AnIdentifierTheRenamerDidNotNumberIsAnUnexpectedFailure) {
  const ast::Ident* stray = node<ast::Ident>(u"x", ast::Position{});
  EXPECT_THROW(checkValue(stray, Constraint::Unconstrained{}, checker), UnexpectedFailure);
  EXPECT_THROW(checkValue(node<ast::Call>(stray, std::vector<ast::Expr>{}, ast::Position{}),
                          Constraint::Unconstrained{}, checker),
               UnexpectedFailure);
}

TEST_F(CheckerTest, ToMicroVelkCharArrayGivesOneCharLiteralPerCodeUnitTypedString) {
  const mv::ArrayLiter* empty = toMicroVelkCharArray(u"", checker);
  EXPECT_EQ(mv::toString(empty), "ArrayLiter(List())");
  EXPECT_EQ(empty->ty(), SemType::String());
  // The comma and the bracket are also the punctuation of the printed tree. They appear unescaped,
  // so four code units give four elements even where the text is hard to read.
  const mv::ArrayLiter* text = toMicroVelkCharArray(u"a,)\n", checker);
  EXPECT_EQ(mv::toString(text),
            "ArrayLiter(List(CharLiter(a), CharLiter(,), CharLiter()), "
            "CharLiter(\n)))");
  // The elements are char while the array itself is string, not char[].
  for (const mv::Expr& e : text->elems)
    EXPECT_EQ(e.ty(), SemType::Char());
}

}  // namespace
}  // namespace velk::typeChecker
