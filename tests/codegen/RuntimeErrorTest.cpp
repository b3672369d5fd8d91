/*
 * Pins the assembly of the runtime error handlers, the numbering of their messages and the texts
 * behind them. Generating a handler registers its message with the label generator, so the numbers
 * depend on the order of generation and on the constants registered before. The tests therefore
 * run the handlers through one generator and then look at single lines or ask for further
 * constants.
 */
#include "codegen/RuntimeError.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace velk {
namespace {

using namespace assemblyIR;

std::vector<std::string> texts(const Lines& lines) {
  std::vector<std::string> out;
  for (const AsmLine& line : lines)
    out.push_back(toString(line));
  return out;
}

// Follows the order of all(), which fixes the message numbers. The strings are copies, so they
// stay valid once the local store is gone.
std::vector<std::string> allHandlers(LabelGenerator& labels) {
  LineStore store;
  std::vector<std::string> out;
  for (const RuntimeError& error : RuntimeError::all())
    for (std::string& line : texts(error.generate(store, labels)))
      out.push_back(std::move(line));
  return out;
}

// Clearing the low four bits of rsp (0x38 becomes 0x30) gives the 16-byte alignment the System V
// convention wants at a call, whatever the depth at the error. Two handlers first put the value
// for %d into rsi, the second argument: errOutOfBounds copies it from rcx, and errBadChr pops it,
// which has to come before the alignment because that may move rsp away from the value.
TEST(RuntimeError, HandlersOfAProgramWithoutConstants) {
  LabelGenerator labels;
  // Division by zero loads -1 and the other handlers 255; an exit status keeps the low eight bits,
  // so both are seen as 255.
  EXPECT_EQ(allHandlers(labels),
            (std::vector<std::string>{".L.errDivZero:",
                                      "\tand rsp, -16",
                                      "\tlea  rdi, [rip + .L.errDivZero.str0]",
                                      "\tcall printf@plt",
                                      "\tmov rdi, -1",
                                      "\tcall exit@plt",
                                      ".L.errBadChr:",
                                      "\tpop rsi",
                                      "\tand rsp, -16",
                                      "\tlea  rdi, [rip + .L.errBadChr.str1]",
                                      "\tcall printf@plt",
                                      "\tmov rdi, 255",
                                      "\tcall exit@plt",
                                      ".L.errNullPtr:",
                                      "\tand rsp, -16",
                                      "\tlea  rdi, [rip + .L.errNullPtr.str2]",
                                      "\tcall printf@plt",
                                      "\tmov rdi, 255",
                                      "\tcall exit@plt",
                                      ".L.errOverflow:",
                                      "\tand rsp, -16",
                                      "\tlea  rdi, [rip + .L.errOverflow.str3]",
                                      "\tcall printf@plt",
                                      "\tmov rdi, 255",
                                      "\tcall exit@plt",
                                      ".L.errOutOfBounds:",
                                      "\tmov rsi, rcx",
                                      "\tand rsp, -16",
                                      "\tlea  rdi, [rip + .L.errOutOfBounds.str4]",
                                      "\tcall printf@plt",
                                      "\tmov rdi, 255",
                                      "\tcall exit@plt",
                                      ".L.errOutOfMemory:",
                                      "\tand rsp, -16",
                                      "\tlea  rdi, [rip + .L.errOutOfMemory.str5]",
                                      "\tcall printf@plt",
                                      "\tmov rdi, 255",
                                      "\tcall exit@plt"}));
  EXPECT_EQ(labels.labelVal(), -1);
}

TEST(RuntimeError, MessagesAreNumberedAfterEarlierConstants) {
  LabelGenerator labels;
  labels.getLabelArg(u"one");
  labels.getLabelArg(u"two");
  auto lines = allHandlers(labels);
  // Index 2 is the first handler's lea, after its label and the alignment. The two earlier
  // constants move its message from 0 to 2.
  EXPECT_EQ(lines[2], "\tlea  rdi, [rip + .L.errDivZero.str2]");
  EXPECT_EQ(lines.back(), "\tcall exit@plt");
  // The last handler has six lines, so the fourth from the end is its lea. Six messages starting
  // at 2 reach 7, which leaves 8 for the next new text.
  EXPECT_EQ(lines[lines.size() - 4], "\tlea  rdi, [rip + .L.errOutOfMemory.str7]");
  EXPECT_EQ(labels.getLabelArg(u"three").name, ".L.str8");
}

TEST(RuntimeError, AnEarlierEqualConstantKeepsItsLabel) {
  LabelGenerator labels;
  labels.getLabelArg(RuntimeError::OutOfMemoryError.errStr());
  auto lines = allHandlers(labels);
  // Out of memory already holds 0, so the other five messages take 1 to 5, and the last handler
  // loads .L.str0, a label without the error's name.
  EXPECT_EQ(lines[2], "\tlea  rdi, [rip + .L.errDivZero.str1]");
  EXPECT_EQ(lines[lines.size() - 4], "\tlea  rdi, [rip + .L.str0]");
  // A later constant with a message's text gets the message's label.
  EXPECT_EQ(labels.getLabelArg(RuntimeError::NullPtrError.errStr()).name, ".L.errNullPtr.str3");
}

TEST(RuntimeError, NamesAndMessages) {
  struct Case {
    RuntimeError error;
    const char* caseName;
    const char* name;
    std::u16string_view message;
  };
  const Case cases[] = {
      {RuntimeError::ZeroDivError, "ZeroDivError", "errDivZero",
       u"fatal error: division or modulo by zero"},
      {RuntimeError::BadChrError, "BadChrError", "errBadChr",
       u"fatal error: int %d is not an ASCII character 0-127"},
      {RuntimeError::NullPtrError, "NullPtrError", "errNullPtr",
       u"fatal error: null pair dereferenced or freed"},
      {RuntimeError::OverflowError, "OverflowError", "errOverflow",
       u"fatal error: integer overflow or underflow occurred"},
      {RuntimeError::OutOfBoundsError, "OutOfBoundsError", "errOutOfBounds",
       u"fatal error: array index %d out of bounds"},
      {RuntimeError::OutOfMemoryError, "OutOfMemoryError", "errOutOfMemory",
       u"fatal error: out of memory"},
  };
  const auto& all = RuntimeError::all();
  // Has to stop the test on a mismatch, since the loop uses one index for both tables; the cases
  // must also keep the order of all().
  ASSERT_EQ(all.size(), std::size(cases));
  for (std::size_t i = 0; i < all.size(); ++i) {
    SCOPED_TRACE(cases[i].caseName);
    EXPECT_EQ(all[i], cases[i].error);
    EXPECT_EQ(all[i].toString(), cases[i].caseName);
    EXPECT_EQ(all[i].name(), cases[i].name);
    EXPECT_EQ(all[i].errStr(), cases[i].message);
  }
  EXPECT_EQ(RuntimeError::errorExitCode, 255);
}

}  // namespace
}  // namespace velk
