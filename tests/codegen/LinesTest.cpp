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

// A listing's text is the same however many threads make it, across parts of several stores and
// stretches of several chunks.
TEST(Lines, AListingIsWrittenTheSameOnAnyNumberOfThreads) {
  Listing listing;
  std::string expected;
  for (int part = 0; part < 5; ++part) {
    const LineStore::Session session;
    Lines lines;
    const int count = part % 2 == 0 ? 150000 : 3;
    for (int i = 0; i < count; ++i) {
      lines.append(Move(RAX, ImmediateVal{part * 1000000 + i}));
      expected += "	mov rax, " + std::to_string(part * 1000000 + i) + "\n";
    }
    listing.add(lines);
    listing.add(Lines());
  }
  EXPECT_EQ(listing.parts().size(), 5u);
  EXPECT_EQ(listing.size(), 3u * 150000 + 2 * 3);
  for (unsigned threads : {1u, 2u, 8u}) {
    SCOPED_TRACE(threads);
    std::string text;
    writeText(
        listing,
        [&](std::string_view piece) {
          text += piece;
          return true;
        },
        threads);
    EXPECT_TRUE(text == expected) << "lengths " << text.size() << " and " << expected.size();
  }

  // A sink that refuses or throws ends the writing at once, on every thread.
  int pieces = 0;
  writeText(
      listing,
      [&](std::string_view) {
        ++pieces;
        return pieces < 2;
      },
      8);
  EXPECT_EQ(pieces, 2);
  EXPECT_THROW(writeText(
                   listing, [](std::string_view) -> bool { throw UnexpectedFailure("full"); }, 8),
               UnexpectedFailure);
}

// Relocation moves a run's local and constant labels, wherever they stand, and no other.
TEST(Lines, RelocationRenumbersLocalAndConstantLabelsOnly) {
  const LineStore::Session session;
  const Lines lines{
      LabelDef{Label::local(0)},
      Jump(LabelArg{Label::local(1)}, Cond::Equal),
      Load(RAX, MemLocation(Register(Size::Q64, RegName::IP), LabelArg{Label::constant(1)})),
      Call(LabelArg{"velk_f"}),
      LabelDef{"velk_f"},
      Operation{"cmovz", {RAX, LabelArg{Label::constant(0)}}}};
  relocate(lines, Relocation{7, {Label(".L.errNullPtr.str3"), Label::constant(9)}});
  EXPECT_EQ(texts(lines), (std::vector<std::string>{".L7:", "\tje .L8",
                                                    "\tlea  rax, [rip + .L.str9]", "\tcall velk_f",
                                                    "velk_f:", "\tcmovz rax, .L.errNullPtr.str3"}));
  EXPECT_THROW(relocate(lines, Relocation{0, {}}), UnexpectedFailure);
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
