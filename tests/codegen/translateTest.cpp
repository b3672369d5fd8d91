// Translation of typed programs made by hand, where the grammar cannot reach a case or a run shows
// the behaviour: the instruction text of each construct is pinned by the goldens with an assembly
// sidecar (tests/programs/codegen/*.s), which the update-golden target rewrites.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "codegen/asmGenerator.h"
#include "semantics/microVelk.h"
#include "support/Failure.h"
#include "support/arena.h"
#include "testing/lineTexts.h"
#include "testing/runProgram.h"

namespace velk {
namespace {

using namespace assemblyIR;
namespace mv = microVelk;
using types::SemType;

// The lines as the output shows them, without the leading tab of instructions, joined by " / ".
std::string text(const asmGenerator::Lines& lines) {
  std::string out;
  for (std::string item : test::lineTexts(lines)) {
    if (!item.empty() && item[0] == '\t') item.erase(0, 1);
    if (!out.empty()) out += " / ";
    out += item;
  }
  return out;
}

// Main program's situation: the model holds the saved rbp, no label or string taken yet.
class Translate : public ::testing::Test {
 protected:
  // Only the model changes; the push instruction returned is thrown away. The saved rbp therefore
  // counts as one slot, and the size checks in the tests start from 1.
  Translate() { (void)stack.push(Size::Q64, RBP); }

  template <typename T, typename... Args>
  const T* mk(Args&&... args) {
    return mv::make<T>(arena, std::forward<Args>(args)...);
  }
  mv::Expr i(std::int32_t v) { return mk<mv::IntLiter>(v, SemType::Int()); }
  mv::Expr c(char16_t v) { return mk<mv::CharLiter>(v, SemType::Char()); }
  const mv::Ident* var(const char* name, SemType ty, std::int32_t uid = 0) {
    return mk<mv::Ident>(name, uid, ty);
  }
  mv::Expr bin(mv::Expr x, mv::Expr y, mv::BinaryOperator op, SemType ty) {
    return mk<mv::BinaryOp>(x, y, op, ty);
  }
  mv::Expr str(std::u16string_view chars) {
    std::vector<mv::Expr> elems;
    for (char16_t ch : chars)
      elems.push_back(c(ch));
    return mk<mv::ArrayLiter>(std::move(elems), SemType::String());
  }
  mv::Stmt assign(mv::LValue lhs, mv::Expr rhs) { return mk<mv::Assign>(lhs, rhs); }

  // Evaluates and checks that exactly one slot was added.
  std::string eval(mv::Expr expr) {
    const std::size_t before = stack.size();
    std::string out = text(asmGenerator::evalExprOntoStack(expr, stack, cx));
    EXPECT_EQ(stack.size(), before + 1);
    return out;
  }

  Arena arena;
  Stack stack;
  LabelGenerator labels;
  LineStore store;
  // Built from store and labels and therefore declared after them, since members are initialized
  // in order of declaration.
  asmGenerator::Context cx{store, labels};
};

TEST_F(Translate, ZeroRestMasksBytesAndWordsOnly) {
  // Dwords get no mask, so the upper half of an int slot may hold leftovers. Code that reads an
  // int has to use the 32-bit register name or clear the upper half first.
  EXPECT_EQ(text(asmGenerator::zeroRest(RAX, Size::B8, cx)), "and rax, 255");
  EXPECT_EQ(text(asmGenerator::zeroRest(RAX, Size::W16, cx)), "and rax, 65535");
  EXPECT_EQ(text(asmGenerator::zeroRest(RAX, Size::D32, cx)), "");
  EXPECT_EQ(text(asmGenerator::zeroRest(RAX, Size::Q64, cx)), "");
}

// Writes, links and runs a whole program; its status and standard output.
std::string assembly(const mv::Program& program);
std::pair<int, std::string> run(const mv::Program& program) {
  const test::RunResult result = test::assembleAndRun(assembly(program));
  return {result.status, result.output};
}

std::string assembly(const mv::Program& program) {
  return test::writtenText(asmGenerator::generateAsm(program));
}

// Every way a char array reaches a string place: declaration, argument, return, element of a
// string array, and a string literal with a computed character. Each string keeps the text the
// array had when it was converted.
TEST_F(Translate, CharArraysUsedAsStringsPrintTheirText) {
  const SemType charArray = SemType::Array(SemType::Char());
  const auto* chars = var("c", charArray);
  const auto* s = var("s", SemType::String(), 1);
  const auto* t = var("t", SemType::String(), 2);
  const auto* ss = var("ss", SemType::Array(SemType::String()), 3);
  const auto* ch = var("x", SemType::Char(), 4);
  const auto* f = var("f", SemType::String(), 5);
  const auto* g = var("g", SemType::String(), 6);
  const auto* param = var("p", SemType::String(), 7);
  const auto* text = var("q", charArray, 8);
  auto println = [&](mv::Expr value) {
    return mv::Stmt(mk<mv::Call>(&mv::Builtin::Printf, std::vector<mv::Expr>{str(u"%s\n"), value},
                                 SemType::Unknown()));
  };
  const auto* identity = mk<mv::FuncDecl>(f, std::vector<const mv::Ident*>{param},
                                          std::vector<mv::Stmt>{mk<mv::Return>(param)});
  const auto* fromChars = mk<mv::FuncDecl>(g, std::vector<const mv::Ident*>{text},
                                           std::vector<mv::Stmt>{mk<mv::Return>(text)});
  const auto* u = var("u", SemType::String(), 9);
  const std::vector<mv::Stmt> stmts{
      assign(chars, mk<mv::ArrayLiter>(std::vector<mv::Expr>{c(u'h'), c(u'i')}, charArray)),
      assign(s, chars),
      assign(t, mk<mv::Call>(f, std::vector<mv::Expr>{chars}, SemType::String())),
      assign(mk<mv::ArrayElem>(chars, i(0), SemType::Char()), c(u'o')),
      println(s),
      println(t),
      assign(u, mk<mv::Call>(g, std::vector<mv::Expr>{chars}, SemType::String())),
      println(u),
      assign(ss, mk<mv::ArrayLiter>(std::vector<mv::Expr>{str(u"a"), chars},
                                    SemType::Array(SemType::String()))),
      println(mk<mv::ArrayElem>(ss, i(1), SemType::String())),
      assign(ch, c(u'k')),
      println(mk<mv::ArrayLiter>(std::vector<mv::Expr>{c(u'o'), ch}, SemType::String())),
  };
  const mv::Program& program =
      *mk<mv::Program>(std::vector<const mv::FuncDecl*>{identity, fromChars}, stmts);
  const auto [status, output] = run(program);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(output, "hi\nhi\noi\noi\nok\n");
  EXPECT_NE(assembly(program).find("_stringOfChars:"), std::string::npos);
}

TEST_F(Translate, OnlyProgramsThatConvertCarryTheConversionRoutine) {
  const mv::Program& program =
      *mk<mv::Program>(std::vector<const mv::FuncDecl*>{},
                       std::vector<mv::Stmt>{assign(var("s", SemType::String()), str(u"hi"))});
  EXPECT_EQ(assembly(program).find("_stringOfChars"), std::string::npos);
}

// A pair element and a call's result travel in 8 bytes but are computed with at their own type's
// width: adding 1 to the largest int read from a pair or returned by a call overflows, and a
// division by an element of -1 divides as ints do. (Only a typed program made by hand puts them
// in an expression; the grammar allows them in assignments alone.)
TEST_F(Translate, PairElementsAndCallResultsComputeAtTheirTypesWidth) {
  const SemType ints = SemType::Pair(SemType::Int(), SemType::Int());
  const auto* p = var("p", ints);
  const auto* f = var("f", SemType::Int(), 1);
  const auto* largest = mk<mv::FuncDecl>(f, std::vector<const mv::Ident*>{},
                                         std::vector<mv::Stmt>{mk<mv::Return>(i(2147483647))});
  const mv::Expr first = mk<mv::ArrayElem>(p, i(0), SemType::Int());
  const mv::Expr second = mk<mv::ArrayElem>(p, i(1), SemType::Int());
  const mv::Expr result = mk<mv::Call>(f, std::vector<mv::Expr>{}, SemType::Int());
  const std::string overflow = "fatal error: integer overflow or underflow occurred";
  const struct {
    const char* name;
    mv::Expr value;
    int status;
    std::string output;
  } cases[] = {
      {"1 + fst p", bin(i(1), first, mv::BinaryOperator::Add, SemType::Int()), 255, overflow},
      {"-7 / snd p", bin(i(-7), second, mv::BinaryOperator::Div, SemType::Int()), 0, "7\n"},
      {"1 + call f()", bin(i(1), result, mv::BinaryOperator::Add, SemType::Int()), 255, overflow},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const mv::Stmt println = mk<mv::Call>(
        &mv::Builtin::Printf, std::vector<mv::Expr>{str(u"%d\n"), c.value}, SemType::Unknown());
    const mv::Program& program = *mk<mv::Program>(
        std::vector<const mv::FuncDecl*>{largest},
        std::vector<mv::Stmt>{
            assign(p, mk<mv::ArrayLiter>(std::vector<mv::Expr>{i(2147483647), i(-1)}, ints)),
            println});
    EXPECT_EQ(run(program), std::make_pair(c.status, c.output));
  }
}

TEST_F(Translate, AVariableWithoutSlotIsAnInternalFailure) {
  EXPECT_THROW(eval(var("ghost", SemType::Int())), UnexpectedFailure);
}

}  // namespace
}  // namespace velk
