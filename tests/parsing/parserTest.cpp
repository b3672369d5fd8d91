/*
 * Feeds source text to the parser and checks either the tree or the error message that comes back.
 * Wanted trees are built by hand and matched as a whole with ast::equal, while positions are
 * compared on their own and messages as text. The helpers build on each other: valueOf puts an
 * expression into an assignment, mainOf puts statements between `begin` and `end`, and parseOk
 * decodes and parses the result. This wrapping decides where the tested text stands, so the
 * expected lines and columns depend on it. Parsed and hand-built nodes share the fixture's arena
 * and are used only while the fixture lives.
 */
#include "parsing/parser.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <variant>
#include <vector>

#include "support/Failure.h"
#include "support/bigStack.h"
#include "support/text.h"

namespace velk::parser {
namespace {

using ast::Expr;
using ast::Position;

// Parses sources into one arena and builds the trees they are compared with in the same arena.
class ParserTest : public ::testing::Test {
 protected:
  // A syntax error is recorded as a test failure and null comes back, so callers have to check
  // before they follow the pointer. ADD_FAILURE fits here because GoogleTest's ASSERT macros
  // return without a value, which a function with a result does not allow.
  const ast::Program* parseOk(const std::string& source) {
    ParseResult result = parse(text::decodeUtf8(source), arena_);
    if (const std::string* message = std::get_if<std::string>(&result)) {
      ADD_FAILURE() << "syntax error in:\n" << source << "\n" << *message;
      return nullptr;
    }
    return std::get<const ast::Program*>(result);
  }

  // Success gives the marker "(parsed)", so one string comparison tells acceptance from each kind
  // of rejection. Unlike parseOk this records no test failure, because a syntax error is often the
  // wanted result.
  std::string messageOf(const std::string& source) {
    ParseResult result = parse(text::decodeUtf8(source), arena_);
    if (const std::string* message = std::get_if<std::string>(&result)) return *message;
    return "(parsed)";
  }

  // The statements of the main body of `begin <body> end`.
  const ast::Stmts* mainOf(const std::string& body) {
    const ast::Program* program = parseOk("begin\n" + body + "\nend\n");
    // The list is a part of the program node, not a copy, so it lives as long as that node does.
    return program ? &program->main : nullptr;
  }

  // The value assigned by `x = <source>`, the expression standing at line 2, column 5.
  ast::RValue valueOf(const std::string& source) {
    const ast::Stmts* body = mainOf("x = " + source);
    // An empty value stands for a failed parse, which parseOk has already reported. The table
    // loops test for it before they ask for the node.
    if (!body) return {};
    return body->front().as<ast::Assign>()->value;
  }

  // Each char becomes one UTF-16 unit, which is right for ASCII names and would garble UTF-8
  // sequences. The result stays an Ident rather than an Expr because declarations, calls and array
  // elements take their names in that form.
  const ast::Ident* name(const char* v) {
    return make<ast::Ident>(std::u16string(v, v + std::char_traits<char>::length(v)));
  }
  Expr id(const char* v) { return name(v); }
  Expr lit(int v) { return make<ast::IntLiter>(v); }
  template <typename N>
  Expr un(Expr x) {
    return make<N>(x);
  }
  template <typename N>
  Expr bin(Expr x, Expr y) {
    return make<N>(x, y);
  }

  // Every hand-built node gets an empty Position as its last argument, while parsed nodes carry
  // real ones. The comparisons can therefore succeed only as long as ast::equal leaves positions
  // out; a test that cares about a position has to check it separately.
  template <typename N, typename... Args>
  const N* make(Args... args) {
    return ast::make<N>(arena_, args..., Position{});
  }

  Arena arena_;
};

// Expressions as the table of the expression rule gives them: precedence, associativity, and the
// minus sign read as a literal's sign or as the prefix operator.
TEST_F(ParserTest, ExpressionsGroupByPrecedenceAndAssociativity) {
  // These leaves are shared by many rows. That is fine because the wanted trees are only read.
  const Expr a = id("a"), b = id("b"), c = id("c"), d = id("d"), x = id("x"), y = id("y");
  struct Case {
    const char* source;
    // Parentheses stay in the tree as nodes of their own, so "((x))" wants two Parens around x,
    // and "(a < b) < c" differs from an unbracketed chain, which the grammar rejects.
    Expr tree;
  };
  // A sign joins a literal only where an operand is due and a digit follows at once: "-5" is the
  // literal -5, "- 5" negates 5, "x-5" subtracts 5 and "x--5" subtracts -5. The smallest int has
  // to be read with its sign, since 2147483648 alone does not fit an int. Arithmetic groups to the
  // left, so "a - b - c" is (a - b) - c, while "&&" and "||" group to the right. A keyword that
  // runs on into letters is a name, as in "lenx" and "trueish".
  const Case cases[] = {
      {"-5", lit(-5)},
      {"-2147483648", lit(INT_MIN)},
      {"- 5", un<ast::Negate>(lit(5))},
      {"--5", un<ast::Negate>(lit(-5))},
      {"- -5", un<ast::Negate>(lit(-5))},
      {"!-5", un<ast::Not>(lit(-5))},
      {"!-x", un<ast::Not>(un<ast::Negate>(x))},
      {"-x", un<ast::Negate>(x)},
      {"- x", un<ast::Negate>(x)},
      {"- # a comment\n x", un<ast::Negate>(x)},
      {"x-5", bin<ast::Sub>(x, lit(5))},
      {"x -5", bin<ast::Sub>(x, lit(5))},
      {"x - 5", bin<ast::Sub>(x, lit(5))},
      {"x--5", bin<ast::Sub>(x, lit(-5))},
      {"x - -5", bin<ast::Sub>(x, lit(-5))},
      {"x*-5", bin<ast::Mul>(x, lit(-5))},
      {"-x * y", bin<ast::Mul>(un<ast::Negate>(x), y)},
      {"-5 * x", bin<ast::Mul>(lit(-5), x)},
      {"- 5 * x", bin<ast::Mul>(un<ast::Negate>(lit(5)), x)},
      {"len a - 1", bin<ast::Sub>(un<ast::Len>(a), lit(1))},
      {"len -5", un<ast::Len>(lit(-5))},
      {"lenx", id("lenx")},
      {"+5", lit(5)},
      {"+007", lit(7)},
      {"ord chr 65", un<ast::Ord>(un<ast::Chr>(lit(65)))},
      {"a - b - c", bin<ast::Sub>(bin<ast::Sub>(a, b), c)},
      {"a / b * c", bin<ast::Mul>(bin<ast::Div>(a, b), c)},
      {"a % b", bin<ast::Mod>(a, b)},
      {"a + b * c", bin<ast::Add>(a, bin<ast::Mul>(b, c))},
      {"a * b + c", bin<ast::Add>(bin<ast::Mul>(a, b), c)},
      {"a && b && c", bin<ast::And>(a, bin<ast::And>(b, c))},
      {"a || b || c", bin<ast::Or>(a, bin<ast::Or>(b, c))},
      {"a || b && c", bin<ast::Or>(a, bin<ast::And>(b, c))},
      {"a && b || c", bin<ast::Or>(bin<ast::And>(a, b), c)},
      {"a < b == c < d", bin<ast::Eq>(bin<ast::Less>(a, b), bin<ast::Less>(c, d))},
      {"a == b < c", bin<ast::Eq>(a, bin<ast::Less>(b, c))},
      {"a <= b", bin<ast::LessEq>(a, b)},
      {"a > b", bin<ast::Greater>(a, b)},
      {"a >= b", bin<ast::GreaterEq>(a, b)},
      {"a != b", bin<ast::Neq>(a, b)},
      {"!a == b", bin<ast::Eq>(un<ast::Not>(a), b)},
      {"!(a == b)", un<ast::Not>(make<ast::Parens>(bin<ast::Eq>(a, b)))},
      {"(a < b) < c", bin<ast::Less>(make<ast::Parens>(bin<ast::Less>(a, b)), c)},
      {"((x))", make<ast::Parens>(make<ast::Parens>(x))},
      {"true && false", bin<ast::And>(make<ast::BoolLiter>(true), make<ast::BoolLiter>(false))},
      {"trueish", id("trueish")},
      {"'\\n' == 'a'", bin<ast::Eq>(make<ast::CharLiter>(u'\n'), make<ast::CharLiter>(u'a'))},
      {"\"a#b\\t\"", make<ast::StrLiter>(std::u16string(u"a#b\t"))},
      {"null", make<ast::PairLiter>()},
      {"a [1] [i + 1]",
       make<ast::ArrayElem>(name("a"), NonEmpty<Expr>(lit(1), {bin<ast::Add>(id("i"), lit(1))}))},
  };
  for (const Case& row : cases) {
    // Adds the row's source to whatever fails within this pass of the loop, since the checks
    // themselves do not name it.
    SCOPED_TRACE(row.source);
    const ast::RValue got = valueOf(row.source);
    // An empty value has no node to compare. The fatal check leaves the whole test, so later rows
    // do not run after a syntax error.
    ASSERT_TRUE(got);
    EXPECT_TRUE(ast::equal(got.node(), row.tree.node()))
        << "got " << ast::toString(got) << "\nwanted " << ast::toString(row.tree);
  }
}

// Each node carries the position of the token the parser began it with: an operator node its
// operator, a signed literal its sign, an array element its first "[".
TEST_F(ParserTest, NodesArePositionedWhereTheirBridgeBegan) {
  struct Case {
    const char* source;  // the value assigned in line 2, "x = " taking columns 1 to 4
    Position pos;
  };
  const Case cases[] = {
      {"a + b", {2, 7}},    {"a\n  + b", {3, 3}},
      {"-x", {2, 5}},       {"- 5", {2, 5}},
      {"-5", {2, 5}},       {"+5", {2, 5}},
      {"!!b", {2, 5}},      {"a [1]", {2, 7}},
      {"a[0][1]", {2, 6}},  {"(a)", {2, 5}},
      {"null", {2, 5}},     {"fst snd p", {2, 5}},
      {"[]", {2, 5}},       {"newpair(1, 2)", {2, 5}},
      {"call f()", {2, 5}}, {"a || b", {2, 7}},
      {"a < b", {2, 7}},    {"\"s\"", {2, 5}},
      {"'c'", {2, 5}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    const ast::RValue got = valueOf(c.source);
    ASSERT_TRUE(got);
    EXPECT_EQ(got.node()->pos, c.pos);
  }
  // The operand of a prefix operator and the inner pair element carry their own positions.
  const Expr negation = ast::narrow<Expr>(valueOf("-x"));
  EXPECT_EQ(ast::UnaryOp(ast::narrow<ast::UnaryOp>(negation)).x().pos(), (Position{2, 6}));
  const ast::RValue pair = valueOf("fst snd p");
  // "fst" takes columns 5 to 7 and a blank column 8, so the inner "snd" begins at 9.
  EXPECT_EQ(pair.as<ast::Fst>()->elem.pos(), (Position{2, 9}));
}

TEST_F(ParserTest, DeclarationsAndTypesArePositionedAtTheirFirstToken) {
  const ast::Program* program = parseOk(
      "# leading comment\n"
      "\n"
      "  begin\n"
      "  int f( int x, bool y ) is return x end\n"
      "  bool g() is return true end\n"
      "  pair (int, char) p = null;\n"
      "  int [] [] a = [];\n"
      "  a[0] = 1\n"
      "end\n");
  ASSERT_NE(program, nullptr);
  EXPECT_EQ(program->pos, (Position{3, 3}));
  // The size checks are fatal because the elements are indexed right after them.
  ASSERT_EQ(program->funcs.size(), 2u);
  const ast::FuncDecl* f = program->funcs[0];
  // A function is not positioned at its return type in column 3 nor at its name in column 7, but
  // at the first token after its "(", so it shares the position of its first parameter.
  EXPECT_EQ(f->pos, (Position{4, 10}));  // the "int" after "( "
  ASSERT_EQ(f->params.size(), 2u);
  EXPECT_EQ(f->params[0]->pos, (Position{4, 10}));
  EXPECT_EQ(f->params[1]->pos, (Position{4, 17}));
  EXPECT_EQ(f->name->pos, (Position{4, 7}));
  EXPECT_EQ(program->funcs[1]->pos, (Position{5, 10}));  // the ")" of an empty parameter list
  EXPECT_TRUE(program->funcs[1]->params.empty());

  const ast::VarDecl* pairDecl = program->main[0].as<ast::VarDecl>();
  // The declaration begins at the word "pair" in column 3, while the node of its type begins
  // later, at the bracket.
  EXPECT_EQ(pairDecl->pos, (Position{6, 3}));
  EXPECT_EQ(pairDecl->varType.node()->pos, (Position{6, 8}));  // the "(" after the blank
  const ast::VarDecl* arrayDecl = program->main[1].as<ast::VarDecl>();
  EXPECT_EQ(arrayDecl->varType.node()->pos, (Position{7, 7}));  // the first "["
  // Two "[]" suffixes give one array node that counts 2, not an array inside an array.
  EXPECT_EQ(arrayDecl->varType.as<ast::ArrayType>()->dimensions, 2);
  EXPECT_EQ(program->main[2].as<ast::Assign>()->pos, (Position{8, 3}));
}

// Written types, as declarations read them.
TEST_F(ParserTest, WrittenTypesCountTheirSuffixesInOneNode) {
  const ast::Type intT = make<ast::IntType>();
  auto arr = [&](ast::Type elem, int dims) -> ast::Type {
    return make<ast::ArrayType>(elem, dims);
  };
  auto pair = [&](ast::PairElemType f, ast::PairElemType s) -> ast::Type {
    return make<ast::PairType>(f, s);
  };
  // The elements of a pair have a type of their own, PairElemType, apart from the Type of a
  // declaration. Base types and arrays are therefore prepared in both forms where the rows need
  // them.
  const ast::PairElemType intE = make<ast::IntType>(), charE = make<ast::CharType>(),
                          boolE = make<ast::BoolType>(), bare = make<ast::UntypedPairType>();
  auto arrE = [&](ast::Type elem, int dims) -> ast::PairElemType {
    return make<ast::ArrayType>(elem, dims);
  };
  struct Case {
    const char* source;
    ast::Type type;
  };
  // What stands inside a pair decides the node: a plain "pair" becomes UntypedPairType, while
  // "pair(int, int)[]" becomes an array of dimension 1 around a full PairType. Blanks and comments
  // between the suffixes do not split the count, so "int [ ] # comment\n [ ]" still has dimension
  // 2.
  const Case cases[] = {
      {"int", intT},
      {"string[]", arr(make<ast::StringType>(), 1)},
      {"int[][]", arr(intT, 2)},
      {"int [ ] # comment\n [ ]", arr(intT, 2)},
      {"pair(int, char)", pair(intE, charE)},
      {"pair (int, char)", pair(intE, charE)},
      {"pair(int, char)[]", arr(pair(intE, charE), 1)},
      {"pair(pair, int[])", pair(bare, arrE(intT, 1))},
      {"pair(pair(int, int)[], bool)", pair(arrE(pair(intE, intE), 1), boolE)},
      {"pair(pair(int, int)[][], char[])",
       pair(arrE(pair(intE, intE), 2), arrE(make<ast::CharType>(), 1))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    // The value is null for every type, even int, because the parser checks only the form. Whether
    // the value suits the type is no syntax error.
    const ast::Stmts* body = mainOf(std::string(c.source) + " v = null");
    ASSERT_NE(body, nullptr);
    const ast::Type got = body->front().as<ast::VarDecl>()->varType;
    EXPECT_TRUE(ast::equal(got.node(), c.type.node()))
        << "got " << ast::toString(got) << "\nwanted " << ast::toString(c.type);
  }
}

TEST_F(ParserTest, StatementsBuildTheirNodes) {
  // One statement of each kind, with "skipped" next to "skip" to show that a name may begin with a
  // keyword. The second "skip" before "fi" belongs to the else branch, so the outer list has 11
  // statements and not 12.
  const ast::Stmts* body = mainOf(
      "skip;\n"
      "skipped = 1;\n"
      "print 1;\n"
      "println 1;\n"
      "int[] a = [];\n"
      "read fst p;\n"
      "if b then skip else skip; skip fi;\n"
      "while b do skip done;\n"
      "begin free p end;\n"
      "x = call f(1, x);\n"
      "exit 0");
  ASSERT_NE(body, nullptr);
  // The loop below indexes the wanted array by the size of the body, so a longer body would read
  // past its end.
  ASSERT_EQ(body->size(), 11u);
  // A statement list is made from its first statement and, if there are more, the rest. This list
  // of one serves as both the then branch and the loop body.
  const ast::Stmts one(make<ast::Skip>());
  // The order must follow the source, since entries are matched by index. print and println share
  // one node type and differ in its flag, which is true for println.
  const ast::Stmt wanted[] = {
      make<ast::Skip>(),
      make<ast::Assign>(ast::LValue(name("skipped")), ast::RValue(lit(1))),
      make<ast::Print>(lit(1), false),
      make<ast::Print>(lit(1), true),
      make<ast::VarDecl>(ast::Type(make<ast::ArrayType>(ast::Type(make<ast::IntType>()), 1)),
                         name("a"), ast::RValue(make<ast::ArrayLiter>(std::vector<Expr>{}))),
      make<ast::Read>(ast::LValue(make<ast::Fst>(ast::LValue(name("p"))))),
      make<ast::If>(id("b"), one, ast::Stmts(make<ast::Skip>(), {make<ast::Skip>()})),
      make<ast::While>(id("b"), one),
      make<ast::Block>(ast::Stmts(make<ast::Free>(id("p")))),
      make<ast::Assign>(
          ast::LValue(name("x")),
          ast::RValue(make<ast::Call>(name("f"), std::vector<Expr>{lit(1), id("x")}))),
      make<ast::Exit>(lit(0)),
  };
  for (std::size_t i = 0; i < body->size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_TRUE(ast::equal((*body)[i].node(), wanted[i].node()))
        << "got " << ast::toString((*body)[i]) << "\nwanted " << ast::toString(wanted[i]);
  }
  EXPECT_EQ((*body)[0].node()->pos, (Position{2, 1}));
  EXPECT_EQ((*body)[4].node()->pos, (Position{6, 1}));  // a declaration at its type
}

// Which function bodies count as returning: only the last statement is looked at, down through
// branches, loop bodies and blocks.
TEST_F(ParserTest, FunctionBodiesMustEndInAReturningStatement) {
  struct Case {
    const char* body;
    bool accepted;
  };
  // A conditional needs both branches to return, so a skip in either one fails it. A loop passes
  // on its body alone, even though that body may never run. Nothing before the last statement
  // helps: "return 1; skip" is refused because of the skip. In the nested accepted row the check
  // goes through the block to the if, then to a block ending in return and to a loop ending in
  // exit.
  const Case cases[] = {
      {"return 1", true},
      {"exit 1", true},
      {"skip; return 1", true},
      {"if b then return 1 else exit 2 fi", true},
      {"while b do return 1 done", true},
      {"begin return 1 end", true},
      {"begin if b then begin return 1 end else while b do exit 1 done fi end", true},
      {"skip", false},
      {"int y = 1", false},
      {"x = 1", false},
      {"read x", false},
      {"free x", false},
      {"print x", false},
      {"println x", false},
      {"return 1; skip", false},
      {"if b then return 1 else skip fi", false},
      {"if b then skip else return 1 fi", false},
      {"while b do skip done", false},
      {"begin skip end", false},
      {"begin if b then return 1 else begin skip end fi end", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    const std::string message =
        messageOf(std::string("begin int f(bool b) is ") + c.body + " end skip end");
    if (c.accepted) {
      EXPECT_EQ(message, "(parsed)");
    } else {
      // Only the explanation is searched for, because the position and the excerpt change with
      // each body.
      EXPECT_NE(message.find("all functions must end in a returning statement"), std::string::npos)
          << message;
    }
  }
  // The main body may end any way it likes.
  EXPECT_NE(parseOk("begin int x = 1; x = 2 end"), nullptr);
}

// A token that fails past its first character without consuming (a keyword running on into a
// letter, "!" before "=", a sign without a digit) leaves a failure at a later offset. Where that
// failure loses or wins depends only on the offsets, never on which alternative came first; and
// what the alternatives expected at the start becomes a hint only when a later one succeeds. A
// bad escape fails after consuming, inside its literal. Header and body lines are compared; the
// excerpt is the builder's.
TEST_F(ParserTest, FailuresPastATokensStartFollowTheOffsetsNotTheOrder) {
  struct Case {
    const char* name;
    const char* source;
    const char* message;
  };
  // In "f(intx b)" the keyword int fails at column 16, yet the report stands at 13, where ")"
  // would also have fitted. After a comma a parameter must follow, so "boolx" is reported at its
  // "x", column 24. "!=" is reported at its start, as in "1 + != 2" at column 19, but a sign
  // without a digit is reported behind the sign: in "1 * +y" the "+" is at 19 and the report at
  // 20. Where a label covers the whole value, it replaces the list of single alternatives.
  const Case cases[] = {
      {"a keyword glued to a letter in a parameter's type, int first among the types",
       "begin int f(intx b) is return 1 end skip end",
       "(line 1, column 13):\n  unexpected identifier intx\n  expected \")\""},
      {"the same, pair last among the types", "begin int f(pairx b) is return 1 end skip end",
       "(line 1, column 13):\n  unexpected identifier pairx\n  expected \")\""},
      {"a glued type keyword in a later function's parameters",
       "begin int f(int a) is return a end int g(charx c) is return 1 end skip end",
       "(line 1, column 42):\n  unexpected identifier charx\n  expected \")\""},
      {"a glued type keyword after a consumed comma",
       "begin int f(int a, boolx b) is return 1 end skip end",
       "(line 1, column 24):\n  unexpected \"x\"\n  expected end of bool"},
      {"a glued base type inside a pair type", "begin pair(charx, int) p = null end",
       "(line 1, column 16):\n  unexpected \"x\"\n  expected end of char"},
      {"a glued pair inside a pair type", "begin pair(int, pairx) p = null end",
       "(line 1, column 21):\n  unexpected \"x\"\n  expected end of pair"},
      {"a glued type keyword reads as an assigned name", "begin intx y = 1 end",
       "(line 1, column 12):\n  unexpected identifier y\n  expected array index or assignment"},
      {"\"!=\" as the operand after a binary operator", "begin println 1 + != 2 end",
       "(line 1, column 19):\n  unexpected \"!=\"\n  expected \"(\", boolean literal, character "
       "literal, identifier, integer literal, null, or string literal"},
      {"\"!=\" after a comparison", "begin x = 1 <= != 2 end",
       "(line 1, column 16):\n  unexpected \"!=\"\n  expected \"(\", boolean literal, character "
       "literal, identifier, integer literal, null, or string literal"},
      {"a sign without a digit as the operand after a binary operator", "begin println 1 * +y end",
       "(line 1, column 20):\n  unexpected \"y\"\n  expected digit"},
      {"\"!=\" after a prefix \"!\"", "begin println !!= 1 end",
       "(line 1, column 16):\n  unexpected \"!=\"\n  expected \"(\", boolean literal, character "
       "literal, identifier, integer literal, null, or string literal"},
      {"\"!=\" after the prefix \"len\"", "begin println len != 1 end",
       "(line 1, column 19):\n  unexpected \"!=\"\n  expected \"(\", boolean literal, character "
       "literal, identifier, integer literal, null, or string literal"},
      {"\"!=\" after the prefix \"-\"", "begin x = - != 2 end",
       "(line 1, column 13):\n  unexpected \"!=\"\n  expected \"(\", boolean literal, character "
       "literal, identifier, integer literal, null, or string literal"},
      {"\"!=\" as an index", "begin x = a[!=] end",
       "(line 1, column 13):\n  unexpected \"!=]\"\n  expected \"(\", boolean literal, character "
       "literal, identifier, integer literal, null, or string literal"},
      {"a sign without a digit as an index", "begin x = a[+y] end",
       "(line 1, column 14):\n  unexpected \"y\"\n  expected digit"},
      {"\"!=\" in parentheses", "begin x = (!= 1) end",
       "(line 1, column 12):\n  unexpected \"!=\"\n  expected \"(\", boolean literal, character "
       "literal, identifier, integer literal, null, or string literal"},
      {"a sign without a digit in parentheses", "begin x = (+) end",
       "(line 1, column 13):\n  unexpected \")\"\n  expected digit"},
      {"\"!=\" as a call argument", "begin x = call f(!=) end",
       "(line 1, column 18):\n  unexpected \"!=)\"\n  expected \"(\", \")\", boolean literal, "
       "character literal, identifier, integer literal, null, or string literal"},
      {"a sign without a digit as a later call argument", "begin x = call f(1, +y) end",
       "(line 1, column 22):\n  unexpected \"y\"\n  expected digit"},
      {"\"!=\" as the first element of a new pair", "begin x = newpair(!=, 1) end",
       "(line 1, column 19):\n  unexpected \"!=,\"\n  expected \"(\", boolean literal, character "
       "literal, identifier, integer literal, null, or string literal"},
      {"a sign without a digit as the second element of a new pair", "begin x = newpair(1, +y) end",
       "(line 1, column 23):\n  unexpected \"y\"\n  expected digit"},
      {"\"!=\" in an array literal", "begin x = [!=] end",
       "(line 1, column 12):\n  unexpected \"!=]\"\n  expected \"(\", \"]\", boolean literal, "
       "character literal, identifier, integer literal, null, or string literal"},
      {"a sign without a digit in an array literal", "begin x = [1, +y] end",
       "(line 1, column 16):\n  unexpected \"y\"\n  expected digit"},
      {"\"!=\" as a whole assigned value, under its label", "begin x = != end",
       "(line 1, column 11):\n  unexpected \"!=\"\n  expected array index, call, newpair, pair "
       "extraction, or valid expression"},
      {"a sign without a digit as a whole assigned value", "begin x = +y end",
       "(line 1, column 12):\n  unexpected \"y\"\n  expected digit"},
      {"\"!=\" as a loop condition, under its label", "begin while !=x do skip done end",
       "(line 1, column 13):\n  unexpected \"!=\"\n  expected valid expression"},
      {"a sign without a digit as an explained operand", "begin print +; end",
       "(line 1, column 14):\n  unexpected \";\"\n  expected digit"},
      {"a glued keyword at the start of a statement reads as a name", "begin skipx end",
       "(line 1, column 13):\n  unexpected keyword end\n  expected array index or assignment"},
      {"\"!=\" as a statement after \";\"", "begin skip; != end",
       "(line 1, column 13):\n  unexpected \"!=\"\n  expected statement after ';'"},
      {"a glued keyword where only that keyword fits", "begin if x thenx skip else skip fi end",
       "(line 1, column 16):\n  unexpected \"x\"\n  expected end of then"},
      {"\"<=\" directly after a comparison's right operand", "begin x = 1 < 2 <= 3 end",
       "(line 1, column 17):\n  unexpected \"<=\"\n  expected binary operator\n  non-associative "
       "operators cannot be chained together"},
      {"\">\" directly after a comparison's right operand", "begin x = 1 >= 2 > 3 end",
       "(line 1, column 18):\n  unexpected \">\"\n  expected binary operator\n  non-associative "
       "operators cannot be chained together"},
      {"a bad escape in a character literal", "begin char c = '\\q' end",
       "(line 1, column 18):\n  unexpected \"q\"\n  expected end of escape sequence\n  invalid "
       "escape sequence"},
      {"a bad escape in a string literal", "begin x = \"a\\qb\" end",
       "(line 1, column 14):\n  unexpected \"q\"\n  expected end of escape sequence\n  invalid "
       "escape sequence"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string message = messageOf(c.source);
    // The excerpt starts at the first line marked ">". Without such a line, find gives npos and
    // the whole message is compared.
    EXPECT_EQ(message.substr(0, message.find("\n  >")), c.message) << c.source;
  }
}

// A realistic program, with functions, recursion, nested pairs, arrays of pairs and comments
// everywhere, reads the same with tabs and with CRLF line ends.
TEST_F(ParserTest, RealisticProgramsParseWhateverTheirLayout) {
  const std::string program =
      "# sums a list of pairs\n"
      "begin # the program\n"
      "  int sum(pair(int, int)[] ps, int i) is # recursive\n"
      "    if i == len ps then return 0\n"
      "    else\n"
      "      pair(int, int) p = ps[i];\n"
      "      int rest = call sum(ps, i + 1);\n"
      "      int a = fst p;\n"
      "      int b = snd p;\n"
      "      return a + b + rest\n"
      "    fi\n"
      "  end\n"
      "  pair(pair, int[]) nest(int n) is\n"
      "    int[] xs = [n, -n, 3 * n];\n"
      "    pair(int, int) q = newpair(n, n);\n"
      "    pair(pair, int[]) r = newpair(q, xs);\n"
      "    fst fst r = 7;\n"
      "    return r\n"
      "  end\n"
      "  pair(int, int) one = newpair(1, 2);\n"
      "  pair(int, int)[] ps = [one, null]; # an array of pairs\n"
      "  int total = call sum(ps, 0);\n"
      "  char c = chr (ord 'a' + 1);\n"
      "  string s = \"total: \";\n"
      "  bool finished = total >= 10 && !(c == 'z') || false;\n"
      "  while !finished do finished = true done;\n"
      "  print s; println total;\n"
      "  free ps[0];\n"
      "  read total;\n"
      "  exit total % 256\n"
      "end # done\n";
  // The search goes on behind the inserted text. When "\n" becomes "\r\n", the new text contains
  // the old one, and searching from the same place would find it again without end. The text to
  // replace must not be empty.
  auto replaceAll = [](std::string s, const std::string& from, const std::string& to) {
    for (std::size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size()))
      s.replace(at, from.size(), to);
    return s;
  };
  const ast::Program* plain = parseOk(program);
  const ast::Program* crlf = parseOk(replaceAll(program, "\n", "\r\n"));
  // Each pair of blanks becomes one tab, so an indent of four turns into two tabs. Single blanks
  // stay, and no string literal in the program holds two in a row, so the tree must not change.
  const ast::Program* tabs = parseOk(replaceAll(program, "  ", "\t"));
  ASSERT_TRUE(plain && crlf && tabs);
  EXPECT_EQ(plain->funcs.size(), 2u);
  // Counts only the outer statements: the assignment inside the loop is not among them, and the
  // print and println that share a line are two.
  EXPECT_EQ(plain->main.size(), 12u);
  // Tabs shift the columns, so this also relies on ast::equal comparing structure and not
  // positions.
  EXPECT_TRUE(ast::equal(plain, crlf));
  EXPECT_TRUE(ast::equal(plain, tabs));
  // Parsing the same text twice gives equal trees.
  EXPECT_TRUE(ast::equal(plain, parseOk(program)));
}

// A hundred thousand levels of every nesting construct parse on the compiler's big stack (the
// cheaper ones here; the README lists what the release build holds), and nesting beyond what a
// stack holds ends in an unexpected failure, never in an overflow.
TEST_F(ParserTest, DeepNestingParsesOrStopsCleanly) {
  const int depth = 100000;
  auto repeat = [](const std::string& s, int n) {
    std::string out;
    // Reserves the full length at once so the text does not move while it grows. The
    // multiplication is done in size_t, beyond the range of int.
    out.reserve(s.size() * static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i)
      out += s;
    return out;
  };
  const std::string blocks =
      "begin\n" + repeat("begin ", depth) + "skip" + repeat(" end", depth) + "\nend\n";
  // The blank after each minus matters: it keeps the last one from joining the 1 as its sign, so
  // all 100000 become nested operators.
  const std::string prefixes = "begin\nx = " + repeat("- ", depth) + "1\nend\n";
  for (const std::string* source : {&blocks, &prefixes}) {
    // The arena is created inside the call and the tree goes away with it, so only the yes or no
    // leaves the big stack.
    const bool parsed = bigStack::run([&] {
      Arena arena;
      return std::holds_alternative<const ast::Program*>(parse(text::decodeUtf8(*source), arena));
    });
    EXPECT_TRUE(parsed);
  }
  const std::string parens =
      "begin\nx = " + repeat("(", depth) + "1" + repeat(")", depth) + "\nend\n";
  // The second argument limits the stack to 8 MiB, which is 8388608 bytes or less than 84 for each
  // of the 100000 levels, too few for a recursive parse. The exception has to travel out of
  // bigStack::run to the caller to be seen here.
  EXPECT_THROW(bigStack::run(
                   [&] {
                     Arena arena;
                     parse(text::decodeUtf8(parens), arena);
                   },
                   std::size_t{8} << 20),
               UnexpectedFailure);
}

}  // namespace
}  // namespace velk::parser
