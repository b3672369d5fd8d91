// Expression evaluation: every typed expression becomes the lines that leave its value in one new
// 8-byte slot on top of the machine stack. Operators work in place on the stack: the right operand
// is evaluated before the left one, the left one is popped into rax and the right one is addressed
// where it lies. Runtime checks jump to the shared handlers.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "codegen/RuntimeError.h"
#include "codegen/asmGenerator.h"
#include "codegen/sizeExtensions.h"
#include "semantics/microVelk.h"
#include "support/Failure.h"
#include "support/bigStack.h"

namespace velk::asmGenerator {

using namespace assemblyIR;
namespace mv = microVelk;

namespace {

// Records the newest slot with another width. Only the model changes.
void recordTopAs(Stack& stack, Size size) {
  if (stack.newestSize() != size) stack.replaceNewest(size);
}

// [rax + disp], optionally with a width prefix.
MemLocation atRax(std::int32_t disp, std::optional<Size> size = std::nullopt) {
  return MemLocation(RAX, disp, {RAX, 0}, size);
}

// The allocation of a heap block of `bytes` bytes through the built-in malloc wrapper, made up as a
// call so that it passes its argument like every other call.
Lines allocate(std::int32_t bytes, Stack& stack, Context& cx) {
  const mv::IntLiter size(bytes, types::SemType::Int());
  const mv::Expr arg(&size);
  const mv::Call call(mv::CallTarget(&mv::Builtin::Malloc), mv::List<mv::Expr>(&arg, 1),
                      types::SemType::Unknown());
  return generateCall(call, stack, cx);
}

Lines stringLiteral(const mv::ArrayLiter& literal, Stack& stack, Context& cx) {
  std::u16string text;
  bool allCharLiters = true;
  for (const mv::Expr& elem : literal.elems) {
    if (const auto* c = elem.tryAs<mv::CharLiter>())
      text += c->v;
    else
      allCharLiters = false;
  }
  if (allCharLiters) {
    Lines lines = cx.lines(Load(RAX, MemLocation(RIP, cx.labels.getLabelArg(text))));
    lines.append(stack.push(Size::Q64, RAX));
    return lines;
  }
  // Text with computed characters: zero-terminated text in a fresh block, one byte per element.
  const auto n = static_cast<std::int32_t>(literal.elems.size());
  Lines lines = allocate(n + 1, stack, cx);
  lines += cx.lines(stack.push(Size::Q64, RAX), Move(atRax(n, Size::B8), ImmediateVal{0}));
  std::int32_t offset = 0;
  for (const mv::Expr& elem : literal.elems) {
    lines += evalExprOntoStack(elem, stack, cx);
    lines +=
        cx.lines(stack.pop(RCX), stack.pop(RAX),
                 Move(atRax(offset), Register(Size::B8, RegName::CX)), stack.push(Size::Q64, RAX));
    ++offset;
  }
  return lines;
}

Lines heapLiteral(const mv::ArrayLiter& literal, Stack& stack, Context& cx) {
  const Size es = sizeExtensions::elemSize(literal.ty());
  Lines lines = allocate(sizeExtensions::heapSize(literal), stack, cx);
  lines += cx.lines(
      stack.push(Size::Q64, RAX),
      Move(atRax(0, Size::D32), ImmediateVal{static_cast<std::int32_t>(literal.elems.size())}));
  std::int32_t offset = 4;
  for (const mv::Expr& elem : literal.elems) {
    lines += evalExprOntoStack(elem, stack, cx);
    if (literal.ty().kind() == types::SemType::Case::Array)
      lines += convertForPlace(literal.ty().elem(), elem.ty(), stack, cx);
    lines += cx.lines(stack.pop(RCX), stack.pop(RAX),
                      Move(atRax(offset), Register(es, RegName::CX)), stack.push(Size::Q64, RAX));
    offset += toInt(es);
  }
  return lines;
}

Lines elementRead(const mv::ArrayElem& elem, Stack& stack, Context& cx) {
  const Size es = sizeExtensions::elemSize(elem.value.ty());
  const LabelArg outOfBounds = RuntimeError::OutOfBoundsError.target();
  Lines lines = evalExprOntoStack(elem.value, stack, cx);
  lines += evalExprOntoStack(elem.index, stack, cx);
  lines += cx.lines(
      stack.pop(RCX), Compare(ECX, ImmediateVal{0}), Jump(outOfBounds, Cond::Less), stack.pop(RAX),
      Compare(RAX, ImmediateVal{0}), Jump(RuntimeError::NullPtrError.target(), Cond::Equal),
      Compare(atRax(0, Size::D32), ECX), Jump(outOfBounds, Cond::LessEqual),
      // Only the low half of an int slot is defined: address with the tested 32 bits alone.
      Move(ECX, ECX), Move(Register(es, RegName::AX), MemLocation(RAX, 4, {RCX, toInt(es)})),
      stack.push(sizeExtensions::size(elem.ty()), RAX));
  return lines;
}

Lines unaryOp(const mv::UnaryOp& op, Stack& stack, Context& cx) {
  Lines lines = evalExprOntoStack(op.x, stack, cx);
  switch (op.op()) {
    case mv::UnaryOperator::Not:
      lines.append(Xor(stack.head(), ImmediateVal{1}));
      return lines;
    case mv::UnaryOperator::Negate:
      lines += cx.lines(Xor(EAX, EAX), Subtract(EAX, stack.head()),
                        Jump(RuntimeError::OverflowError.target(), Cond::Overflow));
      lines.append(stack.drop(1));
      lines.append(stack.push(Size::D32, RAX));
      return lines;
    case mv::UnaryOperator::Len:
      // An array reached through an element of an erased pair type may be null.
      lines += cx.lines(stack.pop(RAX), Compare(RAX, ImmediateVal{0}),
                        Jump(RuntimeError::NullPtrError.target(), Cond::Equal),
                        Move(EAX, atRax(0, Size::D32)));
      lines.append(stack.push(Size::D32, RAX));
      return lines;
    case mv::UnaryOperator::Ord:
      return lines;
    case mv::UnaryOperator::Chr:
      return std::move(lines) + cx.lines(Move(EAX, stack.head()), And(EAX, ImmediateVal{-128}),
                                         Compare(EAX, ImmediateVal{0}),
                                         Jump(RuntimeError::BadChrError.target(), Cond::NotEqual));
  }
  throw UnexpectedFailure("unknown unary operator");
}

Cond comparisonCond(mv::BinaryOperator op) {
  switch (op) {
    case mv::BinaryOperator::Eq:
      return Cond::Equal;
    case mv::BinaryOperator::Neq:
      return Cond::NotEqual;
    case mv::BinaryOperator::Greater:
      return Cond::Greater;
    case mv::BinaryOperator::GreaterEq:
      return Cond::GreaterEqual;
    case mv::BinaryOperator::Less:
      return Cond::Less;
    case mv::BinaryOperator::LessEq:
      return Cond::LessEqual;
    case mv::BinaryOperator::Add:
    case mv::BinaryOperator::Sub:
    case mv::BinaryOperator::Mul:
    case mv::BinaryOperator::Div:
    case mv::BinaryOperator::Mod:
    case mv::BinaryOperator::And:
    case mv::BinaryOperator::Or:
      break;
  }
  throw UnexpectedFailure("not a comparison: " + std::string(mv::toString(op)));
}

// Division and remainder share their checks: a zero divisor, and the one quotient that does not
// fit in 32 bits (-2147483648 / -1), which the processor would fault on. The second test needs no
// label: edx and ecx are zero exactly when x is -2147483648 and y is -1.
Lines divide(const Register& r, bool remainder, Stack& stack, Context& cx) {
  const MemLocation top = stack.head();
  const Register edx(Size::D32, RegName::DX);
  Lines lines = cx.lines(
      Compare(top, ImmediateVal{0}), Jump(RuntimeError::ZeroDivError.target(), Cond::Equal),
      Move(edx, EAX), Xor(edx, ImmediateVal{INT32_MIN}), Move(ECX, top), Xor(ECX, ImmediateVal{-1}),
      Or(edx, ECX), Jump(RuntimeError::OverflowError.target(), Cond::Equal), CDQ(), Divide(top));
  lines.append(stack.drop(1));
  lines.append(stack.push(r.size, remainder ? RDX : RAX));
  return lines;
}

Lines binaryOp(const mv::BinaryOp& op, Stack& stack, Context& cx) {
  const Register r(sizeExtensions::size(op.x.ty()), RegName::AX);
  const LabelArg overflow = RuntimeError::OverflowError.target();
  Lines lines = evalExprOntoStack(op.y, stack, cx);
  lines += evalExprOntoStack(op.x, stack, cx);
  lines.append(stack.pop(RAX));
  const MemLocation top = stack.head();
  switch (op.op()) {
    case mv::BinaryOperator::Add:
      return std::move(lines) + cx.lines(Add(top, r), Jump(overflow, Cond::Overflow));
    case mv::BinaryOperator::Sub:
      lines += cx.lines(Subtract(r, top), Jump(overflow, Cond::Overflow), stack.drop(1));
      lines.append(stack.push(r.size, RAX));
      return lines;
    case mv::BinaryOperator::Mul:
      lines += cx.lines(Multiply({r, top}), Jump(overflow, Cond::Overflow), stack.drop(1));
      lines.append(stack.push(r.size, RAX));
      return lines;
    case mv::BinaryOperator::Div:
      return std::move(lines) + divide(r, false, stack, cx);
    case mv::BinaryOperator::Mod:
      return std::move(lines) + divide(r, true, stack, cx);
    case mv::BinaryOperator::Eq:
    case mv::BinaryOperator::Neq:
    case mv::BinaryOperator::Greater:
    case mv::BinaryOperator::GreaterEq:
    case mv::BinaryOperator::Less:
    case mv::BinaryOperator::LessEq:
      return std::move(lines) + generateComparison(r, comparisonCond(op.op()), stack, cx);
    case mv::BinaryOperator::And:
      lines.append(And(top, r));
      return lines;
    case mv::BinaryOperator::Or:
      lines.append(Or(top, r));
      return lines;
  }
  throw UnexpectedFailure("unknown binary operator");
}

Lines evalCase(mv::Expr expr, Stack& stack, Context& cx) {
  switch (expr.kind()) {
    case mv::ExprKind::IntLiter:
      return cx.lines(stack.push(Size::D32, ImmediateVal{expr.as<mv::IntLiter>()->v}));
    case mv::ExprKind::CharLiter:
      return cx.lines(stack.push(Size::B8, ImmediateVal{expr.as<mv::CharLiter>()->v}));
    case mv::ExprKind::BoolLiter:
      if (expr.as<mv::BoolLiter>()->v) return cx.lines(stack.push(Size::B8, ImmediateVal{1}));
      return cx.lines(Xor(RAX, RAX), stack.push(Size::B8, RAX));
    case mv::ExprKind::NullLiter:
      return cx.lines(stack.push(Size::Q64, ImmediateVal{0}));
    case mv::ExprKind::Ident: {
      const auto* ident = expr.as<mv::Ident>();
      const MemLocation slot = stack.accessVar(*ident).withSize(std::nullopt);
      return cx.lines(stack.push(sizeExtensions::size(ident->ty()), slot));
    }
    case mv::ExprKind::ArrayLiter: {
      const auto* literal = expr.as<mv::ArrayLiter>();
      if (literal->ty() == types::SemType::String()) return stringLiteral(*literal, stack, cx);
      return heapLiteral(*literal, stack, cx);
    }
    case mv::ExprKind::ArrayElem:
      return elementRead(*expr.as<mv::ArrayElem>(), stack, cx);
    case mv::ExprKind::UnaryOp:
      return unaryOp(*expr.as<mv::UnaryOp>(), stack, cx);
    case mv::ExprKind::BinaryOp:
      return binaryOp(*expr.as<mv::BinaryOp>(), stack, cx);
    case mv::ExprKind::Call: {
      const auto* call = expr.as<mv::Call>();
      Lines lines = generateCall(*call, stack, cx);
      lines.append(stack.push(sizeExtensions::size(call->ty()), RAX));
      return lines;
    }
  }
  throw UnexpectedFailure("not an expression: " + std::string(mv::caseName(expr.node()->kind)));
}

}  // namespace

namespace {

// Appends zeroRest(dest, size).
void appendZeroRest(Lines& lines, const Dest& dest, Size size) {
  if (size == Size::B8) lines.append(And(dest, ImmediateVal{255}));
  if (size == Size::W16) lines.append(And(dest, ImmediateVal{65535}));
}

}  // namespace

Lines zeroRest(Dest dest, Size size, Context& cx) {
  Lines lines = cx.lines();
  appendZeroRest(lines, dest, size);
  return lines;
}

Lines evalExprOntoStack(mv::Expr expr, Stack& stack, Context& cx) {
  bigStack::ensureHeadroom();
  const std::size_t before = stack.size();
  Lines lines = evalCase(expr, stack, cx);
  if (stack.size() != before + 1)
    throw UnexpectedFailure(
        "assertion failed: Sanity check: ONLY the evaluated expression should have been pushed "
        "onto the stack");
  // The slot is addressed with its recorded width from now on, so it must be the width of the
  // expression's own type also where the value was produced in another width (a pair element,
  // ord, chr).
  const Size size = sizeExtensions::size(expr.ty());
  recordTopAs(stack, size);
  if (size == Size::B8 || size == Size::W16)
    appendZeroRest(lines, stack.head().withSize(Size::Q64), size);
  return lines;
}

Lines generateComparison(const Register& reg, Cond cond, Stack& stack, Context& cx) {
  Lines lines = cx.lines(Compare(reg, stack.head()), Set(Register(Size::B8, RegName::AX), cond));
  appendZeroRest(lines, RAX, Size::B8);
  lines.append(stack.drop(1));
  lines.append(stack.push(Size::B8, RAX));
  return lines;
}

}  // namespace velk::asmGenerator
