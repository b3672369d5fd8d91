// Statements, calls and user functions. Every statement is written behind a comment holding its
// typed form; branches and loop bodies are scopes of the stack model, so each leaves the machine
// stack as it found it. Calls pass the first six arguments in registers and the rest on the stack.
// A char array's block holds its length and then its characters with no terminator, so where one
// stands in place of a string its characters are copied into a fresh block of length + 1 bytes
// that ends in a zero: the string keeps the array's text as it was at that moment.
#include <algorithm>
#include <cstdint>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "codegen/RuntimeError.h"
#include "codegen/asmGenerator.h"
#include "codegen/sizeExtensions.h"
#include "semantics/microVelk.h"
#include "support/Failure.h"
#include "support/bigStack.h"
#include "support/record.h"
#include "support/table.h"

namespace velk::asmGenerator {

using namespace assemblyIR;
namespace mv = microVelk;

namespace {

const char* const conversionLabel = "_stringOfChars";

struct FuncFacts {
  const mv::FuncDecl* decl;
  Label label;
  // Bit k: parameter k (of the first 32) is a string, so a char array passed there is converted.
  std::uint32_t stringParams;

  bool wantsString(std::size_t k) const {
    if (k < 32) return (stringParams >> k & 1) != 0;
    return k < decl->params.size() && decl->params[k]->ty() == types::SemType::String();
  }
};

// The user functions by name and number, looked up at every call. The names are copied into
// one string beside the table, so that a lookup reads only the table and that string and not
// the declarations, which lie scattered over the whole program.
class FuncTable {
 public:
  void reserve(std::size_t n) {
    std::size_t capacity = 16;
    while (capacity < 2 * n)
      capacity *= 2;
    slots_.assign(capacity, Slot{});
  }

  // Keeps the first function of a name and number.
  void add(std::string_view name, std::int32_t uid, FuncFacts facts) {
    table::makeRoom(slots_, count_, 16, Slot::isFilled, Slot::hashOf);
    const std::uint32_t h = hash(name, uid);
    Slot& slot = slots_[find(h, name, uid)];
    if (slot.facts.decl != nullptr) return;
    slot = Slot{h, uid, static_cast<std::uint32_t>(names_.size()),
                static_cast<std::uint32_t>(name.size()), facts};
    names_ += name;
    ++count_;
  }

  const FuncFacts* lookup(std::string_view name, std::int32_t uid) const {
    if (slots_.empty()) return nullptr;
    const Slot& slot = slots_[find(hash(name, uid), name, uid)];
    return slot.facts.decl != nullptr ? &slot.facts : nullptr;
  }

 private:
  // 32 bytes: two to a cache line.
  struct Slot {
    std::uint32_t hash = 0;
    std::int32_t uid = 0;
    std::uint32_t nameAt = 0;
    std::uint32_t nameSize = 0;
    FuncFacts facts{nullptr, Label::local(0), 0};
    static bool isFilled(const Slot& slot) { return slot.facts.decl != nullptr; }
    static std::size_t hashOf(const Slot& slot) { return slot.hash; }
  };

  static std::uint32_t hash(std::string_view name, std::int32_t uid) {
    return static_cast<std::uint32_t>(
        record::mix(std::hash<std::string_view>{}(name), static_cast<std::size_t>(uid)));
  }

  // The slot holding the function, or the empty slot where it belongs (open addressing,
  // support/table.h).
  std::size_t find(std::uint32_t h, std::string_view name, std::int32_t uid) const {
    return table::probe(slots_, h, [&](const Slot& slot) {
      return slot.facts.decl == nullptr ||
             (slot.hash == h && slot.uid == uid && slot.nameSize == name.size() &&
              std::string_view(names_).substr(slot.nameAt, slot.nameSize) == name);
    });
  }

  std::vector<Slot> slots_;
  std::string names_;
  std::size_t count_ = 0;
};

}  // namespace

class ProgramFacts::UserFunctions : public FuncTable {};

ProgramFacts::ProgramFacts(const mv::Program& program) : functions_(new UserFunctions) {
  functions_->reserve(program.funcs.size());
  for (const mv::FuncDecl* func : program.funcs) {
    std::uint32_t stringParams = 0;
    for (std::size_t k = 0; k < func->params.size() && k < 32; ++k)
      if (func->params[k]->ty() == types::SemType::String()) stringParams |= std::uint32_t{1} << k;
    functions_->add(
        func->name->name(), func->name->uid,
        FuncFacts{func, LabelGenerator::functionLabel(func->name->name()), stringParams});
  }
}

ProgramFacts::~ProgramFacts() = default;

namespace {

bool isCharArray(types::SemType type) {
  return type.kind() == types::SemType::Case::Array && type.elem() == types::SemType::Char();
}

}  // namespace

// rdi: a char array's block. rax: its text, zero-terminated, in a fresh block.
Lines conversionRoutine(LineStore& store) {
  const Label loop = Label::internal(std::string(conversionLabel) + ".next");
  const Label done = Label::internal(std::string(conversionLabel) + ".done");
  const Register edi(Size::D32, RegName::DI);
  const Register dl(Size::B8, RegName::DX);
  Lines lines(store, LabelDef{conversionLabel});
  Stack frame;
  lines += funcPrologue(frame, store);
  lines += Lines(store, Stack::align(), Compare(RDI, ImmediateVal{0}),
                 Jump(RuntimeError::NullPtrError.target(), Cond::Equal),
                 // Saved twice to keep rsp a multiple of 16 at the call.
                 Push(RDI), Push(RDI), Move(edi, MemLocation(RDI, 0, {RAX, 0}, Size::D32)),
                 Add(RDI, ImmediateVal{1}), Call(CLibFunc::Malloc), Compare(RAX, ImmediateVal{0}),
                 Jump(RuntimeError::OutOfMemoryError.target(), Cond::Equal), Pop(RSI),
                 Move(ECX, MemLocation(RSI, 0, {RAX, 0}, Size::D32)),
                 Move(MemLocation(RAX, 0, {RCX, 1}, Size::B8), ImmediateVal{0}), LabelDef{loop},
                 Compare(ECX, ImmediateVal{0}), Jump(LabelArg{done}, Cond::Equal),
                 Subtract(ECX, ImmediateVal{1}), Move(dl, MemLocation(RSI, 4, {RCX, 1})),
                 Move(MemLocation(RAX, 0, {RCX, 1}), dl), Jump(LabelArg{loop}, Cond::Always),
                 LabelDef{done});
  return std::move(lines) + funcEpilogue(store);
}

namespace {

// The declaration and label of the user function `name`, when the context knows the program.
const FuncFacts* factsOf(const mv::Ident& name, const Context& cx) {
  if (cx.program == nullptr) return nullptr;
  return cx.program->functions().lookup(name.name(), name.uid);
}

types::SemType currentReturnType(const Context& cx) {
  return cx.function != nullptr ? cx.function->name->ty() : types::SemType::Unknown();
}

Lines statements(std::span<const mv::Stmt> stmts, Stack& stack, Context& cx) {
  Lines lines = cx.lines();
  for (const mv::Stmt& stmt : stmts)
    lines += generateStmt(stmt, stack, cx);
  return lines;
}

Lines scoped(std::span<const mv::Stmt> stmts, Stack& stack, Context& cx) {
  return stack.withScope([&] { return statements(stmts, stack, cx); });
}

// Evaluates the condition; a false one jumps to `target`.
Lines jumpIfFalse(const mv::Expr& cond, Label target, Stack& stack, Context& cx) {
  Lines lines = evalExprOntoStack(cond, stack, cx);
  return lines + cx.lines(stack.pop(RAX), Compare(RAX, ImmediateVal{0}),
                          Jump(LabelArg{target}, Cond::Equal));
}

Lines assignVariable(const mv::Ident& x, const mv::Expr& rhs, Stack& stack, Context& cx) {
  Lines lines = cx.lines();
  if (!stack.contains(x)) lines.append(stack.reserve(x));
  lines += evalExprOntoStack(rhs, stack, cx);
  lines += convertForPlace(x.ty(), rhs.ty(), stack, cx);
  lines.append(stack.pop(RAX));
  lines.append(Move(stack.accessVar(x).withSize(Size::Q64), RAX));
  return lines;
}

Lines assignElement(const mv::ArrayElem& elem, const mv::Expr& rhs, Stack& stack, Context& cx) {
  const Size s = sizeExtensions::elemSize(elem.value.ty());
  const LabelArg outOfBounds = RuntimeError::OutOfBoundsError.target();
  Lines lines = evalExprOntoStack(rhs, stack, cx);
  lines += convertForPlace(elem.ty(), rhs.ty(), stack, cx);
  lines += evalExprOntoStack(elem.index, stack, cx);
  lines += cx.lines(stack.pop(RCX), Compare(ECX, ImmediateVal{0}), Jump(outOfBounds, Cond::Less),
                    stack.push(Size::D32, RCX));
  lines += evalExprOntoStack(elem.value, stack, cx);
  lines += cx.lines(
      stack.pop(RAX), stack.pop(RCX), Compare(RAX, ImmediateVal{0}),
      Jump(RuntimeError::NullPtrError.target(), Cond::Equal),
      Compare(MemLocation(RAX, 0, {RAX, 0}, Size::D32), ECX), Jump(outOfBounds, Cond::LessEqual),
      // Only the low half of an int slot is defined: address with the tested 32 bits alone.
      Move(ECX, ECX), stack.pop(RDX),
      Move(MemLocation(RAX, 4, {RCX, toInt(s)}), Register(s, RegName::DX)));
  return lines;
}

Lines ifStmt(const mv::If& stmt, Lines comment, Stack& stack, Context& cx) {
  const Label elseLabel = cx.labels.getLabel();
  const Label endLabel = cx.labels.getLabel();
  Lines lines = std::move(comment) + jumpIfFalse(stmt.cond, elseLabel, stack, cx);
  lines += scoped(stmt.thenBranch, stack, cx);
  lines += cx.lines(Jump(LabelArg{endLabel}, Cond::Always), LabelDef{elseLabel});
  lines += scoped(stmt.elseBranch, stack, cx);
  lines.append(LabelDef{endLabel});
  return lines;
}

Lines whileStmt(const mv::While& stmt, Lines comment, Stack& stack, Context& cx) {
  const Label startLabel = cx.labels.getLabel();
  const Label endLabel = cx.labels.getLabel();
  Lines lines = std::move(comment) + cx.lines(LabelDef{startLabel});
  lines += jumpIfFalse(stmt.cond, endLabel, stack, cx);
  lines += scoped(stmt.body, stack, cx);
  return std::move(lines) + cx.lines(Jump(LabelArg{startLabel}, Cond::Always), LabelDef{endLabel});
}

// Whether control can run off the end of these statements: the front end lets a function body end
// in a loop (or a branch ending in one) whose condition may be false.
bool canFallThrough(std::span<const mv::Stmt> stmts) {
  if (stmts.empty()) return true;
  const mv::Stmt last = stmts.back();
  switch (last.kind()) {
    case mv::StmtKind::Return:
      return false;
    case mv::StmtKind::Call: {
      const mv::CallTarget target = last.as<mv::Call>()->target;
      return !(target.is<mv::Builtin>() && target.as<mv::Builtin>() == &mv::Builtin::Exit);
    }
    case mv::StmtKind::If: {
      const auto* stmt = last.as<mv::If>();
      bigStack::ensureHeadroom();
      return canFallThrough(stmt->thenBranch) || canFallThrough(stmt->elseBranch);
    }
    case mv::StmtKind::Assign:
    case mv::StmtKind::While:
      break;
  }
  return true;
}

}  // namespace

Lines convertForPlace(types::SemType wanted, types::SemType got, Stack& stack, Context& cx) {
  if (!(wanted == types::SemType::String() && isCharArray(got))) return {};
  cx.converts = true;
  Lines lines = cx.lines(stack.pop(RDI), Call(LabelArg{conversionLabel}));
  return std::move(lines) + cx.lines(stack.push(Size::Q64, RAX));
}

Lines generateCall(const mv::Call& call, Stack& stack, Context& cx) {
  const std::size_t n = call.args.size();
  const mv::Ident* callee = call.target.tryAs<mv::Ident>();
  const FuncFacts* known = callee != nullptr ? factsOf(*callee, cx) : nullptr;
  Lines lines = cx.lines();
  for (std::size_t k = 0; k < n; ++k) {
    lines += evalExprOntoStack(call.args[k], stack, cx);
    if (known != nullptr && known->wantsString(k))
      lines += convertForPlace(types::SemType::String(), call.args[k].ty(), stack, cx);
  }
  const LabelArg target =
      known != nullptr ? LabelArg{known->label} : cx.labels.getLabelArg(call.target);
  if (n <= argRegs.size()) {
    for (std::size_t k = n; k-- > 0;)
      lines.append(stack.pop(Register(Size::Q64, argRegs[k])));
    lines.append(Call(target));
    return lines;
  }
  // Every argument stays in its slot until the call: the registers are loaded only once nothing
  // is left to evaluate, and the seventh and later arguments already lie where the callee looks.
  for (std::size_t k = 0; k < argRegs.size(); ++k) {
    const auto distance = static_cast<std::int32_t>((n - 1 - k) * Stack::elemBytes);
    lines.append(Move(Register(Size::Q64, argRegs[k]), MemLocation(Stack::RSP, distance)));
  }
  lines.append(Call(target));
  lines.append(stack.drop(n));
  return lines;
}

void declaredSlots(mv::Stmt stmt, Stack& stack) {
  // Only assignVariable keeps a slot beyond its statement.
  if (stmt.kind() != mv::StmtKind::Assign) return;
  const auto* x = stmt.as<mv::Assign>()->lhs.tryAs<mv::Ident>();
  if (x != nullptr && !stack.contains(*x)) (void)stack.reserve(*x);
}

Lines generateStmt(mv::Stmt stmt, Stack& stack, Context& cx) {
  // Branches and loop bodies recurse through here.
  bigStack::ensureHeadroom();
  Lines comment = cx.lines(Comment::of(stmt.node()));
  switch (stmt.kind()) {
    case mv::StmtKind::Assign: {
      const auto* assign = stmt.as<mv::Assign>();
      if (const auto* x = assign->lhs.tryAs<mv::Ident>())
        return std::move(comment) + assignVariable(*x, assign->rhs, stack, cx);
      return std::move(comment) +
             assignElement(*assign->lhs.as<mv::ArrayElem>(), assign->rhs, stack, cx);
    }
    case mv::StmtKind::If:
      return ifStmt(*stmt.as<mv::If>(), std::move(comment), stack, cx);
    case mv::StmtKind::While:
      return whileStmt(*stmt.as<mv::While>(), std::move(comment), stack, cx);
    case mv::StmtKind::Call:
      return std::move(comment) + generateCall(*stmt.as<mv::Call>(), stack, cx);
    case mv::StmtKind::Return: {
      const mv::Expr value = stmt.as<mv::Return>()->expr;
      Lines lines = std::move(comment) + evalExprOntoStack(value, stack, cx);
      lines += convertForPlace(currentReturnType(cx), value.ty(), stack, cx);
      lines.append(stack.pop(RAX));
      return std::move(lines) + funcEpilogue(cx.store);
    }
  }
  throw UnexpectedFailure("not a statement: " + std::string(mv::caseName(stmt.node()->kind)));
}

Lines generateUserFunc(const mv::FuncDecl& func, Context& cx) {
  // The function whose body is translated, for the conversion of what it returns.
  struct Current {
    Context& cx;
    explicit Current(Context& c, const mv::FuncDecl& f) : cx(c) { cx.function = &f; }
    ~Current() { cx.function = nullptr; }
  } const current(cx, func);
  Stack stack;
  // The caller's pushes made the slots of the seventh and later parameters, and the call made
  // the return address's: they enter the model without a line.
  for (std::size_t k = argRegs.size(); k < func.params.size(); ++k) {
    (void)stack.reserve(*func.params[k]);
  }
  (void)stack.reserve(std::vector<Size>{Size::Q64});
  const FuncFacts* known = factsOf(*func.name, cx);
  Lines lines =
      cx.lines(known != nullptr ? LabelDef{known->label} : cx.labels.getLabelDef(*func.name));
  lines += funcPrologue(stack, cx.store);
  for (std::size_t k = 0; k < func.params.size() && k < argRegs.size(); ++k) {
    lines.append(stack.push(*func.params[k], Register(Size::Q64, argRegs[k])));
  }
  lines += statements(func.body, stack, cx);
  // A body the front end accepts may still let control reach its end (a final loop whose
  // condition is false): return 0 instead of running into the next function.
  if (canFallThrough(func.body)) lines += cx.lines(Xor(RAX, RAX)) + funcEpilogue(cx.store);
  return lines;
}

}  // namespace velk::asmGenerator
