// The built-in functions and handlers at work: small typed programs are generated, assembled and
// linked with gcc, and run.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <variant>
#include <vector>

#include "codegen/asmGenerator.h"
#include "driver/Main.h"
#include "driver/writer.h"
#include "support/text.h"
#include "testing/runProgram.h"

namespace velk::asmGenerator {
namespace {

namespace mv = microVelk;
using types::SemType;

using test::RunResult;

// Writes, links and runs the program, feeding it `input`; `limits` are shell commands run first.
RunResult run(const mv::Program& program, const std::string& input = "",
              const std::string& limits = "") {
  // The whole assembly is gathered as text before it is assembled, and each call generates it
  // anew, so one program can be run several times with different input.
  std::ostringstream assembly;
  writer::writeTo(generateAsm(program), assembly);
  return test::assembleAndRun(assembly.str(), input, limits);
}

// Nodes built by the helpers live in the fixture's arena, so the pointers and references they
// return hold until the test ends; googletest makes a new fixture for each test. The trees are
// given their types by hand and do not pass through the front end.
class BuiltinsRun : public ::testing::Test {
 protected:
  Arena arena;

  // Gives the same elements as chars but the type String instead of an array of Char; the tests
  // pass format strings in this form.
  mv::Expr str(std::u16string_view chars) {
    std::vector<mv::Expr> elems;
    for (char16_t c : chars)
      elems.push_back(mv::make<mv::CharLiter>(arena, c, SemType::Char()));
    return mv::make<mv::ArrayLiter>(arena, std::move(elems), SemType::String());
  }
  mv::Expr chars(std::u16string_view text) {
    std::vector<mv::Expr> elems;
    for (char16_t c : text)
      elems.push_back(mv::make<mv::CharLiter>(arena, c, SemType::Char()));
    return mv::make<mv::ArrayLiter>(arena, std::move(elems), SemType::Array(SemType::Char()));
  }
  mv::Expr integer(std::int32_t v) { return mv::make<mv::IntLiter>(arena, v, SemType::Int()); }
  mv::Stmt call(const mv::Builtin& target, std::vector<mv::Expr> args) {
    return mv::make<mv::Call>(arena, mv::CallTarget(&target), std::move(args), SemType::Unknown());
  }
  const mv::Program& makeProgram(std::vector<const mv::FuncDecl*> funcs,
                                 std::vector<mv::Stmt> stmts) {
    return *mv::make<mv::Program>(arena, std::move(funcs), std::move(stmts));
  }
};

// A main body long enough to be generated in many stretches, each from the stack model the
// ones before leave: every variable is declared from the one before it, and read back across the
// stretches, while functions generated on other threads are called in between.
TEST(PiecesRun, AMainBodyOfManyPiecesKeepsEveryVariable) {
  std::string source = "begin\n";
  for (int f = 0; f < 300; ++f)
    source += "int f" + std::to_string(f) +
              "(int a) is if a > 0 then return a + 1 else return 1 fi end\n";
  source += "int x0 = 0;\n";
  // The values the program computes, worked out here: a call gives back its argument plus one,
  // or 1 for an argument below 1.
  std::vector<int> x{0};
  std::string expected;
  for (int k = 1; k < 6000; ++k) {
    const std::string n = std::to_string(k);
    const std::string before = "x" + std::to_string(k - 1);
    // For x greater than 1, f(x - 1) gives x back, so every seventh variable repeats the one
    // before it: x6 = 6, x7 = f7(5) = 6, x8 = 7. In general xk is k - k / 7.
    if (k % 7 == 0) {
      source += "int x" + n + " = call f" + std::to_string(k % 300) + "(" + before + " - 1);\n";
      x.push_back(x.back() - 1 > 0 ? x.back() : 1);
    } else {
      source += "int x" + n + " = " + before + " + 1;\n";
      x.push_back(x.back() + 1);
    }
    // Reading xk together with the much older x(k / 2) tests slots both near the top of the stack
    // and deep in it: at k = 1000 the sum is 858 + 429 = 1287.
    if (k % 1000 == 0) {
      source += "println x" + n + " + x" + std::to_string(k / 2) + ";\n";
      expected += std::to_string(x[k] + x[k / 2]) + "\n";
    }
  }
  source += "println x5999\nend\n";
  expected += std::to_string(x[5999]) + "\n";
  Arena arena;
  std::ostringstream reports;
  const auto typed = Main::frontend(text::decodeUtf8(source), arena, reports);
  // Ends the test here if the front end refuses the source, and shows its reports; std::get below
  // would only throw.
  ASSERT_TRUE(std::holds_alternative<const mv::Program*>(typed)) << reports.str();
  const RunResult result = run(*std::get<const mv::Program*>(typed));
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.output, expected);
}

// With no statements and no call of Exit, the status 0 has to come from the generated main itself.
TEST_F(BuiltinsRun, SkipOnlyProgramEndsWithZero) {
  const RunResult result =
      run(makeProgram(std::vector<const mv::FuncDecl*>{}, std::vector<mv::Stmt>{}));
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.output, "");
}

// Nothing printed here ends in a line feed, so text still waiting in the C library's buffer shows
// up only if it is flushed on the way out. An empty char array adds nothing. The exit status keeps
// the low 8 bits: 300 becomes 44.
TEST_F(BuiltinsRun, PrintsFlushBeforeExit) {
  const RunResult result =
      run(makeProgram({}, {call(mv::Builtin::Printf, {str(u"%d-"), integer(-7)}),
                           call(mv::Builtin::PrintCharArray, {str(u"%.*s"), chars(u"hi")}),
                           call(mv::Builtin::PrintCharArray, {str(u"%.*s"), chars(u"")}),
                           call(mv::Builtin::Exit, {integer(300)})}));
  EXPECT_EQ(result.status, 300 % 256);
  EXPECT_EQ(result.output, "-7-hi");
}

TEST_F(BuiltinsRun, NullCharArrayEndsInTheNullHandler) {
  // A char array read through an erased pair type can be null.
  const mv::Expr null = mv::make<mv::NullLiter>(arena, SemType::Array(SemType::Char()));
  // The text printed before the failure must still come out, ahead of the handler's message.
  const RunResult result =
      run(makeProgram({}, {call(mv::Builtin::Printf, {str(u"before ")}),
                           call(mv::Builtin::PrintCharArray, {str(u"%.*s"), null})}));
  EXPECT_EQ(result.status, 255);
  EXPECT_EQ(result.output, "before fatal error: null pair dereferenced or freed");
}

// The null carries an ordinary pair type, so it is a check at run time that has to stop it, with
// status 255.
TEST_F(BuiltinsRun, FreeingNullEndsInTheNullHandler) {
  const mv::Expr null =
      mv::make<mv::NullLiter>(arena, SemType::Pair(SemType::Int(), SemType::Int()));
  const RunResult result = run(makeProgram({}, {call(mv::Builtin::Free, {null})}));
  EXPECT_EQ(result.status, 255);
  EXPECT_EQ(result.output, "fatal error: null pair dereferenced or freed");
}

// The read takes the variable's present value as its second argument and hands it back when the
// input does not match. With "  42 x" the first read gives 42 and the second stops at x, so 42 is
// printed twice; with no input both keep 5.
TEST_F(BuiltinsRun, ReadKeepsTheValueWhenNothingMatches) {
  // x = 5; x = read(" %d", x); print x; x = read(" %d", x); print x
  const auto* x = mv::make<mv::Ident>(arena, "x", 0, SemType::Int());
  auto readX = [&] {
    return mv::Stmt(mv::make<mv::Assign>(
        arena, mv::LValue(x),
        mv::Expr(mv::make<mv::Call>(arena, mv::CallTarget(&mv::Builtin::Read),
                                    std::vector<mv::Expr>{str(u" %d"), mv::Expr(x)},
                                    SemType::Unknown()))));
  };
  auto printX = [&] { return call(mv::Builtin::Printf, {str(u"%d;"), mv::Expr(x)}); };
  const mv::Program& program =
      makeProgram({}, {mv::make<mv::Assign>(arena, mv::LValue(x), integer(5)), readX(), printX(),
                       readX(), printX()});
  EXPECT_EQ(run(program, "  42 x").output, "42;42;");
  EXPECT_EQ(run(program, "").output, "5;5;");
}

// The format %c%d prints the same value as a character and as a number, so wrong upper bytes would
// show: q must be exactly 113. The space in " %c" skips the line feed and blanks before q.
TEST_F(BuiltinsRun, ReadOfACharReplacesItsLowByte) {
  const auto* c = mv::make<mv::Ident>(arena, "c", 0, SemType::Char());
  const mv::Stmt readC = mv::make<mv::Assign>(
      arena, mv::LValue(c),
      mv::Expr(mv::make<mv::Call>(arena, mv::CallTarget(&mv::Builtin::Read),
                                  std::vector<mv::Expr>{str(u" %c"), mv::Expr(c)},
                                  SemType::Unknown())));
  const mv::Program& program = makeProgram(
      {}, {mv::make<mv::Assign>(arena, mv::LValue(c),
                                mv::Expr(mv::make<mv::CharLiter>(arena, u'z', SemType::Char()))),
           readC, call(mv::Builtin::Printf, {str(u"%c%d;"), mv::Expr(c), mv::Expr(c)})});
  EXPECT_EQ(run(program, "\n  q").output, "q113;");
  EXPECT_EQ(run(program, "").output, "z122;");
}

// The shell's ulimit -v counts in KiB, so the address space ends near 100 MB and a request for
// 2000000000 cannot be met. The a printed before it must still appear.
TEST_F(BuiltinsRun, ExhaustedMemoryEndsInItsHandler) {
  const RunResult result = run(makeProgram({}, {call(mv::Builtin::Printf, {str(u"a")}),
                                                call(mv::Builtin::Malloc, {integer(2000000000)})}),
                               "", "ulimit -v 100000; ");
  EXPECT_EQ(result.status, 255);
  EXPECT_EQ(result.output, "afatal error: out of memory");
}

}  // namespace
}  // namespace velk::asmGenerator
