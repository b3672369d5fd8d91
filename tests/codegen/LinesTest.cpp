#include "codegen/Lines.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "support/Failure.h"
#include "testing/lineTexts.h"

namespace velk::assemblyIR {
namespace {

using test::lineTexts;
using test::writtenText;

// Runs are values: joining them in any order, or appending to one, changes no other run, whether
// the pieces lie side by side in the store or not.
TEST(Lines, JoinsInAnyOrderKeepEveryRunAsItWas) {
  LineStore store;
  const Lines a(store, Push(RAX));
  const Lines b(store, Pop(RCX), Return());
  Lines ba = b + a;
  const Lines before = ba;
  ba.append(LabelDef{".L4"});
  Lines grown = a;
  grown += a;
  grown.append(CDQ());
  EXPECT_EQ(lineTexts(ba), (std::vector<std::string>{"\tpop rcx", "\tret ", "\tpush rax", ".L4:"}));
  EXPECT_EQ(lineTexts(before), (std::vector<std::string>{"\tpop rcx", "\tret ", "\tpush rax"}));
  EXPECT_EQ(lineTexts(grown), (std::vector<std::string>{"\tpush rax", "\tpush rax", "\tcdq "}));
  EXPECT_EQ(lineTexts(a), (std::vector<std::string>{"\tpush rax"}));
  EXPECT_EQ(ba.size(), 4u);
  EXPECT_TRUE((Lines() + Lines()).empty());
  // An empty run without a store takes the store of what is joined to it.
  Lines taken;
  taken += Lines(store);
  EXPECT_EQ(lineTexts(taken.append(Return())), (std::vector<std::string>{"\tret "}));
  EXPECT_THROW(Lines().append(Return()), UnexpectedFailure);
}

// Records never cross chunks: a run longer than several chunks reads back and writes whole.
TEST(Lines, RunsAcrossManyChunksReadAndWriteWhole) {
  LineStore store;
  Lines lines(store);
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
  const std::string text = writtenText(lines);
  const auto [got, wanted] =
      std::mismatch(text.begin(), text.end(), expected.begin(), expected.end());
  EXPECT_TRUE(got == text.end() && wanted == expected.end())
      << "first difference at byte " << (got - text.begin());
}

// A run of one store joined to a run of another keeps both stores' lines, free texts included.
TEST(Lines, RunsOfTwoStoresJoin) {
  LineStore one;
  LineStore other;
  const Lines outside(one, Comment{"first\nline"}, Directive::Asciz{"a\\n"});
  const Lines inside(other, Directive::Global{"main"}, Call(CLibFunc::PrintF));
  EXPECT_EQ(writtenText(outside + inside),
            "# first\n# line\n\t.asciz \"a\\n\"\n.globl main\n\tcall printf@plt\n");
  EXPECT_EQ(writtenText(inside + outside),
            ".globl main\n\tcall printf@plt\n# first\n# line\n\t.asciz \"a\\n\"\n");
}

// A run made with labels of its own lands where its relocation says: its local and constant
// labels move, wherever they stand, and no other label does.
TEST(Lines, ARunsRelocationMovesLocalAndConstantLabelsOnly) {
  LineStore store;
  const Lines lines(
      store, LabelDef{Label::local(0)}, Jump(LabelArg{Label::local(1)}, Cond::Equal),
      Load(RAX, MemLocation(Register(Size::Q64, RegName::IP), LabelArg{Label::constant(1)})),
      Call(LabelArg{"velk_f"}), LabelDef{"velk_f"}, Call(LabelArg{Label::constant(0)}));
  Listing listing;
  listing.add(lines, Relocation{7, {Label(".L.errNullPtr.str3"), Label::constant(9)}});
  const std::vector<std::string> expected{
      ".L7:",          "\tje .L8", "\tlea  rax, [rip + .L.str9]",
      "\tcall velk_f", "velk_f:",  "\tcall .L.errNullPtr.str3"};
  EXPECT_EQ(lineTexts(listing), expected);
  // The run itself keeps its own labels.
  EXPECT_EQ(lineTexts(lines)[0], ".L0:");

  Listing beyond;
  beyond.add(lines, Relocation{0, {}});
  EXPECT_THROW(writtenText(beyond), UnexpectedFailure);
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
  EXPECT_EQ(toString(CDQ()), "\tcdq ");
}

}  // namespace
}  // namespace velk::assemblyIR
