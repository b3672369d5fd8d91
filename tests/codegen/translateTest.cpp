#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "codegen/asmGenerator.h"
#include "semantics/microVelk.h"
#include "support/Failure.h"
#include "support/arena.h"
#include "testing/runProgram.h"

namespace velk {
namespace {

using namespace assemblyIR;
namespace mv = microVelk;
using types::SemType;

// The lines as the output shows them, without the leading tab of instructions, joined by " / ".
std::string text(const asmGenerator::Lines& lines) {
  std::string out;
  for (const AsmLine& line : lines) {
    std::string item = toString(line);
    if (!item.empty() && item[0] == '\t') item.erase(0, 1);
    if (!out.empty()) out += " / ";
    out += item;
  }
  return out;
}

// Main program's situation: the model holds the saved rbp, no label or string taken yet.
class Translate : public ::testing::Test {
 protected:
  Translate() { (void)stack.push(Size::Q64, RBP); }

  template <typename T, typename... Args>
  const T* mk(Args&&... args) {
    return mv::make<T>(arena, std::forward<Args>(args)...);
  }
  mv::Expr i(std::int32_t v) { return mk<mv::IntLiter>(v, SemType::Int()); }
  mv::Expr c(char16_t v) { return mk<mv::CharLiter>(v, SemType::Char()); }
  mv::Expr b(bool v) { return mk<mv::BoolLiter>(v, SemType::Bool()); }
  const mv::Ident* var(const char* name, SemType ty, std::int32_t uid = 0) {
    return mk<mv::Ident>(name, uid, ty);
  }
  mv::Expr bin(mv::Expr x, mv::Expr y, mv::BinaryOperator op, SemType ty) {
    return mk<mv::BinaryOp>(x, y, op, ty);
  }
  mv::Expr un(mv::Expr x, mv::UnaryOperator op, SemType ty) { return mk<mv::UnaryOp>(x, op, ty); }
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
  std::string stmt(mv::Stmt s) { return text(asmGenerator::generateStmt(s, stack, cx)); }
  std::string top() { return toString(stack.head()); }

  Arena arena;
  Stack stack;
  LabelGenerator labels;
  LineStore store;
  asmGenerator::Context cx{store, labels};
};

TEST_F(Translate, LiteralsPushTheirValueAndBytesAreMasked) {
  EXPECT_EQ(eval(i(5)), "push 5");
  EXPECT_EQ(top(), "dword ptr [rsp]");
  EXPECT_EQ(eval(i(-2147483648)), "push -2147483648");
  EXPECT_EQ(eval(c(u'a')), "push 97 / and qword ptr [rsp], 255");
  EXPECT_EQ(top(), "byte ptr [rsp]");
  EXPECT_EQ(eval(b(true)), "push 1 / and qword ptr [rsp], 255");
  EXPECT_EQ(eval(b(false)), "xor rax, rax / push rax / and qword ptr [rsp], 255");
  EXPECT_EQ(eval(mk<mv::NullLiter>(SemType::Pair(SemType::Int(), SemType::Int()))), "push 0");
  EXPECT_EQ(top(), "qword ptr [rsp]");
}

TEST_F(Translate, VariablesArePushedWholeFromTheirSlot) {
  const auto* x = var("x", SemType::Int());
  const auto* flag = var("b", SemType::Bool());
  (void)stack.reserve(*x);
  (void)stack.reserve(*flag);
  EXPECT_EQ(eval(flag), "push [rsp] / and qword ptr [rsp], 255");
  EXPECT_EQ(eval(x), "push [rsp + 16]");
  EXPECT_EQ(top(), "dword ptr [rsp]");
}

TEST_F(Translate, StringLiteralsArePooledOnce) {
  EXPECT_EQ(eval(str(u"hi")), "lea  rax, [rip + .L.str0] / push rax");
  EXPECT_EQ(eval(str(u"")), "lea  rax, [rip + .L.str1] / push rax");
  EXPECT_EQ(eval(str(u"hi")), "lea  rax, [rip + .L.str0] / push rax");
}

TEST_F(Translate, ArrayAndPairLiteralsFillAFreshBlock) {
  const SemType ints = SemType::Array(SemType::Int());
  EXPECT_EQ(eval(mk<mv::ArrayLiter>(std::vector<mv::Expr>{}, ints)),
            "push 4 / pop rdi / call _malloc / push rax / mov dword ptr [rax], 0");
  EXPECT_EQ(eval(mk<mv::ArrayLiter>(std::vector<mv::Expr>{i(1), i(2), i(3)}, ints)),
            "push 16 / pop rdi / call _malloc / push rax / mov dword ptr [rax], 3 / "
            "push 1 / pop rcx / pop rax / mov [rax + 4], ecx / push rax / "
            "push 2 / pop rcx / pop rax / mov [rax + 8], ecx / push rax / "
            "push 3 / pop rcx / pop rax / mov [rax + 12], ecx / push rax");
  EXPECT_EQ(eval(mk<mv::ArrayLiter>(std::vector<mv::Expr>{c(u'a'), c(u'b')},
                                    SemType::Array(SemType::Char()))),
            "push 6 / pop rdi / call _malloc / push rax / mov dword ptr [rax], 2 / "
            "push 97 / and qword ptr [rsp], 255 / pop rcx / pop rax / mov [rax + 4], cl / "
            "push rax / "
            "push 98 / and qword ptr [rsp], 255 / pop rcx / pop rax / mov [rax + 5], cl / "
            "push rax");
  EXPECT_EQ(eval(mk<mv::ArrayLiter>(std::vector<mv::Expr>{i(7), b(true)},
                                    SemType::Pair(SemType::Int(), SemType::Bool()))),
            "push 20 / pop rdi / call _malloc / push rax / mov dword ptr [rax], 2 / "
            "push 7 / pop rcx / pop rax / mov [rax + 4], rcx / push rax / "
            "push 1 / and qword ptr [rsp], 255 / pop rcx / pop rax / mov [rax + 12], rcx / "
            "push rax");
  EXPECT_EQ(labels.labelVal(), -1);
}

TEST_F(Translate, ElementReadsTestTheIndexAndAddressWithItsLow32Bits) {
  const auto* a = var("a", SemType::Array(SemType::Char()));
  (void)stack.reserve(*a);
  EXPECT_EQ(eval(mk<mv::ArrayElem>(a, bin(i(2), i(-1), mv::BinaryOperator::Add, SemType::Int()),
                                   SemType::Char())),
            "push [rsp] / push -1 / push 2 / pop rax / add dword ptr [rsp], eax / "
            "jo .L.errOverflow / pop rcx / cmp ecx, 0 / jl .L.errOutOfBounds / pop rax / "
            "cmp rax, 0 / je .L.errNullPtr / cmp dword ptr [rax], ecx / "
            "jle .L.errOutOfBounds / mov ecx, ecx / mov al, [rax + rcx * 1 + 4] / push rax / "
            "and qword ptr [rsp], 255");
  EXPECT_EQ(top(), "byte ptr [rsp]");
}

// A pair element is loaded 8 bytes wide but must be addressed with its own type's width later:
// `1 + fst p` adds to a dword, `-7 / snd p` divides by one.
TEST_F(Translate, PairElementsAreRecordedWithTheirOwnTypesWidth) {
  const auto* p = var("p", SemType::Pair(SemType::Int(), SemType::Int()));
  (void)stack.reserve(*p);
  const std::string fst =
      "push [rsp] / push 0 / pop rcx / cmp ecx, 0 / jl .L.errOutOfBounds / pop rax / "
      "cmp rax, 0 / je .L.errNullPtr / cmp dword ptr [rax], ecx / jle .L.errOutOfBounds / "
      "mov ecx, ecx / mov rax, [rax + rcx * 8 + 4] / push rax";
  EXPECT_EQ(eval(bin(i(1), mk<mv::ArrayElem>(p, i(0), SemType::Int()), mv::BinaryOperator::Add,
                     SemType::Int())),
            fst + " / push 1 / pop rax / add dword ptr [rsp], eax / jo .L.errOverflow");
}

TEST_F(Translate, OrdAndChrKeepTheSlotButTakeTheResultsWidth) {
  EXPECT_EQ(eval(un(c(u'a'), mv::UnaryOperator::Ord, SemType::Int())),
            "push 97 / and qword ptr [rsp], 255");
  EXPECT_EQ(top(), "dword ptr [rsp]");
  (void)stack.drop(1);
  EXPECT_EQ(eval(bin(c(u'A'), un(i(65), mv::UnaryOperator::Chr, SemType::Char()),
                     mv::BinaryOperator::Eq, SemType::Bool())),
            "push 65 / mov eax, dword ptr [rsp] / and eax, -128 / cmp eax, 0 / "
            "jne .L.errBadChr / and qword ptr [rsp], 255 / push 65 / and qword ptr [rsp], 255 / "
            "pop rax / cmp al, byte ptr [rsp] / sete al / and rax, 255 / add rsp, 8 / push rax / "
            "and qword ptr [rsp], 255");
}

TEST_F(Translate, ArithmeticEvaluatesTheRightOperandFirst) {
  const auto* x = var("x", SemType::Int());
  const auto* y = var("y", SemType::Int(), 1);
  (void)stack.reserve(*x);
  (void)stack.reserve(*y);
  struct Case {
    mv::BinaryOperator op;
    std::string tail;
  } cases[] = {
      {mv::BinaryOperator::Sub,
       "sub eax, dword ptr [rsp] / jo .L.errOverflow / add rsp, 8 / push rax"},
      {mv::BinaryOperator::Mul,
       "imul eax, dword ptr [rsp] / jo .L.errOverflow / add rsp, 8 / push rax"},
      // The quotient of -2147483648 by -1 does not fit: it goes to the overflow handler.
      {mv::BinaryOperator::Div,
       "cmp dword ptr [rsp], 0 / je .L.errDivZero / mov edx, eax / xor edx, -2147483648 / "
       "mov ecx, dword ptr [rsp] / xor ecx, -1 / or edx, ecx / je .L.errOverflow / cdq  / "
       "idiv dword ptr [rsp] / add rsp, 8 / push rax"},
      {mv::BinaryOperator::Mod,
       "cmp dword ptr [rsp], 0 / je .L.errDivZero / mov edx, eax / xor edx, -2147483648 / "
       "mov ecx, dword ptr [rsp] / xor ecx, -1 / or edx, ecx / je .L.errOverflow / cdq  / "
       "idiv dword ptr [rsp] / add rsp, 8 / push rdx"},
      {mv::BinaryOperator::Less,
       "cmp eax, dword ptr [rsp] / setl al / and rax, 255 / add rsp, 8 / push rax / "
       "and qword ptr [rsp], 255"},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(std::string(mv::toString(test.op)));
    const SemType ty = test.op == mv::BinaryOperator::Less ? SemType::Bool() : SemType::Int();
    EXPECT_EQ(eval(bin(x, y, test.op, ty)),
              "push [rsp] / push [rsp + 16] / pop rax / " + test.tail);
    (void)stack.drop(1);
  }
}

TEST_F(Translate, UnaryOperators) {
  EXPECT_EQ(eval(un(b(true), mv::UnaryOperator::Not, SemType::Bool())),
            "push 1 / and qword ptr [rsp], 255 / xor byte ptr [rsp], 1 / and qword ptr [rsp], 255");
  EXPECT_EQ(eval(un(i(5), mv::UnaryOperator::Negate, SemType::Int())),
            "push 5 / xor eax, eax / sub eax, dword ptr [rsp] / jo .L.errOverflow / add rsp, 8 / "
            "push rax");
  const auto* a = var("a", SemType::Array(SemType::Int()));
  (void)stack.reserve(*a);
  // An array reached through an erased pair element may be null: len tests it.
  EXPECT_EQ(eval(un(a, mv::UnaryOperator::Len, SemType::Int())),
            "push [rsp] / pop rax / cmp rax, 0 / je .L.errNullPtr / mov eax, dword ptr [rax] / "
            "push rax");
}

TEST_F(Translate, AndEvaluatesBothOperands) {
  EXPECT_EQ(eval(bin(b(true), b(false), mv::BinaryOperator::And, SemType::Bool())),
            "xor rax, rax / push rax / and qword ptr [rsp], 255 / push 1 / "
            "and qword ptr [rsp], 255 / pop rax / and byte ptr [rsp], al / "
            "and qword ptr [rsp], 255");
  EXPECT_EQ(eval(bin(str(u"l"), str(u"r"), mv::BinaryOperator::Eq, SemType::Bool())),
            "lea  rax, [rip + .L.str0] / push rax / lea  rax, [rip + .L.str1] / push rax / "
            "pop rax / cmp rax, qword ptr [rsp] / sete al / and rax, 255 / add rsp, 8 / "
            "push rax / and qword ptr [rsp], 255");
}

TEST_F(Translate, ZeroRestMasksBytesAndWordsOnly) {
  EXPECT_EQ(text(asmGenerator::zeroRest(RAX, Size::B8, cx)), "and rax, 255");
  EXPECT_EQ(text(asmGenerator::zeroRest(RAX, Size::W16, cx)), "and rax, 65535");
  EXPECT_EQ(text(asmGenerator::zeroRest(RAX, Size::D32, cx)), "");
  EXPECT_EQ(text(asmGenerator::zeroRest(RAX, Size::Q64, cx)), "");
}

// A string-typed literal with a computed character is built as zero-terminated text.
TEST_F(Translate, StringLiteralWithAComputedCharacterIsBuiltAtRunTime) {
  const auto* ch = var("c", SemType::Char());
  (void)stack.reserve(*ch);
  EXPECT_EQ(eval(mk<mv::ArrayLiter>(std::vector<mv::Expr>{c(u'a'), ch}, SemType::String())),
            "push 3 / pop rdi / call _malloc / push rax / mov byte ptr [rax + 2], 0 / "
            "push 97 / and qword ptr [rsp], 255 / pop rcx / pop rax / mov [rax], cl / push rax / "
            "push [rsp + 8] / and qword ptr [rsp], 255 / pop rcx / pop rax / mov [rax + 1], cl / "
            "push rax");
}

TEST_F(Translate, ACharArrayAssignedToAStringIsCopiedIntoText) {
  const auto* chars = var("c", SemType::Array(SemType::Char()));
  const auto* s = var("s", SemType::String(), 1);
  (void)stack.reserve(*chars);
  EXPECT_EQ(stmt(assign(s, chars)),
            "# Assign(Ident(s,1),Ident(c,0)) / sub rsp, 8 / push [rsp + 8] / pop rdi / "
            "call _stringOfChars / push rax / pop rax / mov qword ptr [rsp], rax");
  // A char array stored as a char array stays the same block.
  const auto* other = var("d", SemType::Array(SemType::Char()), 2);
  EXPECT_EQ(stmt(assign(other, chars)),
            "# Assign(Ident(d,2),Ident(c,0)) / sub rsp, 8 / push [rsp + 16] / pop rax / "
            "mov qword ptr [rsp], rax");
}

// Writes, links and runs a whole program; its status and standard output.
std::string assembly(const mv::Program& program);
std::pair<int, std::string> run(const mv::Program& program) {
  const test::RunResult result = test::assembleAndRun(assembly(program));
  return {result.status, result.output};
}

std::string assembly(const mv::Program& program) {
  std::string out;
  for (const AsmLine& line : asmGenerator::generateAsm(program))
    out += toString(line) + "\n";
  return out;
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

class TranslateCalls : public Translate {
 protected:
  const mv::Ident* f = var("f", SemType::Int());
  std::string call(std::vector<mv::Expr> args) {
    const std::size_t before = stack.size();
    std::string out = text(
        asmGenerator::generateCall(*mk<mv::Call>(f, std::move(args), SemType::Int()), stack, cx));
    EXPECT_EQ(stack.size(), before);
    return out;
  }
};

TEST_F(TranslateCalls, UpToSixArgumentsArePoppedIntoRegisters) {
  EXPECT_EQ(call({}), "call velk_f");
  EXPECT_EQ(call({i(1), i(2), i(3)}),
            "push 1 / push 2 / push 3 / pop rdx / pop rsi / pop rdi / call velk_f");
  EXPECT_EQ(call({i(1), i(2), i(3), i(4), i(5), i(6)}),
            "push 1 / push 2 / push 3 / push 4 / push 5 / push 6 / pop r9 / pop r8 / pop rcx / "
            "pop rdx / pop rsi / pop rdi / call velk_f");
}

TEST_F(TranslateCalls, ACallExpressionPushesItsResultWithItsTypesWidth) {
  const auto* g = var("g", SemType::Bool(), 1);
  EXPECT_EQ(eval(mk<mv::Call>(g, std::vector<mv::Expr>{}, SemType::Bool())),
            "call velk_g / push rax / and qword ptr [rsp], 255");
  EXPECT_EQ(eval(mk<mv::Call>(f, std::vector<mv::Expr>{i(1)}, SemType::Int())),
            "push 1 / pop rdi / call velk_f / push rax");
  EXPECT_EQ(top(), "dword ptr [rsp]");
}

// Evaluating an argument changes rcx and rdx, so the registers are loaded only after the last one.
TEST_F(TranslateCalls, MoreThanSixArgumentsStayInTheirSlotsUntilTheCall) {
  EXPECT_EQ(call({i(1), i(2), i(3), i(4), i(5), i(6), i(7), i(8)}),
            "push 1 / push 2 / push 3 / push 4 / push 5 / push 6 / push 7 / push 8 / "
            "mov rdi, [rsp + 56] / mov rsi, [rsp + 48] / mov rdx, [rsp + 40] / "
            "mov rcx, [rsp + 32] / mov r8, [rsp + 24] / mov r9, [rsp + 16] / call velk_f / "
            "add rsp, 64");
}

TEST_F(Translate, AssignmentWhileLoopWorkedExample) {
  const auto* x = var("x", SemType::Int());
  const mv::Stmt init = assign(x, i(1));
  const mv::Stmt loop = mk<mv::While>(
      bin(x, i(3), mv::BinaryOperator::Less, SemType::Bool()),
      std::vector<mv::Stmt>{assign(x, bin(x, i(1), mv::BinaryOperator::Add, SemType::Int()))});
  EXPECT_EQ(stmt(init),
            "# Assign(Ident(x,0),IntLiter(1)) / sub rsp, 8 / push 1 / pop rax / "
            "mov qword ptr [rsp], rax");
  EXPECT_EQ(stmt(loop),
            "# While(BinaryOp(Ident(x,0),IntLiter(3),Less),List(Assign(Ident(x,0),"
            "BinaryOp(Ident(x,0),IntLiter(1),Add)))) / .L0: / push 3 / push [rsp + 8] / pop rax / "
            "cmp eax, dword ptr [rsp] / setl al / and rax, 255 / add rsp, 8 / push rax / "
            "and qword ptr [rsp], 255 / pop rax / cmp rax, 0 / je .L1 / "
            "# Assign(Ident(x,0),BinaryOp(Ident(x,0),IntLiter(1),Add)) / push 1 / "
            "push [rsp + 8] / pop rax / add dword ptr [rsp], eax / jo .L.errOverflow / pop rax / "
            "mov qword ptr [rsp], rax / add rsp, 0 / jmp .L0 / .L1:");
  EXPECT_EQ(stack.size(), 2u);
}

TEST_F(Translate, BranchesAndLoopsNumberTheirLabelsInOrder) {
  const auto* y = var("y", SemType::Int(), 1);
  const mv::Stmt inner = mk<mv::If>(b(true), std::vector<mv::Stmt>{}, std::vector<mv::Stmt>{});
  const mv::Stmt loop = mk<mv::While>(b(false), std::vector<mv::Stmt>{assign(y, i(2)), inner});
  EXPECT_EQ(stmt(loop),
            "# While(BoolLiter(false),List(Assign(Ident(y,1),IntLiter(2)), "
            "If(BoolLiter(true),List(),List()))) / .L0: / xor rax, rax / push rax / "
            "and qword ptr [rsp], 255 / pop rax / cmp rax, 0 / je .L1 / "
            "# Assign(Ident(y,1),IntLiter(2)) / sub rsp, 8 / push 2 / pop rax / "
            "mov qword ptr [rsp], rax / # If(BoolLiter(true),List(),List()) / push 1 / "
            "and qword ptr [rsp], 255 / pop rax / cmp rax, 0 / je .L2 / add rsp, 0 / jmp .L3 / "
            ".L2: / add rsp, 0 / .L3: / add rsp, 8 / jmp .L0 / .L1:");
  EXPECT_EQ(stack.size(), 1u);
  EXPECT_FALSE(stack.contains(*y));
}

TEST_F(Translate, ElementAssignmentTestsTheIndexBeforeEvaluatingTheArray) {
  const auto* a = var("a", SemType::Array(SemType::Int()));
  (void)stack.reserve(*a);
  EXPECT_EQ(stmt(assign(mk<mv::ArrayElem>(a, i(1), SemType::Int()), i(9))),
            "# Assign(ArrayElem(Ident(a,0),IntLiter(1)),IntLiter(9)) / push 9 / push 1 / "
            "pop rcx / cmp ecx, 0 / jl .L.errOutOfBounds / push rcx / push [rsp + 16] / pop rax / "
            "pop rcx / cmp rax, 0 / je .L.errNullPtr / cmp dword ptr [rax], ecx / "
            "jle .L.errOutOfBounds / mov ecx, ecx / pop rdx / mov [rax + rcx * 4 + 4], edx");
  EXPECT_EQ(stack.size(), 2u);
}

TEST_F(Translate, ReturnLeavesThroughTheEpilogueAndCallsIgnoreTheirResult) {
  EXPECT_EQ(stmt(mk<mv::Return>(i(3))),
            "# Return(IntLiter(3)) / push 3 / pop rax / mov rsp, rbp / pop rbp / ret ");
  EXPECT_EQ(
      stmt(mk<mv::Call>(&mv::Builtin::Exit, std::vector<mv::Expr>{i(300)}, SemType::Unknown())),
      "# Call(exit,List(IntLiter(300))) / push 300 / pop rdi / call _exit");
  EXPECT_EQ(stack.size(), 1u);
}

TEST_F(Translate, StatementCommentsSplitAtNewlines) {
  const auto* ch = var("c", SemType::Char());
  EXPECT_EQ(stmt(assign(ch, c(u'\n'))),
            "# Assign(Ident(c,0),CharLiter(\n# )) / sub rsp, 8 / push 10 / "
            "and qword ptr [rsp], 255 / pop rax / mov qword ptr [rsp], rax");
}

class TranslateFunctions : public Translate {
 protected:
  std::string func(const mv::Ident* name, std::vector<const mv::Ident*> params,
                   std::vector<mv::Stmt> body) {
    return text(asmGenerator::generateUserFunc(
        *mk<mv::FuncDecl>(name, std::move(params), std::move(body)), cx));
  }
};

TEST_F(TranslateFunctions, ParametersBeyondSixLieAboveTheReturnAddress) {
  std::vector<const mv::Ident*> params;
  const char* names[] = {"a1", "a2", "a3", "a4", "a5", "a6", "a7", "a8"};
  for (std::int32_t k = 0; k < 8; ++k)
    params.push_back(var(names[k], SemType::Int(), k + 1));
  const auto* flag = var("c", SemType::Char(), 9);
  params[1] = flag;
  const mv::Expr sum = bin(params[7], params[6], mv::BinaryOperator::Add, SemType::Int());
  EXPECT_EQ(func(var("f", SemType::Int()), params,
                 {mk<mv::Return>(bin(sum, params[0], mv::BinaryOperator::Add, SemType::Int()))}),
            "velk_f: / push rbp / mov rbp, rsp / push rdi / push rsi / push rdx / push rcx / "
            "push r8 / push r9 / # Return(BinaryOp(BinaryOp(Ident(a8,8),Ident(a7,7),Add),"
            "Ident(a1,1),Add)) / push [rsp + 40] / push [rsp + 80] / push [rsp + 80] / pop rax / "
            "add dword ptr [rsp], eax / jo .L.errOverflow / pop rax / add dword ptr [rsp], eax / "
            "jo .L.errOverflow / pop rax / mov rsp, rbp / pop rbp / ret ");
}

TEST_F(TranslateFunctions, OnlyABodyWhoseEndIsReachableGetsAZeroResult) {
  const auto* f = var("f", SemType::Int());
  const mv::Stmt ret = mk<mv::Return>(i(1));
  const mv::Stmt loop = mk<mv::While>(b(false), std::vector<mv::Stmt>{ret});
  const mv::Stmt exitCall =
      mk<mv::Call>(&mv::Builtin::Exit, std::vector<mv::Expr>{i(2)}, SemType::Unknown());
  const std::string epilogue = "mov rsp, rbp / pop rbp / ret ";
  struct Case {
    const char* name;
    std::vector<mv::Stmt> body;
    bool reachesEnd;
  } cases[] = {
      {"return", {ret}, false},
      {"exit", {exitCall}, false},
      {"while", {loop}, true},
      {"if with a loop branch",
       {mk<mv::If>(b(true), std::vector<mv::Stmt>{ret}, std::vector<mv::Stmt>{loop})},
       true},
      {"if returning on both sides",
       {mk<mv::If>(b(true), std::vector<mv::Stmt>{ret}, std::vector<mv::Stmt>{exitCall})},
       false},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    const std::string out = func(f, {}, test.body);
    const std::string tail = "xor rax, rax / " + epilogue;
    EXPECT_EQ(
        out.size() >= tail.size() && out.compare(out.size() - tail.size(), tail.size(), tail) == 0,
        test.reachesEnd)
        << out;
  }
  EXPECT_EQ(
      func(f, {}, {ret}),
      "velk_f: / push rbp / mov rbp, rsp / # Return(IntLiter(1)) / push 1 / pop rax / " + epilogue);
}

TEST_F(Translate, AVariableWithoutSlotIsAnInternalFailure) {
  EXPECT_THROW(eval(var("ghost", SemType::Int())), UnexpectedFailure);
}

}  // namespace
}  // namespace velk
