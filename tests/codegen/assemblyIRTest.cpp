/*
 * Builds operands, instructions, directives and comments by hand and compares the text each turns
 * into with the assembly expected, down to its spaces. Tables of actual and expected texts go
 * through expectAll; where a combination has no machine form, the tests expect an
 * UnexpectedFailure at construction instead. Nothing is assembled here, so a change of spacing
 * fails even where an assembler would not care.
 */
#include "codegen/assemblyIR.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "semantics/microVelk.h"
#include "support/Failure.h"

namespace velk::assemblyIR {
namespace {

// Both texts are plain strings, so the actual one is made while the table is being built: an
// exception from a constructor ends the test before a row is compared.
struct Case {
  std::string text;
  std::string expected;
};

// EXPECT_EQ lets the loop go on after a mismatch, and the trace names the row by its expected
// text, as the reported line is the same for all rows.
void expectAll(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    EXPECT_EQ(c.text, c.expected);
  }
}

TEST(AssemblyIR, RegisterNamesOfEveryWidth) {
  const RegName all[] = {RegName::AX,  RegName::BX,  RegName::CX,  RegName::DX,
                         RegName::SI,  RegName::DI,  RegName::SP,  RegName::BP,
                         RegName::R8,  RegName::R9,  RegName::R10, RegName::R11,
                         RegName::R12, RegName::R13, RegName::R14, RegName::R15};
  const char* expected[][4] = {{"rax", "eax", "ax", "al"},      {"rbx", "ebx", "bx", "bl"},
                               {"rcx", "ecx", "cx", "cl"},      {"rdx", "edx", "dx", "dl"},
                               {"rsi", "esi", "si", "sil"},     {"rdi", "edi", "di", "dil"},
                               {"rsp", "esp", "sp", "spl"},     {"rbp", "ebp", "bp", "bpl"},
                               {"r8", "r8d", "r8w", "r8b"},     {"r9", "r9d", "r9w", "r9b"},
                               {"r10", "r10d", "r10w", "r10b"}, {"r11", "r11d", "r11w", "r11b"},
                               {"r12", "r12d", "r12w", "r12b"}, {"r13", "r13d", "r13w", "r13b"},
                               {"r14", "r14d", "r14w", "r14b"}, {"r15", "r15d", "r15w", "r15b"}};
  // The order must match the columns of expected, widest first, just as the order of all must
  // match its rows.
  const Size sizes[] = {Size::Q64, Size::D32, Size::W16, Size::B8};
  for (std::size_t f = 0; f < std::size(all); ++f)
    for (std::size_t s = 0; s < 4; ++s)
      EXPECT_EQ(toString(Register(sizes[s], all[f])), expected[f][s]);
  EXPECT_EQ(toString(Register(Size::Q64, RegName::IP)), "rip");
  EXPECT_EQ(toString(Register(Size::D32, RegName::IP)), "eip");
  EXPECT_EQ(toString(Register(Size::W16, RegName::IP)), "ip");
  // Written out instead of EXPECT_THROW because the message is checked too. Without ADD_FAILURE, a
  // constructor that returned normally would let the test pass.
  try {
    Register(Size::B8, RegName::IP);
    ADD_FAILURE() << "the byte register of IP was built";
  } catch (const UnexpectedFailure& failure) {
    EXPECT_STREQ(failure.what(), "Cannot have 8 bit register for IP");
  }
}

// An index scaled by 0 stands for no index, which lets a size be given without one: {RAX, 0}
// leaves no trace in the text. A displacement of 0 is left out as well, while a negative one keeps
// the plus sign, as in [rsp + -8].
TEST(AssemblyIR, MemoryOperandsPutPrefixIndexAndDisplacementInOrder) {
  const Register rsp(Size::Q64, RegName::SP);
  expectAll({
      {toString(MemLocation(rsp)), "[rsp]"},
      {toString(MemLocation(rsp, 16)), "[rsp + 16]"},
      {toString(MemLocation(rsp, -8)), "[rsp + -8]"},
      {toString(MemLocation(rsp, 0)), "[rsp]"},
      {toString(MemLocation(rsp, 0, {RAX, 0}, Size::Q64)), "qword ptr [rsp]"},
      {toString(MemLocation(RAX, 0, {RAX, 0}, Size::D32)), "dword ptr [rax]"},
      {toString(MemLocation(RAX, 0, {RAX, 0}, Size::W16)), "word ptr [rax]"},
      {toString(MemLocation(RAX, 0, {RCX, 1}, Size::B8)), "byte ptr [rax + rcx * 1]"},
      {toString(MemLocation(RAX, 0, {RCX, 0})), "[rax]"},
      {toString(MemLocation(RAX, 4, {RCX, 4})), "[rax + rcx * 4 + 4]"},
      {toString(MemLocation(RIP, LabelArg{".L.str0"})), "[rip + .L.str0]"},
      {toString(MemLocation(rsp, 8, {RAX, 0}, Size::B8).withSize(std::nullopt)), "[rsp + 8]"},
  });
}

// The immediates include the smallest 32-bit value, whose sign and digits must come out whole.
// Library routines carry @plt, so a call to one goes through the procedure linkage table.
TEST(AssemblyIR, ImmediatesLabelsAndLibraryRoutines) {
  expectAll({
      {toString(ImmediateVal{-2147483648}), "-2147483648"},
      {toString(ImmediateVal{255}), "255"},
      {toString(ImmediateVal{-1}), "-1"},
      {toString(ImmediateVal{0}), "0"},
      {toString(LabelArg{".L.errNullPtr"}), ".L.errNullPtr"},
      {toString(CLibFunc::Scanf), "scanf@plt"},
      {toString(CLibFunc::Fflush), "fflush@plt"},
      {toString(CLibFunc::Exit), "exit@plt"},
      {toString(CLibFunc::PrintF), "printf@plt"},
      {toString(CLibFunc::Malloc), "malloc@plt"},
      {toString(CLibFunc::Free), "free@plt"},
  });
  EXPECT_EQ(toInt(Size::Q64), 8);
  EXPECT_EQ(toInt(Size::D32), 4);
  EXPECT_EQ(toInt(Size::W16), 2);
  EXPECT_EQ(toInt(Size::B8), 1);
}

// The operands follow the name and a space, so an instruction without operands keeps that space,
// as in "ret ", and lea is written with two. Multiply takes its operands as a list and prints what
// it gets, even none.
TEST(AssemblyIR, InstructionTexts) {
  const Register rsp(Size::Q64, RegName::SP);
  const MemLocation top(rsp, 0, {RAX, 0}, Size::D32);
  expectAll({
      {toString(Add(rsp, ImmediateVal{8})), "\tadd rsp, 8"},
      {toString(Subtract(rsp, ImmediateVal{8})), "\tsub rsp, 8"},
      {toString(Multiply({EAX, top})), "\timul eax, dword ptr [rsp]"},
      {toString(Multiply({EAX})), "\timul eax"},
      {toString(Multiply({})), "\timul "},
      {toString(Divide(top)), "\tidiv dword ptr [rsp]"},
      {toString(And(rsp, ImmediateVal{-16})), "\tand rsp, -16"},
      {toString(Or(MemLocation(rsp, 0, {RAX, 0}, Size::B8), Register(Size::B8, RegName::AX))),
       "\tor byte ptr [rsp], al"},
      {toString(Xor(RAX, RAX)), "\txor rax, rax"},
      {toString(Compare(RAX, ImmediateVal{0})), "\tcmp rax, 0"},
      {toString(CDQ()), "\tcdq "},
      {toString(Push(RBP)), "\tpush rbp"},
      {toString(Pop(RBP)), "\tpop rbp"},
      {toString(Move(rsp, RBP)), "\tmov rsp, rbp"},
      {toString(Load(RDI, MemLocation(RIP, LabelArg{".L.str0"}))), "\tlea  rdi, [rip + .L.str0]"},
      {toString(Call(CLibFunc::PrintF)), "\tcall printf@plt"},
      {toString(Call(LabelArg{"_malloc"})), "\tcall _malloc"},
      {toString(Return()), "\tret "},
      {toString(Jump(LabelArg{".L3"}, Cond::Always)), "\tjmp .L3"},
      {toString(Jump(LabelArg{".L.errNullPtr"}, Cond::Equal)), "\tje .L.errNullPtr"},
      {toString(Jump(LabelArg{".L1"}, Cond::NotEqual)), "\tjne .L1"},
      {toString(Jump(LabelArg{".L.errOverflow"}, Cond::Overflow)), "\tjo .L.errOverflow"},
      {toString(Jump(LabelArg{".L.errOutOfBounds"}, Cond::Less)), "\tjl .L.errOutOfBounds"},
      {toString(Jump(LabelArg{".L.errOutOfBounds"}, Cond::LessEqual)), "\tjle .L.errOutOfBounds"},
      {toString(Set(Register(Size::B8, RegName::AX), Cond::LessEqual)), "\tsetle al"},
      {toString(Set(Register(Size::B8, RegName::AX), Cond::Greater)), "\tsetg al"},
      {toString(Set(Register(Size::B8, RegName::AX), Cond::GreaterEqual)), "\tsetge al"},
  });
}

// Asciz takes text that is escaped already: the C++ literal "a\\n" holds a, a backslash and n, and
// these are written unchanged between the quotes.
TEST(AssemblyIR, DirectivesAndLabelDefinitions) {
  expectAll({
      {toString(AsmLine(Directive::IntelSyntax{})), ".intel_syntax noprefix"},
      {toString(AsmLine(Directive::Global{"main"})), ".globl main"},
      {toString(AsmLine(Directive::Text{})), ".text"},
      {toString(AsmLine(Directive::RoData{})), ".section .rodata"},
      {toString(AsmLine(Directive::Asciz{""})), "\t.asciz \"\""},
      {toString(AsmLine(Directive::Asciz{"a\\n"})), "\t.asciz \"a\\n\""},
      {toString(AsmLine(LabelDef{"main"})), "main:"},
      {toString(AsmLine(LabelDef{".L0"})), ".L0:"},
  });
}

// Only a line feed splits; a carriage return stays in its piece. Empty pieces are dropped from the
// end alone, so "x\n\ny" keeps its middle one, and "\n\n", made of nothing but empty pieces, gives
// no text at all. The empty comment is the exception and prints "# ".
TEST(AssemblyIR, CommentsSplitAtNewlinesAndDropTrailingEmptyPieces) {
  expectAll({
      {toString(Comment{"Assign(Ident(x,0),IntLiter(1))"}), "# Assign(Ident(x,0),IntLiter(1))"},
      {toString(Comment{""}), "# "},
      {toString(Comment{"x\ny"}), "# x\n# y"},
      {toString(Comment{"x\n"}), "# x"},
      {toString(Comment{"x\n\n\n"}), "# x"},
      {toString(Comment{"x\n\ny"}), "# x\n# \n# y"},
      {toString(Comment{"\nx"}), "# \n# x"},
      {toString(Comment{"\n\n"}), ""},
      {toString(Comment{"a\rb"}), "# a\rb"},
      {toString(Comment{"a\r\nb"}), "# a\r\n# b"},
  });
}

// A statement's comment is its text form, made when the line is printed.
TEST(AssemblyIR, StatementCommentsPrintTheStatementsTextForm) {
  // The node lives in the arena, so the arena must outlast the comment that refers to it.
  Arena arena;
  const microVelk::Node* stmt = microVelk::make<microVelk::Return>(
      arena, microVelk::make<microVelk::CharLiter>(arena, u'\n', types::SemType::Char()));
  // The character literal holds a real line feed, so the text breaks in the middle; the second
  // half needs its own # or the assembler would read it as code.
  EXPECT_EQ(toString(AsmLine(Comment::of(stmt))), "# Return(CharLiter(\n# ))");
  EXPECT_EQ(Comment::of(stmt), Comment{"Return(CharLiter(\n))"});
}

// Every condition has its jump; every one but the unconditional has its set form, and asking for
// an unconditional set is an internal failure.
TEST(AssemblyIR, EachConditionHasItsJumpAndSetForms) {
  // A null set marks the condition without a set form; the loop then expects the construction to
  // fail.
  struct Forms {
    Cond cond;
    const char* jump;
    const char* set;
  };
  const Forms cases[] = {
      {Cond::Equal, "\tje .L0", "\tsete al"},    {Cond::NotEqual, "\tjne .L0", "\tsetne al"},
      {Cond::Greater, "\tjg .L0", "\tsetg al"},  {Cond::GreaterEqual, "\tjge .L0", "\tsetge al"},
      {Cond::Less, "\tjl .L0", "\tsetl al"},     {Cond::LessEqual, "\tjle .L0", "\tsetle al"},
      {Cond::Overflow, "\tjo .L0", "\tseto al"}, {Cond::Always, "\tjmp .L0", nullptr},
  };
  const Register al(Size::B8, RegName::AX);
  for (const Forms& c : cases) {
    SCOPED_TRACE(c.jump);
    EXPECT_EQ(toString(Jump(LabelArg{Label::local(0)}, c.cond)), c.jump);
    if (c.set != nullptr) {
      EXPECT_EQ(toString(Set(al, c.cond)), c.set);
    } else {
      EXPECT_THROW(Set(al, c.cond), UnexpectedFailure);
    }
  }
}

}  // namespace
}  // namespace velk::assemblyIR
