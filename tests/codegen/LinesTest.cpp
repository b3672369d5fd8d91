#include "codegen/Lines.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "support/Failure.h"

namespace velk::assemblyIR {
namespace {

std::vector<std::string> texts(const Lines& lines) {
  std::vector<std::string> out;
  for (const AsmLine& line : lines)
    out.push_back(toString(line));
  return out;
}

std::string written(const Lines& lines) {
  std::string out;
  writeText(lines, [&](std::string_view piece) {
    out += piece;
    return true;
  });
  return out;
}

// Runs are values: joining them in any order, or appending to one, changes no other run, whether
// the pieces lie side by side in the store or not.
TEST(Lines, JoinsInAnyOrderKeepEveryRunAsItWas) {
  const Lines a{Push(RAX)};
  const Lines b{Pop(RCX), Return()};
  Lines ba = b + a;
  const Lines before = ba;
  ba.append(LabelDef{".L4"});
  Lines grown = a;
  grown += a;
  grown.append(CDQ());
  EXPECT_EQ(texts(ba), (std::vector<std::string>{"\tpop rcx", "\tret ", "\tpush rax", ".L4:"}));
  EXPECT_EQ(texts(before), (std::vector<std::string>{"\tpop rcx", "\tret ", "\tpush rax"}));
  EXPECT_EQ(texts(grown), (std::vector<std::string>{"\tpush rax", "\tpush rax", "\tcdq "}));
  EXPECT_EQ(texts(a), (std::vector<std::string>{"\tpush rax"}));
  EXPECT_EQ(ba.size(), 4u);
  EXPECT_TRUE((Lines() + Lines()).empty());
}

// Records never cross chunks: a run longer than several chunks reads back and writes whole.
TEST(Lines, RunsAcrossManyChunksReadAndWriteWhole) {
  const LineStore::Session session;
  Lines lines;
  std::string expected;
  // 17 bytes a record: about two and a half chunks.
  const int count = 5 * static_cast<int>(LineStore::chunkBytes / 2 / 17);
  for (int i = 0; i < count; ++i) {
    lines.append(Move(MemLocation(RAX, i, {RCX, 4}, Size::D32), ImmediateVal{-i}));
    expected += "\tmov dword ptr [rax + rcx * 4" + (i != 0 ? " + " + std::to_string(i) : "") +
                "], " + std::to_string(-i) + "\n";
  }
  ASSERT_EQ(lines.size(), static_cast<std::size_t>(count));
  // Compared whole: a mismatch of megabytes is reported by its first difference only.
  const std::string text = written(lines);
  const auto [got, wanted] =
      std::mismatch(text.begin(), text.end(), expected.begin(), expected.end());
  EXPECT_TRUE(got == text.end() && wanted == expected.end())
      << "first difference at byte " << (got - text.begin());
  std::size_t seen = 0;
  for (const AsmLine& line : lines) {
    (void)line;
    ++seen;
  }
  EXPECT_EQ(seen, lines.size());
}

// A run of one store joined to a run of another keeps both stores' lines, free texts included.
TEST(Lines, RunsOfTwoStoresJoin) {
  const Lines outside{Comment{"first\nline"}, Directive::Asciz{"a\\n"}};
  Lines inside;
  {
    const LineStore::Session session;
    inside = Lines{Directive::Global{"main"}, Call(CLibFunc::PrintF)};
  }
  EXPECT_EQ(written(outside + inside),
            "# first\n# line\n\t.asciz \"a\\n\"\n.globl main\n\tcall printf@plt\n");
  EXPECT_EQ(written(inside + outside),
            ".globl main\n\tcall printf@plt\n# first\n# line\n\t.asciz \"a\\n\"\n");
}

TEST(Lines, WritingStopsOnceTheSinkRefuses) {
  const LineStore::Session session;
  Lines lines;
  for (int i = 0; i < 400000; ++i)
    lines.append(Push(ImmediateVal{i}));
  int pieces = 0;
  writeText(lines, [&](std::string_view) {
    ++pieces;
    return false;
  });
  EXPECT_EQ(pieces, 1);
}

// A label is its text: the forms a LabelGenerator numbers are recognised however they are made.
TEST(Lines, LabelsAreEqualExactlyWhenTheirTextsAre) {
  EXPECT_EQ(Label(".L7"), Label::local(7));
  EXPECT_EQ(Label(".L.str3"), Label::constant(3));
  EXPECT_EQ(Label("velk_f"), Label("velk_f"));
  EXPECT_FALSE(Label(".L07") == Label::local(7));
  EXPECT_FALSE(Label(".L.str3") == Label::local(3));
  for (const char* text : {".L07", ".L", ".L.str", ".L-1", ".L99999999999", "_malloc", ""})
    EXPECT_EQ(Label(text).text(), text);
  EXPECT_EQ(Label::local(12).text(), ".L12");
}

TEST(Lines, AnInstructionTakesAtMostThreeOperands) {
  EXPECT_EQ(toString(Multiply({EAX, ECX, ImmediateVal{3}})), "\timul eax, ecx, 3");
  EXPECT_THROW(Multiply({EAX, ECX, ImmediateVal{3}, RAX}), UnexpectedFailure);
  EXPECT_EQ(toString(Operation{"nop", {}}), "\tnop ");
}

}  // namespace
}  // namespace velk::assemblyIR
