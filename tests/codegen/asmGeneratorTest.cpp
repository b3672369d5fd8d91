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
