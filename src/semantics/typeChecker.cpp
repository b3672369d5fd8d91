#include "semantics/typeChecker.h"

#include <algorithm>
#include <array>
#include <initializer_list>
#include <memory>
#include <span>
#include <type_traits>
#include <utility>

#include "support/Failure.h"
#include "support/arena.h"
#include "support/bigStack.h"
#include "support/text.h"

namespace velk::typeChecker {

namespace {

namespace mv = microVelk;
using types::SemType;

// Typed nodes are many and small. While a program is checked (`check`, `analyse`) they are cut
// from chunks that the pool takes from the current arena, so that making one costs a few
// instructions; a check called on its own takes each node from the current arena. The pool of a
// run is reached from everywhere the checker builds, like the arena itself.
class NodePool {
 public:
  // Every node and list part is a multiple of this size and needs no stricter alignment.
  static constexpr std::size_t alignment = alignof(std::uint64_t);

  NodePool() : previous_(active_) { active_ = this; }
  ~NodePool() { active_ = previous_; }
  NodePool(const NodePool&) = delete;
  NodePool& operator=(const NodePool&) = delete;

  // Room for `bytes` (a multiple of `alignment`) that lives as long as the current arena.
  static void* take(std::size_t bytes) {
    NodePool* pool = active_;
    if (pool != nullptr && bytes <= pool->left_) {
      std::byte* place = pool->next_;
      pool->next_ += bytes;
      pool->left_ -= bytes;
      return place;
    }
    return takeSlowly(bytes);
  }

 private:
  // 16 KiB: four chunks fill one block of the arena exactly.
  static constexpr std::size_t chunkWords = 2048;

  static void* takeSlowly(std::size_t bytes) {
    Arena& arena = Arena::current();
    const std::size_t words = (bytes + alignment - 1) / alignment;
    NodePool* pool = active_;
    // A long list goes to the arena directly rather than wasting the rest of a chunk.
    if (pool == nullptr || words > chunkWords / 8) return arena.allocateArray<std::uint64_t>(words);
    pool->next_ = reinterpret_cast<std::byte*>(arena.allocateArray<std::uint64_t>(chunkWords));
    pool->left_ = chunkWords * alignment;
    return take(bytes);
  }

  std::byte* next_ = nullptr;
  std::size_t left_ = 0;
  NodePool* previous_;
  static inline thread_local NodePool* active_ = nullptr;
};

template <typename T, typename... Args>
const T* build(Args&&... args) {
  static_assert(std::is_trivially_destructible_v<T> && alignof(T) <= NodePool::alignment &&
                sizeof(T) % NodePool::alignment == 0);
  return ::new (NodePool::take(sizeof(T))) T(std::forward<Args>(args)...);
}

// A list of the given parts, copied next to the nodes.
template <typename T>
mv::List<T> listOf(std::span<const T> parts) {
  static_assert(std::is_trivially_copyable_v<T> && alignof(T) <= NodePool::alignment &&
                sizeof(T) % NodePool::alignment == 0);
  if (parts.empty()) return {};
  T* copy = static_cast<T*>(NodePool::take(parts.size() * sizeof(T)));
  std::uninitialized_copy(parts.begin(), parts.end(), copy);
  return mv::List<T>(copy, parts.size());
}
template <typename T>
mv::List<T> listOf(std::initializer_list<T> parts) {
  return listOf(std::span<const T>(parts.begin(), parts.size()));
}

// The parts gathered on `stack` since it was `mark` long, as a list; they leave the stack.
template <typename T>
mv::List<T> takeList(std::vector<T>& stack, std::size_t mark) {
  const mv::List<T> list = listOf(std::span<const T>(stack.data() + mark, stack.size() - mark));
  stack.resize(mark);
  return list;
}

std::string utf8(std::u16string_view text) {
  return text::encodeUtf8(text);
}

// The types asked for at nearly every value, made once.
SemType charArray() {
  static const SemType type = SemType::Array(SemType::Char());
  return type;
}
SemType anyArray() {
  static const SemType type = SemType::Array(SemType::Unknown());
  return type;
}
SemType anyPair() {
  static const SemType type = SemType::Pair(SemType::Unknown(), SemType::Unknown());
  return type;
}

bool isUnknown(SemType t) {
  return t == SemType::Unknown();
}

// The requirement of a declaration's value is met once everything inside the value is renamed
// (checking goes bottom-up). The renamer renames the value before it declares the name, the
// checker needs the name's type first; they differ only when the value used the very name
// undeclared, which declared it in this scope with the unknown type: the declaration repeats that
// one, and its value is held to its type.
[[gnu::noinline]] void settleDeclaration(const TypeCheckerCtx& ctx) {
  if (const SemType* here = ctx.renaming->declaredHere(ctx.pendingName)) {
    ctx.pendingValue->ty1 = *here;
    ctx.pendingValue->msg.type = *here;
  }
  ctx.pendingValue = nullptr;
}

// `satisfies`, with the commonest cases decided in line: no requirement, or the very type
// required.
[[gnu::always_inline]] inline SemType satisfiesFast(SemType t, const Constraint& c,
                                                    ast::Position pos, const TypeCheckerCtx& ctx) {
  if (&c == ctx.pendingValue) settleDeclaration(ctx);
  if (c.kind == Constraint::Kind::Unconstrained) return t;
  if ((c.kind == Constraint::Kind::Is || c.kind == Constraint::Kind::IsSymmetricCompatible) &&
      t == c.ty1)
    return t;
  return satisfies(t, c, pos, ctx);
}

// A char array accepted where a string is required keeps its own type on the node (see
// checkValue); every other value carries what the check gave it.
SemType keptType(SemType offered, SemType accepted) {
  return offered == charArray() && accepted == SemType::String() ? offered : accepted;
}

}  // namespace

// Typed nodes made once per run and shared by every place they stand: they are immutable, and
// everything reads them by their fields (equality, hashing and the text form are structural, the
// code generator keys nothing by a node's address), so a shared node reads as the copies would.
class SharedNodes {
 public:
  const mv::IntLiter* intLiter(std::int32_t v) {
    if (v < 0 || v >= static_cast<std::int32_t>(ints_.size()))
      return build<mv::IntLiter>(v, SemType::Int());
    const mv::IntLiter*& node = ints_[v];
    if (node == nullptr) node = build<mv::IntLiter>(v, SemType::Int());
    return node;
  }
  const mv::CharLiter* charLiter(char16_t v) {
    if (v >= chars_.size()) return build<mv::CharLiter>(v, SemType::Char());
    const mv::CharLiter*& node = chars_[v];
    if (node == nullptr) node = build<mv::CharLiter>(v, SemType::Char());
    return node;
  }
  const mv::BoolLiter* boolLiter(bool v) {
    const mv::BoolLiter*& node = bools_[v ? 1 : 0];
    if (node == nullptr) node = build<mv::BoolLiter>(v, SemType::Bool());
    return node;
  }
  // The string-typed literal of a fixed text (formats and the like: a handful per run).
  const mv::ArrayLiter* fixedText(std::u16string_view text) {
    for (const auto& [kept, node] : texts_)
      if (kept == text) return node;
    const mv::ArrayLiter* node = charArrayOf(text);
    texts_.emplace_back(std::u16string(text), node);
    return node;
  }
  const mv::ArrayLiter* charArrayOf(std::u16string_view text) {
    parts_.clear();
    for (char16_t ch : text)
      parts_.push_back(charLiter(ch));
    return build<mv::ArrayLiter>(takeList(parts_, 0), SemType::String());
  }
  // The name `ident` of declaration `decl` (as numbered by the renamer) with the declaration's
  // type `ty`: a variable's declared type, a function's result type.
  const mv::Ident* declared(const ast::Ident* ident, std::int32_t decl, SemType ty) {
    if (decl >= 0 && static_cast<std::size_t>(decl) < idents_.size()) {
      const mv::Ident* node = idents_[decl];
      if (node != nullptr && node->ty == ty && node->uid == ident->uid) return node;
    }
    return declareNew(ident, decl, ty);
  }

 private:
  // The first use of a declaration's name (or a use under another type or number, kept apart);
  // out of line, so that the common case stays small where it is inlined.
  [[gnu::noinline]] const mv::Ident* declareNew(const ast::Ident* ident, std::int32_t decl,
                                                SemType ty) {
    const mv::Ident* node = build<mv::Ident>(ident->v, ident->uid, ty);
    if (decl < 0) return node;
    if (idents_.size() <= static_cast<std::size_t>(decl))
      idents_.resize(std::max<std::size_t>(2 * idents_.size(), decl + 1));
    const mv::Ident*& kept = idents_[decl];
    if (kept == nullptr || !(kept->ty == ty) || kept->uid != ident->uid) kept = node;
    return node;
  }

  std::array<const mv::IntLiter*, 1024> ints_{};
  std::array<const mv::CharLiter*, 128> chars_{};
  const mv::BoolLiter* bools_[2] = {nullptr, nullptr};
  std::vector<std::pair<std::u16string, const mv::ArrayLiter*>> texts_;
  std::vector<mv::Expr> parts_;           // the characters of the text being made
  std::vector<const mv::Ident*> idents_;  // by declaration number
};

namespace {

// A fixed text as a string literal, shared when the run shares nodes.
mv::Expr fixedText(std::u16string_view text, const TypeCheckerCtx& ctx) {
  return ctx.shared ? ctx.shared->fixedText(text) : toMicroVelkCharArray(text);
}

// The type recorded for the variable `ident` and, when renaming as it goes, the number of its
// declaration (else -1).
struct Variable {
  SemType declared;
  std::int32_t decl = -1;
};
// A use of the variable `ident`.
Variable variableOf(const ast::Ident* ident, const TypeCheckerCtx& ctx) {
  if (ctx.renaming != nullptr) {
    const renamer::Renamer::Denoted denoted = ctx.renaming->useVariable(ident);
    return {denoted.ty, denoted.decl};
  }
  return {ctx.typeOf(ident), -1};
}

// The typed name of a variable of type `t`: shared when `t` is the declared type.
const mv::Ident* variableNode(const ast::Ident* ident, const Variable& var, SemType t,
                              const TypeCheckerCtx& ctx) {
  if (ctx.shared && var.decl >= 0 && t == var.declared)
    return ctx.shared->declared(ident, var.decl, t);
  return build<mv::Ident>(ident->v, ident->uid, t);
}

mv::Stmt printCall(const mv::Builtin& target, std::u16string_view format, mv::Expr value,
                   const TypeCheckerCtx& ctx) {
  return build<mv::Call>(&target, listOf({fixedText(format, ctx), value}), target.retTy());
}

// The printf format of a printed value, chosen by its type.
std::u16string_view printFormat(SemType t) {
  if (t == SemType::Bool() || t == SemType::String()) return u"%s";
  if (t == charArray()) return u"%.*s";
  if (t == SemType::Char()) return u"%c";
  if (t == SemType::Int()) return u"%d";
  return u"%p";
}

void checkStmtInto(ast::Stmt stmt, const Constraint& rc, const TypeCheckerCtx& ctx,
                   std::vector<mv::Stmt>& out);

void checkStmtsInto(const ast::Stmts& stmts, const Constraint& rc, const TypeCheckerCtx& ctx,
                    std::vector<mv::Stmt>& out) {
  for (const ast::Stmt& stmt : stmts)
    checkStmtInto(stmt, rc, ctx, out);
}

// The statements of a scope of their own (a body, a branch, a block).
void checkScopeInto(const ast::Stmts& stmts, const Constraint& rc, const TypeCheckerCtx& ctx,
                    std::vector<mv::Stmt>& out) {
  if (ctx.renaming == nullptr) return checkStmtsInto(stmts, rc, ctx, out);
  const renamer::Renamer::Mark mark = ctx.renaming->open();
  checkStmtsInto(stmts, rc, ctx, out);
  ctx.renaming->close(mark);
}

mv::List<mv::Stmt> checkStmts(const ast::Stmts& stmts, const Constraint& rc,
                              const TypeCheckerCtx& ctx) {
  const std::size_t mark = ctx.stmtParts.size();
  checkScopeInto(stmts, rc, ctx, ctx.stmtParts);
  return takeList(ctx.stmtParts, mark);
}

mv::Stmt checkPrint(const ast::Print* print, const TypeCheckerCtx& ctx) {
  const mv::Expr v = checkValue(print->expr, Constraint::Unconstrained{}, ctx);
  std::u16string format(printFormat(v.ty()));
  if (print->newline) format += u'\n';
  if (v.ty() == SemType::Bool()) {
    const mv::List<mv::Stmt> thenBranch =
        listOf({printCall(mv::Builtin::Printf, format, fixedText(u"true", ctx), ctx)});
    const mv::List<mv::Stmt> elseBranch =
        listOf({printCall(mv::Builtin::Printf, format, fixedText(u"false", ctx), ctx)});
    return build<mv::If>(v, thenBranch, elseBranch);
  }
  if (v.ty() == charArray()) return printCall(mv::Builtin::PrintCharArray, format, v, ctx);
  return printCall(mv::Builtin::Printf, format, v, ctx);
}

mv::Stmt checkRead(const ast::Read* read, const TypeCheckerCtx& ctx) {
  const mv::LValue l = checkLValue(read->lhs, Constraint::Unconstrained{}, ctx);
  std::u16string_view format = u" %c";
  if (isUnknown(l.ty())) {
    ctx.error(Error::SemanticError{read->lhs.pos(),
                                   "cannot read into a destination with an unknown type"});
  } else {
    const SemType t = satisfiesFast(l.ty(),
                                    Constraint::IsEither{SemType::Int(), SemType::Char(),
                                                         "read must be applied to an int or char"},
                                    read->lhs.pos(), ctx);
    if (t == SemType::Int()) format = u" %d";
  }
  return build<mv::Assign>(
      l, build<mv::Call>(&mv::Builtin::Read, listOf<mv::Expr>({fixedText(format, ctx), l}),
                         mv::Builtin::Read.retTy()));
}

mv::Stmt builtinCall(const mv::Builtin& target, mv::Expr arg) {
  return build<mv::Call>(&target, listOf({arg}), target.retTy());
}

Constraint declaredAs(const ast::VarDecl* decl, SemType t) {
  return Constraint::Is{
      t, Message("variable ", decl->name->v, " must be assigned a value of type ", t)};
}

// The value is held to the type the renamer records for the name: a repeated declaration checks
// against the first one's type.
mv::Stmt checkVarDecl(const ast::VarDecl* decl, const TypeCheckerCtx& ctx) {
  if (ctx.renaming == nullptr) {
    const Variable var{ctx.typeOf(decl->name)};
    const mv::Expr v = checkValue(decl->value, declaredAs(decl, var.declared), ctx);
    return build<mv::Assign>(variableNode(decl->name, var, var.declared, ctx), v);
  }
  // Renaming as it goes: the value first, then the name, in the renamer's order; the type that
  // the value meets is known beforehand but in one case, settled when the value meets it.
  renamer::Renamer& renaming = *ctx.renaming;
  const SemType written = SemType::apply(decl->varType);
  const std::int32_t name = renaming.nameOf(decl->name);
  const SemType* here = renaming.declaredHere(name);
  Constraint value = declaredAs(decl, here != nullptr ? *here : written);
  ctx.pendingName = name;
  ctx.pendingValue = here != nullptr ? nullptr : &value;
  const mv::Expr v = checkValue(decl->value, value, ctx);
  ctx.pendingValue = nullptr;
  Variable var;
  var.declared = renaming.addVar(written, decl->name, &var.decl, name);
  return build<mv::Assign>(variableNode(decl->name, var, var.declared, ctx), v);
}

mv::Stmt checkAssign(const ast::Assign* assign, const TypeCheckerCtx& ctx) {
  const mv::LValue l = checkLValue(assign->lhs, Constraint::Unconstrained{}, ctx);
  const mv::Expr r = checkValue(
      assign->value, Constraint::Is{l.ty(), Message("assignment must have type ", {}, {}, l.ty())},
      ctx);
  if (isUnknown(l.ty()) && isUnknown(r.ty()))
    ctx.error(Error::SemanticError{assign->lhs.pos(),
                                   "assignment with both sides of unknown type is illegal"});
  return build<mv::Assign>(l, r);
}

mv::Stmt checkFree(const ast::Free* free, const TypeCheckerCtx& ctx) {
  const mv::Expr v = checkValue(
      free->expr,
      Constraint::IsEither{anyArray(), anyPair(), "free must be applied to an array or pair"}, ctx);
  return builtinCall(mv::Builtin::Free, v);
}

mv::Stmt checkExit(const ast::Exit* exit, const TypeCheckerCtx& ctx) {
  const mv::Expr v =
      checkValue(exit->expr, Constraint::Is{SemType::Int(), "exit value must be int"}, ctx);
  return builtinCall(mv::Builtin::Exit, v);
}

mv::Stmt checkIf(const ast::If* branch, const Constraint& rc, const TypeCheckerCtx& ctx) {
  const mv::Expr c =
      checkValue(branch->cond, Constraint::Is{SemType::Bool(), "if condition must be a bool"}, ctx);
  const mv::List<mv::Stmt> thenBranch = checkStmts(branch->thenStmt, rc, ctx);
  const mv::List<mv::Stmt> elseBranch = checkStmts(branch->elseStmt, rc, ctx);
  return build<mv::If>(c, thenBranch, elseBranch);
}

mv::Stmt checkWhile(const ast::While* loop, const Constraint& rc, const TypeCheckerCtx& ctx) {
  const mv::Expr c = checkValue(
      loop->cond, Constraint::Is{SemType::Bool(), "while condition must be a bool"}, ctx);
  return build<mv::While>(c, checkStmts(loop->body, rc, ctx));
}

void checkStmtInto(ast::Stmt stmt, const Constraint& rc, const TypeCheckerCtx& ctx,
                   std::vector<mv::Stmt>& out) {
  switch (stmt.kind()) {
    case ast::StmtKind::Skip:
      return;
    case ast::StmtKind::VarDecl:
      out.push_back(checkVarDecl(stmt.as<ast::VarDecl>(), ctx));
      return;
    case ast::StmtKind::Assign:
      out.push_back(checkAssign(stmt.as<ast::Assign>(), ctx));
      return;
    case ast::StmtKind::Read:
      out.push_back(checkRead(stmt.as<ast::Read>(), ctx));
      return;
    case ast::StmtKind::Free:
      out.push_back(checkFree(stmt.as<ast::Free>(), ctx));
      return;
    case ast::StmtKind::Return:
      out.push_back(build<mv::Return>(checkValue(stmt.as<ast::Return>()->expr, rc, ctx)));
      return;
    case ast::StmtKind::Exit:
      out.push_back(checkExit(stmt.as<ast::Exit>(), ctx));
      return;
    case ast::StmtKind::Print:
      out.push_back(checkPrint(stmt.as<ast::Print>(), ctx));
      return;
    case ast::StmtKind::If:
      out.push_back(checkIf(stmt.as<ast::If>(), rc, ctx));
      return;
    case ast::StmtKind::While:
      out.push_back(checkWhile(stmt.as<ast::While>(), rc, ctx));
      return;
    case ast::StmtKind::Block:
      // The typed form has no blocks: their statements join the enclosing list.
      checkScopeInto(stmt.as<ast::Block>()->stmt, rc, ctx, out);
      return;
  }
  throw UnexpectedFailure("statement of unexpected kind " +
                          std::string(ast::caseName(stmt.node()->kind)));
}

// The rule of a prefix operator: what its operand must be, and what it gives.
struct UnaryRule {
  SemType operand;
  std::string_view msg;
  SemType result;
  mv::UnaryOperator op;
};

// The rules of the five prefix operators, in the order of their node kinds.
const UnaryRule& unaryRule(ast::Kind kind) {
  static const UnaryRule rules[] = {
      {SemType::Int(), "negation must be applied to an int", SemType::Int(),
       mv::UnaryOperator::Negate},
      {SemType::Bool(), "logical not must be applied to a bool", SemType::Bool(),
       mv::UnaryOperator::Not},
      {anyArray(), "len must be applied to an array", SemType::Int(), mv::UnaryOperator::Len},
      {SemType::Char(), "ord must be applied to a char", SemType::Int(), mv::UnaryOperator::Ord},
      {SemType::Int(), "chr must be applied to an int", SemType::Char(), mv::UnaryOperator::Chr},
  };
  static_assert(static_cast<int>(ast::Kind::Chr) - static_cast<int>(ast::Kind::Negate) == 4);
  const int index = static_cast<int>(kind) - static_cast<int>(ast::Kind::Negate);
  if (index < 0 || index > 4) throw UnexpectedFailure("not a prefix operator");
  return rules[index];
}

mv::Expr checkUnary(ast::UnaryOp node, const Constraint& c, const TypeCheckerCtx& ctx) {
  const UnaryRule& rule = unaryRule(node.kind());
  const mv::Expr x = checkValue(node.x(), Constraint::Is{rule.operand, Message(rule.msg)}, ctx);
  // The result is checked where the operand stands, not at the operator.
  const SemType t = satisfiesFast(rule.result, c, node.x().pos(), ctx);
  return build<mv::UnaryOp>(x, rule.op, t);
}

// The constraint on an operand of `node`: its description followed by `phrase`. Messages are
// built in these helpers rather than in the recursive checks, which keeps the frames of deeply
// nested expressions small.
Constraint operandIs(ast::BinaryOp node, SemType ty, std::string_view phrase) {
  return Constraint::Is{ty, Message(node.name(), {}, phrase)};
}

Constraint operandIsIntOrChar(ast::BinaryOp node) {
  return Constraint::IsEither{
      SemType::Int(), SemType::Char(),
      Message(node.name(), {}, " operator must be applied to an int or char")};
}

constexpr std::string_view sameType = " operator must be applied to values of the same type";

mv::Expr finishBinary(ast::BinaryOp node, mv::Expr x, mv::Expr y, SemType result,
                      const Constraint& c, const TypeCheckerCtx& ctx) {
  const SemType t = satisfiesFast(result, c, node.pos(), ctx);
  return build<mv::BinaryOp>(x, y, mv::fromAst(node), t);
}

// Both operands must be of type `operand`; the operator gives `result`.
mv::Expr checkUniform(ast::BinaryOp node, SemType operand, std::string_view phrase, SemType result,
                      const Constraint& c, const TypeCheckerCtx& ctx) {
  const Constraint both = operandIs(node, operand, phrase);
  const mv::Expr x = checkValue(node.x(), both, ctx);
  const mv::Expr y = checkValue(node.y(), both, ctx);
  return finishBinary(node, x, y, result, c, ctx);
}

// Any left operand; the right one is held to the left one's type.
mv::Expr checkEquality(ast::BinaryOp node, const Constraint& c, const TypeCheckerCtx& ctx) {
  const mv::Expr x = checkValue(node.x(), Constraint::Unconstrained{}, ctx);
  const mv::Expr y = checkValue(node.y(), operandIs(node, x.ty(), sameType), ctx);
  return finishBinary(node, x, y, SemType::Bool(), c, ctx);
}

// An int or char on the left, the same type on the right; an unknown left operand leaves the
// right one only the int-or-char rule.
mv::Expr checkOrdering(ast::BinaryOp node, const Constraint& c, const TypeCheckerCtx& ctx) {
  const mv::Expr x = checkValue(node.x(), operandIsIntOrChar(node), ctx);
  const mv::Expr y = checkValue(
      node.y(), isUnknown(x.ty()) ? operandIsIntOrChar(node) : operandIs(node, x.ty(), sameType),
      ctx);
  return finishBinary(node, x, y, SemType::Bool(), c, ctx);
}

mv::Expr checkCall(const ast::Call* call, const Constraint& c, const TypeCheckerCtx& ctx) {
  const std::size_t count = call->args.size();
  const types::FuncType* called = nullptr;
  std::int32_t decl = -1;
  if (ctx.renaming != nullptr) {
    const renamer::Renamer::Called denoted = ctx.renaming->useFunction(call->name, count);
    called = denoted.func;
    decl = denoted.decl;
  } else {
    called = &ctx.funcType(call->name);
  }
  const types::FuncType& signature = *called;
  const std::size_t params = signature.params.size();
  // A wrong count is reported before anything inside the call.
  if (count != params)
    ctx.error(Error::FunctionParamsMismatch{call->name, static_cast<std::int32_t>(params),
                                            static_cast<std::int32_t>(count), signature});
  const std::size_t mark = ctx.exprParts.size();
  const Message msg("argument type mismatch in function ", call->name->v, {});
  // Arguments beyond the signature are neither checked nor kept.
  for (std::size_t i = 0; i < count && i < params; ++i) {
    const mv::Expr arg = checkValue(call->args[i], Constraint::Is{signature.params[i], msg}, ctx);
    ctx.exprParts.push_back(arg);
  }
  const mv::List<mv::Expr> args = takeList(ctx.exprParts, mark);
  // They are renamed all the same.
  if (ctx.renaming != nullptr) {
    for (std::size_t i = params; i < count; ++i)
      ctx.renaming->renameNode(call->args[i].node());
  }
  const SemType t =
      keptType(signature.returnType, satisfiesFast(signature.returnType, c, call->name->pos, ctx));
  const mv::Ident* target = ctx.shared && decl >= 0 && t == signature.returnType
                                ? ctx.shared->declared(call->name, decl, t)
                                : build<mv::Ident>(call->name->v, call->name->uid, t);
  return build<mv::Call>(target, args, t);
}

// A literal reports a failed check but keeps its own type.
template <typename Liter, typename TypedLiter>
mv::Expr checkLiteral(ast::RValue value, SemType own, const Constraint& c,
                      const TypeCheckerCtx& ctx) {
  const Liter* liter = value.as<Liter>();
  satisfiesFast(own, c, liter->pos, ctx);
  if (ctx.shared) {
    if constexpr (std::is_same_v<TypedLiter, mv::IntLiter>) return ctx.shared->intLiter(liter->v);
    if constexpr (std::is_same_v<TypedLiter, mv::CharLiter>) return ctx.shared->charLiter(liter->v);
    if constexpr (std::is_same_v<TypedLiter, mv::BoolLiter>) return ctx.shared->boolLiter(liter->v);
  }
  return build<TypedLiter>(liter->v, own);
}

mv::Expr checkString(const ast::StrLiter* liter, const Constraint& c, const TypeCheckerCtx& ctx) {
  satisfiesFast(SemType::String(), c, liter->pos, ctx);
  return ctx.shared ? ctx.shared->charArrayOf(liter->v) : toMicroVelkCharArray(liter->v);
}

mv::Expr checkNull(ast::RValue value, const Constraint& c, const TypeCheckerCtx& ctx) {
  return build<mv::NullLiter>(satisfiesFast(anyPair(), c, value.node()->pos, ctx));
}

mv::Expr checkNewPair(const ast::NewPair* pair, const Constraint& c, const TypeCheckerCtx& ctx) {
  // The elements meet the declared pair type only through the pair as a whole, so a mismatch is
  // reported once, at "newpair".
  const mv::Expr fst = checkValue(pair->fst, Constraint::Unconstrained{}, ctx);
  const mv::Expr snd = checkValue(pair->snd, Constraint::Unconstrained{}, ctx);
  const SemType t = satisfiesFast(SemType::Pair(fst.ty(), snd.ty()), c, pair->pos, ctx);
  return build<mv::ArrayLiter>(listOf({fst, snd}), t);
}

mv::Expr checkArrayLiter(const ast::ArrayLiter* liter, const Constraint& c,
                         const TypeCheckerCtx& ctx) {
  SemType running = SemType::Unknown();
  const std::size_t mark = ctx.exprParts.size();
  for (const ast::Expr& elem : liter->elems) {
    const mv::Expr e = checkValue(
        elem, Constraint::IsSymmetricCompatible{running, "array elements must have the same type"},
        ctx);
    ctx.exprParts.push_back(e);
    // The element's node may keep char[] where it was accepted as a string; the running type is
    // the string all the same.
    running = running == SemType::String() && e.ty() == charArray() ? SemType::String() : e.ty();
  }
  const mv::List<mv::Expr> elems = takeList(ctx.exprParts, mark);
  const SemType t = satisfiesFast(SemType::Array(running), c, liter->pos, ctx);
  return build<mv::ArrayLiter>(elems, t);
}

mv::LValue checkIdent(const ast::Ident* ident, const Constraint& c, const TypeCheckerCtx& ctx) {
  const Variable var = variableOf(ident, ctx);
  const SemType t = keptType(var.declared, satisfiesFast(var.declared, c, ident->pos, ctx));
  return variableNode(ident, var, t, ctx);
}

// One ArrayElem node per index, from the inside out; only the outermost meets `c`.
mv::LValue checkArrayElem(const ast::ArrayElem* elem, const Constraint& c,
                          const TypeCheckerCtx& ctx) {
  const Variable var = variableOf(elem->name, ctx);
  const SemType declared = var.declared;
  mv::Expr reached = variableNode(elem->name, var, declared, ctx);
  SemType r = declared;
  const std::size_t n = elem->indices.size();
  for (std::size_t k = 0; k < n; ++k) {
    const ast::Expr index = elem->indices[k];
    const mv::Expr e =
        checkValue(index, Constraint::Is{SemType::Int(), "array index must be an int"}, ctx);
    if (r.kind() == SemType::Case::Array) {
      r = r.elem();
    } else if (!isUnknown(r)) {
      // Reported once per target; the unknown type then lets the later indices pass.
      ctx.error(Error::TypeMismatch{index.pos(), anyArray(), r, "cannot index into a non-array"});
      r = SemType::Unknown();
    }
    const SemType t = k + 1 < n ? r : keptType(r, satisfiesFast(r, c, elem->pos, ctx));
    reached = build<mv::ArrayElem>(reached, e, t);
  }
  return mv::narrow<mv::LValue>(reached);
}

// `fst` (side 0) or `snd` (side 1) of the pair `inner`: element 0 or 1 of its two-element array.
mv::LValue checkPairElem(ast::LValue inner, std::int32_t side, const Constraint& c,
                         const TypeCheckerCtx& ctx) {
  ctx.stack.check();
  const mv::LValue p =
      checkLValue(inner,
                  Constraint::Is{anyPair(), side == 0 ? "fst must be applied to a pair"
                                                      : "snd must be applied to a pair"},
                  ctx);
  SemType t = SemType::Unknown();
  if (p.ty().kind() == SemType::Case::Pair) {
    const SemType elemType = side == 0 ? p.ty().left() : p.ty().right();
    // Reported where the pair stands, not at the keyword.
    t = keptType(elemType, satisfiesFast(elemType, c, inner.pos(), ctx));
  }
  const mv::Expr index =
      ctx.shared ? ctx.shared->intLiter(side) : build<mv::IntLiter>(side, SemType::Int());
  return build<mv::ArrayElem>(p, index, t);
}

}  // namespace

std::string Message::text() const {
  std::string out(head);
  out += utf8(name);
  out += tail;
  if (withType) out += type.toString();
  return out;
}

types::SemType TypeCheckerCtx::typeOf(const ast::Ident* ident) const {
  if (const SemType* found = tables.varType(ident)) return *found;
  throw UnexpectedFailure("type checker: no type recorded for variable " + utf8(ident->v) + " (" +
                          std::to_string(ident->uid) + ")");
}

const types::FuncType& TypeCheckerCtx::funcType(const ast::Ident* ident) const {
  if (const types::FuncType* found = tables.funcType(ident)) return *found;
  throw UnexpectedFailure("type checker: no signature recorded for function " + utf8(ident->v) +
                          " (" + std::to_string(ident->uid) + ")");
}

namespace {

// The rest of moreSpecific, once `a` and `b` are not two different array types.
std::optional<SemType> moreSpecificElement(SemType a, SemType b) {
  if (isUnknown(b)) return a;
  if (isUnknown(a)) return b;
  if (a == b) return a;
  if (a.kind() == SemType::Case::Pair && b.kind() == SemType::Case::Pair) {
    const std::optional<SemType> left = moreSpecific(a.left(), b.left());
    const std::optional<SemType> right = moreSpecific(a.right(), b.right());
    if (!left || !right) return std::nullopt;
    // Most often one side is the whole result (a pair met with `pair`): it is not made again.
    if (*left == a.left() && *right == a.right()) return a;
    if (*left == b.left() && *right == b.right()) return b;
    return SemType::Pair(*left, *right);
  }
  return std::nullopt;
}

}  // namespace

std::optional<SemType> moreSpecific(SemType a, SemType b) {
  // The common cases first: equal types, or one of them unknown.
  if (a == b || isUnknown(b)) return a;
  if (isUnknown(a)) return b;
  // Array types nest as deep as the source writes them: their common layers are peeled off in a
  // loop and put back around the result.
  std::size_t layers = 0;
  while (a.kind() == SemType::Case::Array && b.kind() == SemType::Case::Array && !(a == b)) {
    a = a.elem();
    b = b.elem();
    ++layers;
  }
  std::optional<SemType> fit = moreSpecificElement(a, b);
  if (fit) {
    for (; layers > 0; --layers)
      fit = SemType::Array(*fit);
  }
  return fit;
}

namespace {

// `t` where the type `ty` is required, with no exception for strings and char arrays.
SemType unweakenable(SemType t, SemType ty, const Message& msg, ast::Position pos,
                     const TypeCheckerCtx& ctx) {
  if (const std::optional<SemType> fit = moreSpecific(t, ty)) return *fit;
  ctx.error(Error::TypeMismatch{pos, ty, t, msg.text()});
  return SemType::Unknown();
}

// A char array counts as a string, and (only between array elements) a string as a char array;
// both exceptions hold at the outermost level of the type only.
SemType is(SemType t, SemType ty, const Message& msg, ast::Position pos,
           const TypeCheckerCtx& ctx) {
  if (t == charArray() && ty == SemType::String()) return SemType::String();
  return unweakenable(t, ty, msg, pos, ctx);
}

}  // namespace

SemType satisfies(SemType t, const Constraint& c, ast::Position pos, const TypeCheckerCtx& ctx) {
  switch (c.kind) {
    case Constraint::Kind::Unconstrained:
      return t;
    case Constraint::Kind::Is:
      if (t == c.ty1) return t;
      return is(t, c.ty1, c.msg, pos, ctx);
    case Constraint::Kind::IsSymmetricCompatible:
      if (t == c.ty1) return t;
      if (t == SemType::String() && c.ty1 == charArray()) return SemType::String();
      return is(t, c.ty1, c.msg, pos, ctx);
    case Constraint::Kind::IsUnweakenable:
      return unweakenable(t, c.ty1, c.msg, pos, ctx);
    case Constraint::Kind::IsEither:
      if (const std::optional<SemType> fit = moreSpecific(t, c.ty1)) return *fit;
      if (const std::optional<SemType> fit = moreSpecific(t, c.ty2)) return *fit;
      ctx.error(Error::TypeMismatch{pos, c.ty1, t, c.msg.text()});
      return SemType::Unknown();
    case Constraint::Kind::Never:
      ctx.error(Error::SemanticError{pos, c.msg.text()});
      return SemType::Unknown();
  }
  throw UnexpectedFailure("constraint of unknown kind");
}

const mv::ArrayLiter* toMicroVelkCharArray(std::u16string_view text) {
  std::vector<mv::Expr> chars;
  chars.reserve(text.size());
  for (char16_t ch : text)
    chars.push_back(build<mv::CharLiter>(ch, SemType::Char()));
  return build<mv::ArrayLiter>(listOf(std::span<const mv::Expr>(chars)), SemType::String());
}

namespace {

// The values made of other values (and the rarer leaves), out of line: most values checked are
// names and literals, whose check then keeps a small frame.
[[gnu::noinline]] mv::Expr checkComposite(ast::RValue value, const Constraint& c,
                                          const TypeCheckerCtx& ctx) {
  ctx.stack.check();
  switch (value.kind()) {
    case ast::RValueKind::IntLiter:
    case ast::RValueKind::BoolLiter:
    case ast::RValueKind::CharLiter:
    case ast::RValueKind::Ident:
      break;  // checkValue's own
    case ast::RValueKind::StrLiter:
      return checkString(value.as<ast::StrLiter>(), c, ctx);
    case ast::RValueKind::PairLiter:
      return checkNull(value, c, ctx);
    case ast::RValueKind::ArrayLiter:
      return checkArrayLiter(value.as<ast::ArrayLiter>(), c, ctx);
    case ast::RValueKind::NewPair:
      return checkNewPair(value.as<ast::NewPair>(), c, ctx);
    case ast::RValueKind::Call:
      return checkCall(value.as<ast::Call>(), c, ctx);
    case ast::RValueKind::Parens:
      return checkValue(value.as<ast::Parens>()->expr, c, ctx);
    case ast::RValueKind::ArrayElem:
    case ast::RValueKind::Fst:
    case ast::RValueKind::Snd:
      return checkLValue(ast::narrow<ast::LValue>(value), c, ctx);
    case ast::RValueKind::Negate:
    case ast::RValueKind::Not:
    case ast::RValueKind::Len:
    case ast::RValueKind::Ord:
    case ast::RValueKind::Chr:
      return checkUnary(ast::narrow<ast::UnaryOp>(value), c, ctx);
    case ast::RValueKind::Add:
    case ast::RValueKind::Sub:
    case ast::RValueKind::Mul:
    case ast::RValueKind::Div:
    case ast::RValueKind::Mod:
      return checkUniform(ast::narrow<ast::BinaryOp>(value), SemType::Int(),
                          " operator must be applied to an int", SemType::Int(), c, ctx);
    case ast::RValueKind::Eq:
    case ast::RValueKind::Neq:
      return checkEquality(ast::narrow<ast::BinaryOp>(value), c, ctx);
    case ast::RValueKind::Greater:
    case ast::RValueKind::GreaterEq:
    case ast::RValueKind::Less:
    case ast::RValueKind::LessEq:
      return checkOrdering(ast::narrow<ast::BinaryOp>(value), c, ctx);
    case ast::RValueKind::And:
    case ast::RValueKind::Or:
      return checkUniform(ast::narrow<ast::BinaryOp>(value), SemType::Bool(),
                          " operator must be applied to a bool", SemType::Bool(), c, ctx);
  }
  throw UnexpectedFailure("right value of unexpected kind " +
                          std::string(ast::caseName(value.node()->kind)));
}

}  // namespace

mv::Expr checkValue(ast::RValue value, const Constraint& c, const TypeCheckerCtx& ctx) {
  switch (value.kind()) {
    case ast::RValueKind::IntLiter:
      return checkLiteral<ast::IntLiter, mv::IntLiter>(value, SemType::Int(), c, ctx);
    case ast::RValueKind::BoolLiter:
      return checkLiteral<ast::BoolLiter, mv::BoolLiter>(value, SemType::Bool(), c, ctx);
    case ast::RValueKind::CharLiter:
      return checkLiteral<ast::CharLiter, mv::CharLiter>(value, SemType::Char(), c, ctx);
    case ast::RValueKind::Ident:
      return checkIdent(value.as<ast::Ident>(), c, ctx);
    case ast::RValueKind::StrLiter:
    case ast::RValueKind::PairLiter:
    case ast::RValueKind::ArrayLiter:
    case ast::RValueKind::NewPair:
    case ast::RValueKind::Call:
    case ast::RValueKind::Parens:
    case ast::RValueKind::ArrayElem:
    case ast::RValueKind::Fst:
    case ast::RValueKind::Snd:
    case ast::RValueKind::Negate:
    case ast::RValueKind::Not:
    case ast::RValueKind::Len:
    case ast::RValueKind::Ord:
    case ast::RValueKind::Chr:
    case ast::RValueKind::Add:
    case ast::RValueKind::Sub:
    case ast::RValueKind::Mul:
    case ast::RValueKind::Div:
    case ast::RValueKind::Mod:
    case ast::RValueKind::Eq:
    case ast::RValueKind::Neq:
    case ast::RValueKind::Greater:
    case ast::RValueKind::GreaterEq:
    case ast::RValueKind::Less:
    case ast::RValueKind::LessEq:
    case ast::RValueKind::And:
    case ast::RValueKind::Or:
      return checkComposite(value, c, ctx);
  }
  throw UnexpectedFailure("right value of unexpected kind " +
                          std::string(ast::caseName(value.node()->kind)));
}

mv::LValue checkLValue(ast::LValue target, const Constraint& c, const TypeCheckerCtx& ctx) {
  switch (target.kind()) {
    case ast::LValueKind::Ident:
      return checkIdent(target.as<ast::Ident>(), c, ctx);
    case ast::LValueKind::ArrayElem:
      return checkArrayElem(target.as<ast::ArrayElem>(), c, ctx);
    case ast::LValueKind::Fst:
      return checkPairElem(target.as<ast::Fst>()->elem, 0, c, ctx);
    case ast::LValueKind::Snd:
      return checkPairElem(target.as<ast::Snd>()->elem, 1, c, ctx);
  }
  throw UnexpectedFailure("assignment target of unexpected kind " +
                          std::string(ast::caseName(target.node()->kind)));
}

std::vector<mv::Stmt> checkStmt(ast::Stmt stmt, const Constraint& rc, const TypeCheckerCtx& ctx) {
  std::vector<mv::Stmt> out;
  checkStmtInto(stmt, rc, ctx, out);
  return out;
}

namespace {

// A function declared twice under one name resolves to the first declaration's `signature`.
const mv::FuncDecl* checkFunction(const ast::FuncDecl* func, const types::FuncType& signature,
                                  const TypeCheckerCtx& ctx) {
  std::vector<const mv::Ident*> params;
  params.reserve(func->params.size());
  for (std::size_t i = 0; i < func->params.size() && i < signature.params.size(); ++i) {
    const ast::Ident* name = func->params[i]->name;
    params.push_back(build<mv::Ident>(name->v, name->uid, signature.params[i]));
  }
  const Constraint rc =
      Constraint::Is{signature.returnType,
                     Message("function ", func->name->v, " must return ", signature.returnType)};
  const mv::List<mv::Stmt> body = checkStmts(func->body, rc, ctx);
  return build<mv::FuncDecl>(build<mv::Ident>(func->name->v, func->name->uid, signature.returnType),
                             listOf(std::span<const mv::Ident* const>(params)), body);
}

const Constraint& mainReturn() {
  static const Constraint never = Constraint::Never{"main function must not return"};
  return never;
}

}  // namespace

const mv::Program* check(const ast::Program* program, const TypeCheckerCtx& ctx) {
  const NodePool pool;
  std::vector<const mv::FuncDecl*> funcs;
  funcs.reserve(program->funcs.size());
  for (const ast::FuncDecl* func : program->funcs)
    funcs.push_back(checkFunction(func, ctx.funcType(func->name), ctx));
  const mv::List<mv::Stmt> stmts = checkStmts(program->main, mainReturn(), ctx);
  return build<mv::Program>(listOf(std::span<const mv::FuncDecl* const>(funcs)),
                            listOf(std::span<const mv::Stmt>(stmts)));
}

const mv::Program* analyse(const ast::Program* program, std::vector<Error>& errors) {
  const NodePool pool;
  const renamer::Tables none;
  renamer::Renamer renaming(nullptr, errors);
  std::vector<Error> typeErrors;
  SharedNodes shared;
  TypeCheckerCtx ctx{none, typeErrors};
  ctx.shared = &shared;
  ctx.renaming = &renaming;

  renaming.declareFunctions(program);
  std::vector<const mv::FuncDecl*> funcs;
  funcs.reserve(program->funcs.size());
  for (std::size_t f = 0; f < program->funcs.size(); ++f) {
    // The parameters in a scope of their own, around the body's (as renamer::rename has them).
    const ast::FuncDecl* func = program->funcs[f];
    const renamer::Renamer::Mark params = renaming.open();
    for (const ast::Param* param : func->params)
      renaming.addVar(SemType::apply(param->paramType), param->name);
    funcs.push_back(checkFunction(func, renaming.signatureOf(f), ctx));
    renaming.close(params);
  }
  std::vector<mv::Stmt> stmts;
  stmts.reserve(program->main.size());
  for (const ast::Stmt& stmt : program->main)
    checkStmtInto(stmt, mainReturn(), ctx, stmts);

  errors.insert(errors.end(), std::make_move_iterator(typeErrors.begin()),
                std::make_move_iterator(typeErrors.end()));
  return build<mv::Program>(listOf(std::span<const mv::FuncDecl* const>(funcs)),
                            listOf(std::span<const mv::Stmt>(stmts)));
}

}  // namespace velk::typeChecker
