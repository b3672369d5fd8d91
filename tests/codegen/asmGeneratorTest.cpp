#include "codegen/asmGenerator.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace velk::asmGenerator {
namespace {

using namespace assemblyIR;

std::vector<std::string> texts(const Lines& lines) {
  std::vector<std::string> out;
  for (const AsmLine& line : lines)
    out.push_back(toString(line));
  return out;
}

TEST(AsmGenerator, EscapesOnlyTheSourceEscapes) {
  struct Case {
    std::u16string text;
    std::string expected;
  };
  const Case cases[] = {
      {u"", ""},
      {u"a\tb\"\\", "a\\tb\\\"\\\\"},
      {u"\b\f\n\r'", "\\b\\f\\n\\r\\'"},
      {std::u16string(u"\0x", 2), "\\0x"},
      {std::u16string(u"a\0", 2), "a\\0"},
      // A digit after a NUL would otherwise be read as part of its octal escape.
      {std::u16string(u"\0"
                      u"1",
                      2),
       "\\0001"},
      {std::u16string(u"\0"
                      u"9",
                      2),
       "\\0009"},
      {u"\u0001\u001b\u007f", "\x01\x1b\x7f"},
      {u"\u00e9", "\xc3\xa9"},
      {u"\\0", "\\\\0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    EXPECT_EQ(escaped(c.text), c.expected);
  }
  EXPECT_EQ(escapedCharsMapping().size(), 9u);
}

TEST(AsmGenerator, FramesAndAlignment) {
  Stack stack;
  stack.push(Size::D32, ImmediateVal{1});
  EXPECT_EQ(texts(funcPrologue(stack)), (std::vector<std::string>{"\tpush rbp", "\tmov rbp, rsp"}));
  EXPECT_EQ(stack.size(), 2u);
  EXPECT_EQ(toString(stack.head()), "qword ptr [rsp]");
  EXPECT_EQ(texts(funcEpilogue()),
            (std::vector<std::string>{"\tmov rsp, rbp", "\tpop rbp", "\tret "}));
  EXPECT_EQ(toString(stackAlign()), "\tand rsp, -16");
  EXPECT_EQ(stack.size(), 2u);
}

TEST(AsmGenerator, ConcatAllKeepsOrderAndSkipsEmptyRuns) {
  Lines a{LabelDef{"a"}};
  Lines b{LabelDef{"b"}, LabelDef{"c"}};
  EXPECT_EQ(texts(concatAll(a, {Lines(), b, Lines(), a})),
            (std::vector<std::string>{"a:", "b:", "c:", "a:"}));
  EXPECT_TRUE(concatAll(Lines(), {}).empty());
}

}  // namespace
}  // namespace velk::asmGenerator

namespace velk::asmGenerator {
namespace {

TEST(AsmGenerator, BuiltInFunctionsInTheirFixedOrder) {
  Stack stack;
  LabelGenerator labels;
  EXPECT_EQ(texts(generateBuiltInFuncs(stack, labels)),
            (std::vector<std::string>{"_exit:",
                                      "\tpush rbp",
                                      "\tmov rbp, rsp",
                                      "\tand rsp, -16",
                                      "\tcall exit@plt",
                                      "\tmov rsp, rbp",
                                      "\tpop rbp",
                                      "\tret ",
                                      "_printf:",
                                      "\tpush rbp",
                                      "\tmov rbp, rsp",
                                      "\tand rsp, -16",
                                      "\tcall printf@plt",
                                      "\txor rdi, rdi",
                                      "\tcall fflush@plt",
                                      "\tmov rsp, rbp",
                                      "\tpop rbp",
                                      "\tret ",
                                      "_printCharArray:",
                                      "\tpush rbp",
                                      "\tmov rbp, rsp",
                                      "\tand rsp, -16",
                                      "\tcmp rsi, 0",
                                      "\tje .L.errNullPtr",
                                      "\tlea  rdx, [rsi + 4]",
                                      "\tmov esi, dword ptr [rsi]",
                                      "\tcall printf@plt",
                                      "\txor rdi, rdi",
                                      "\tcall fflush@plt",
                                      "\tmov rsp, rbp",
                                      "\tpop rbp",
                                      "\tret ",
                                      "_malloc:",
                                      "\tpush rbp",
                                      "\tmov rbp, rsp",
                                      "\tand rsp, -16",
                                      "\tcall malloc@plt",
                                      "\tcmp rax, 0",
                                      "\tje .L.errOutOfMemory",
                                      "\tmov rsp, rbp",
                                      "\tpop rbp",
                                      "\tret ",
                                      "_free:",
                                      "\tpush rbp",
                                      "\tmov rbp, rsp",
                                      "\tand rsp, -16",
                                      "\tcmp rdi, 0",
                                      "\tje .L.errNullPtr",
                                      "\tcall free@plt",
                                      "\tmov rsp, rbp",
                                      "\tpop rbp",
                                      "\tret ",
                                      "_read:",
                                      "\tpush rbp",
                                      "\tmov rbp, rsp",
                                      "\tand rsp, -16",
                                      "\tsub rsp, 8",
                                      "\tpush rsi",
                                      "\tlea  rsi, qword ptr [rsp]",
                                      "\tcall scanf@plt",
                                      "\tpop rax",
                                      "\tmov rsp, rbp",
                                      "\tpop rbp",
                                      "\tret "}));
  // They take no local label and no string constant; each prologue records its saved rbp.
  EXPECT_EQ(labels.labelVal(), -1);
  EXPECT_TRUE(labels.generateConstants().empty());
  EXPECT_EQ(stack.size(), 6u);
}

}  // namespace
}  // namespace velk::asmGenerator
