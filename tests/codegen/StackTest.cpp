/*
 * Checks the generator's model of the run-time stack against the instructions it hands out. Each
 * push, reserve, pop or drop both returns an instruction and changes the model, and head and
 * accessVar then work out rsp offsets from the slots recorded. The steps of a test build on each
 * other, so moving one changes the offsets expected after it.
 */
#include "codegen/Stack.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/Failure.h"
#include "testing/lineTexts.h"

namespace velk {
namespace {

using namespace assemblyIR;

std::string text(const Operation& op) {
  return toString(op);
}
std::string text(const MemLocation& mem) {
  return toString(mem);
}

// A slot takes 8 bytes whatever the size given; the size sets the width of the operand that reads
// it, so the D32 push is read back as a dword.
TEST(Stack, PushRecordsTheSlotAndHeadAddressesIt) {
  Stack stack;
  EXPECT_EQ(text(stack.push(Size::Q64, RBP)), "\tpush rbp");
  EXPECT_EQ(stack.size(), 1u);
  EXPECT_EQ(stack.sizeBytes(), 8);
  EXPECT_EQ(text(stack.head()), "qword ptr [rsp]");
  EXPECT_EQ(text(stack.push(Size::D32, ImmediateVal{5})), "\tpush 5");
  EXPECT_EQ(text(stack.head()), "dword ptr [rsp]");
}

TEST(Stack, VariablesAreAddressedByTheirDistanceFromTheTop) {
  Stack stack;
  const Stack::Var x{"x", 0};
  stack.push(Size::Q64, RBP);
  EXPECT_EQ(text(stack.reserve(x, Size::D32)), "\tsub rsp, 8");
  EXPECT_TRUE(stack.contains(x));
  EXPECT_EQ(text(stack.accessVar(x)), "dword ptr [rsp]");  // the newest slot: no "+ 0"
  stack.push(Size::B8, ImmediateVal{1});
  EXPECT_EQ(text(stack.accessVar(x)), "dword ptr [rsp + 8]");
  EXPECT_EQ(text(stack.pop(RAX)), "\tpop rax");
  EXPECT_EQ(text(stack.accessVar(x)), "dword ptr [rsp]");
}

// Offsets count whole slots: with a Q64 and a D32 slot above it, flag lies at 2 * 8 = 16. The last
// size in the list ends up on top, so head reads a dword.
TEST(Stack, ReservationsAlwaysMoveWholeSlots) {
  Stack stack;
  const Stack::Var flag{"b", 0};
  EXPECT_EQ(text(stack.reserve(flag, Size::B8)), "\tsub rsp, 8");
  EXPECT_EQ(text(stack.accessVar(flag)), "byte ptr [rsp]");
  EXPECT_EQ(text(stack.reserve({})), "\tsub rsp, 0");
  EXPECT_EQ(stack.size(), 1u);
  EXPECT_EQ(text(stack.reserve({Size::Q64, Size::D32})), "\tsub rsp, 16");
  EXPECT_EQ(stack.size(), 3u);
  EXPECT_EQ(text(stack.head()), "dword ptr [rsp]");
  EXPECT_EQ(text(stack.accessVar(flag)), "byte ptr [rsp + 16]");
  EXPECT_EQ(text(stack.drop(0)), "\tadd rsp, 0");
  EXPECT_EQ(text(stack.drop(2)), "\tadd rsp, 16");
  EXPECT_EQ(stack.size(), 1u);
}

// A variable is found by name and number together, so the inner x does not hide the outer one, and
// dropping its slot forgets it alone.
TEST(Stack, NamesakesWithDifferentNumbersHaveSeparateSlots) {
  Stack stack;
  const Stack::Var outer{"x", 0}, inner{"x", 1};
  stack.push(outer, Size::D32, ImmediateVal{1});
  EXPECT_FALSE(stack.contains(inner));
  stack.push(inner, Size::B8, ImmediateVal{2});
  EXPECT_EQ(text(stack.accessVar(inner)), "byte ptr [rsp]");
  EXPECT_EQ(text(stack.accessVar(outer)), "dword ptr [rsp + 8]");
  stack.drop(1);
  EXPECT_FALSE(stack.contains(inner));
  EXPECT_TRUE(stack.contains(outer));
}

TEST(Stack, WithScopeReleasesWhatTheStepAdded) {
  LineStore store;
  Stack stack;
  stack.push(Size::Q64, RBP);
  auto lines = stack.withScope([&] {
    // The two pushes may be evaluated in either order; the lines follow the argument positions,
    // and the release counts two slots, 2 * 8 = 16, either way.
    return Lines(store, stack.push(Stack::Var{"y", 0}, Size::D32, ImmediateVal{1}),
                 stack.push(Size::D32, ImmediateVal{2}));
  });
  EXPECT_EQ(test::lineTexts(lines),
            (std::vector<std::string>{"\tpush 1", "\tpush 2", "\tadd rsp, 16"}));
  EXPECT_EQ(stack.size(), 1u);
  EXPECT_FALSE(stack.contains(Stack::Var{"y", 0}));
  auto empty = stack.withScope([&] { return Lines(store); });
  EXPECT_EQ(test::lineTexts(empty), std::vector<std::string>{"\tadd rsp, 0"});
}

TEST(Stack, InconsistentRequestsAreInternalFailures) {
  Stack stack;
  EXPECT_THROW(stack.accessVar(Stack::Var{"x", 0}), UnexpectedFailure);
  EXPECT_THROW(stack.head(), UnexpectedFailure);
  EXPECT_THROW(stack.pop(RAX), UnexpectedFailure);
  stack.push(Size::Q64, RBP);
  EXPECT_THROW(stack.drop(2), UnexpectedFailure);
  // A step may not leave fewer slots than it found: here it drops the one slot that was there
  // before the scope began.
  EXPECT_THROW(stack.withScope([&] {
    stack.drop(1);
    return Lines();
  }),
               UnexpectedFailure);
}

}  // namespace
}  // namespace velk

namespace velk {
namespace {

// The push stores the full rdi, yet n is read as a dword because Int sets the width; Bool gives a
// byte.
TEST(Stack, TypedVariablesTakeTheWidthOfTheirType) {
  Stack stack;
  const microVelk::Ident flag("b", 0, types::SemType::Bool());
  const microVelk::Ident n("n", 0, types::SemType::Int());
  EXPECT_EQ(text(stack.reserve(flag)), "\tsub rsp, 8");
  EXPECT_EQ(text(stack.push(n, assemblyIR::RDI)), "\tpush rdi");
  EXPECT_TRUE(stack.contains(flag));
  EXPECT_EQ(text(stack.accessVar(flag)), "byte ptr [rsp + 8]");
  EXPECT_EQ(text(stack.accessVar(n)), "dword ptr [rsp]");
}

}  // namespace
}  // namespace velk
