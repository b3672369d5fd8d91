#include "codegen/LabelGenerator.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "codegen/RuntimeError.h"
#include "codegen/asmGenerator.h"

namespace velk {
namespace {

using namespace assemblyIR;

std::vector<std::string> texts(const Lines& lines) {
  std::vector<std::string> out;
  for (const AsmLine& line : lines)
    out.push_back(toString(line));
  return out;
}

// The label lines of the pool, in emission order.
std::vector<std::string> poolLabels(const LabelGenerator& labels) {
  LineStore store;
  std::vector<std::string> out;
  for (const AsmLine& line : labels.generateConstants(store))
    if (const auto* def = std::get_if<LabelDef>(&line.v)) out.push_back(def->name.text());
  return out;
}

void registerHandlerMessages(LabelGenerator& labels) {
  for (const RuntimeError& error : RuntimeError::all())
    error.getErrLabel(labels);
}

TEST(LabelGenerator, LocalLabelsCountFromZeroAndTargetsTakeNoNumber) {
  LabelGenerator labels;
  EXPECT_EQ(labels.labelVal(), -1);
  EXPECT_EQ(labels.getLabel(), ".L0");
  EXPECT_EQ(RuntimeError::OverflowError.label(), ".L.errOverflow");
  EXPECT_EQ(toString(AsmLine(LabelDef{RuntimeError::ZeroDivError.label()})), ".L.errDivZero:");
  EXPECT_EQ(RuntimeError::NullPtrError.target().name, ".L.errNullPtr");
  EXPECT_EQ(labels.getLabel(), ".L1");
}

TEST(LabelGenerator, StringConstantsShareOneCountAndKeepTheirFirstLabel) {
  LabelGenerator labels;
  EXPECT_EQ(labels.getLabelArg(u"hi").name, ".L.str0");
  EXPECT_EQ(labels.getLabelArg(u"hi").name, ".L.str0");
  EXPECT_EQ(labels.getLabelArg(u"").name, ".L.str1");
  EXPECT_EQ(labels.getLabelArg(u"oops", "errDivZero").name, ".L.errDivZero.str2");
  EXPECT_EQ(labels.getLabelArg(u"oops").name, ".L.errDivZero.str2");
  EXPECT_EQ(labels.getLabelArg(u"hi", "errBadChr").name, ".L.str0");
  EXPECT_EQ(labels.getLabelArg(u"next").name, ".L.str3");
  EXPECT_EQ(labels.labelVal(), -1);
}

TEST(LabelGenerator, PoolOfAnEmptyProgramFollowsTheHashTableOrder) {
  LabelGenerator labels;
  registerHandlerMessages(labels);
  EXPECT_EQ(poolLabels(labels),
            (std::vector<std::string>{".L.errOutOfMemory.str5", ".L.errOverflow.str3",
                                      ".L.errDivZero.str0", ".L.errOutOfBounds.str4",
                                      ".L.errNullPtr.str2", ".L.errBadChr.str1"}));
  LineStore store;
  auto lines = texts(labels.generateConstants(store));
  ASSERT_EQ(lines.size(), 12u);
  EXPECT_EQ(lines[0], ".L.errOutOfMemory.str5:");
  EXPECT_EQ(lines[1], "\t.asciz \"fatal error: out of memory\"");
}

TEST(LabelGenerator, OneLetterConstantLandsInBucketOne) {
  LabelGenerator labels;
  labels.getLabelArg(u"a");
  registerHandlerMessages(labels);
  EXPECT_EQ(poolLabels(labels),
            (std::vector<std::string>{".L.errOutOfMemory.str6", ".L.str0", ".L.errOverflow.str4",
                                      ".L.errDivZero.str1", ".L.errOutOfBounds.str5",
                                      ".L.errNullPtr.str3", ".L.errBadChr.str2"}));
}

TEST(LabelGenerator, BucketCountDoublesAtTwelveEntries) {
  // "q" (113) shares bucket 1 with nothing among 16 buckets and moves to bucket 17 among 32.
  LabelGenerator labels;
  const std::u16string eleven = u"qbcdefghijk";
  for (char16_t c : eleven)
    labels.getLabelArg(std::u16string(1, c));
  EXPECT_EQ(poolLabels(labels).front(), ".L.str0");
  labels.getLabelArg(u"l");
  auto order = poolLabels(labels);
  EXPECT_EQ(order.front(), ".L.str1");
  EXPECT_EQ(order.back(), ".L.str0");
}

TEST(LabelGenerator, EqualBucketsOrderBySignedHashThenRegistration) {
  LabelGenerator labels;
  // "\u00f0" hashes to 240 and "\u0010" to 16: both in bucket 0 behind the empty text (hash 0).
  labels.getLabelArg(u"\u00f0");
  labels.getLabelArg(u"\u0010");
  labels.getLabelArg(u"");
  EXPECT_EQ(poolLabels(labels), (std::vector<std::string>{".L.str2", ".L.str1", ".L.str0"}));
}

}  // namespace
}  // namespace velk

namespace velk {
namespace {

TEST(LabelGenerator, FunctionLabelsComeFromNamesAlone) {
  LabelGenerator labels;
  const microVelk::Ident f("f", 3, types::SemType::Int());
  const microVelk::Ident printf("printf", 0, types::SemType::Int());
  EXPECT_EQ(labels.getLabel(f), "velk_f");
  EXPECT_EQ(labels.getLabelArg(microVelk::CallTarget(&printf)).name, "velk_printf");
  EXPECT_EQ(labels.getLabelArg(microVelk::CallTarget(&microVelk::Builtin::Printf)).name, "_printf");
  EXPECT_EQ(toString(AsmLine(labels.getLabelDef(microVelk::Builtin::PrintCharArray))),
            "_printCharArray:");
  EXPECT_EQ(labels.labelVal(), -1);
}

}  // namespace
}  // namespace velk
