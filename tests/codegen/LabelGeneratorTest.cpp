/*
 * Pins the exact label texts a LabelGenerator hands out, asking a fresh generator for labels in a
 * fixed order, since each number depends on the requests before it. String constants and function
 * names leave the count of local labels alone, which labelVal shows by still reading -1.
 */
#include "codegen/LabelGenerator.h"

#include <gtest/gtest.h>

#include <string>

#include "codegen/RuntimeError.h"

namespace velk {
namespace {

using namespace assemblyIR;

TEST(LabelGenerator, LocalLabelsCountFromZeroAndTargetsTakeNoNumber) {
  LabelGenerator labels;
  EXPECT_EQ(labels.labelVal(), -1);
  EXPECT_EQ(labels.getLabel(), ".L0");
  EXPECT_EQ(RuntimeError::OverflowError.label(), ".L.errOverflow");
  EXPECT_EQ(toString(AsmLine(LabelDef{RuntimeError::ZeroDivError.label()})), ".L.errDivZero:");
  EXPECT_EQ(RuntimeError::NullPtrError.target().name, ".L.errNullPtr");
  EXPECT_EQ(labels.getLabel(), ".L1");
}

// The text is the key and the prefix counts only at its first use: u"oops" becomes
// .L.errDivZero.str2 and keeps that name when asked for without a prefix.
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

// The Ident's number 3 does not show in velk_f, and the velk_ prefix keeps a program's own printf
// apart from the built-in _printf.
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
