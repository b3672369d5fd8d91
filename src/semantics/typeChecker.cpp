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
#include "support/text.h"

namespace velk::typeChecker {

namespace {

namespace mv = microVelk;
using types::SemType;

// Typed nodes own nothing (their lists are views into the arena), so they need no destructor.
template <typename T, typename... Args>
const T* build(Arena& arena, Args&&... args) {
  static_assert(std::is_trivially_destructible_v<T>);
  return arena.make<T>(std::forward<Args>(args)...);
}
template <typename T, typename... Args>
const T* build(Checker& checker, Args&&... args) {
  return build<T>(checker.arena, std::forward<Args>(args)...);
}

// A list of the given parts, copied next to the nodes.
template <typename T>
mv::List<T> listOf(Arena& arena, std::span<const T> parts) {
  return mv::List<T>::in(arena, parts);
}
template <typename T>
mv::List<T> listOf(Checker& checker, std::span<const T> parts) {
  return listOf(checker.arena, parts);
}
template <typename T>
mv::List<T> listOf(Checker& checker, std::initializer_list<T> parts) {
  return listOf(checker, std::span<const T>(parts.begin(), parts.size()));
}

// The parts gathered on `stack` since it was `mark` long, as a list; they leave the stack.
template <typename T>
mv::List<T> takeList(Arena& arena, std::vector<T>& stack, std::size_t mark) {
  const mv::List<T> list =
      listOf(arena, std::span<const T>(stack.data() + mark, stack.size() - mark));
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

// `satisfies`, with the commonest cases decided in line: no requirement, or the very type
// required.
[[gnu::always_inline]] inline SemType satisfiesFast(SemType t, const Constraint& c,
                                                    ast::Position pos, Checker& checker) {
  if (c.kind == Constraint::Kind::Unconstrained) return t;
  if ((c.kind == Constraint::Kind::Is || c.kind == Constraint::Kind::IsSymmetricCompatible) &&
      t == c.ty1)
    return t;
  return satisfies(t, c, pos, checker.ctx);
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
  SharedNodes(Arena& arena, const renamer::Tables& tables) : arena_(arena), tables_(tables) {}

  const mv::IntLiter* intLiter(std::int32_t v) {
    if (v < 0 || v >= static_cast<std::int32_t>(ints_.size()))
      return build<mv::IntLiter>(arena_, v, SemType::Int());
    const mv::IntLiter*& node = ints_[static_cast<std::size_t>(v)];
    if (node == nullptr) node = build<mv::IntLiter>(arena_, v, SemType::Int());
    return node;
  }
  const mv::CharLiter* charLiter(char16_t v) {
    if (v >= chars_.size()) return build<mv::CharLiter>(arena_, v, SemType::Char());
    const mv::CharLiter*& node = chars_[v];
    if (node == nullptr) node = build<mv::CharLiter>(arena_, v, SemType::Char());
    return node;
  }
  const mv::BoolLiter* boolLiter(bool v) {
    const mv::BoolLiter*& node = bools_[v ? 1 : 0];
    if (node == nullptr) node = build<mv::BoolLiter>(arena_, v, SemType::Bool());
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
    return build<mv::ArrayLiter>(arena_, takeList(arena_, parts_, 0), SemType::String());
  }
  // The text of `ident` in UTF-8, in the typed program's arena: made once for every identifier of
  // the same text, which the renamer numbered once.
  std::string_view name(const ast::Ident* ident) {
    const std::int32_t number = tables_.nameNumber(ident->v, recent_);
    if (number < 0) return arena_.copy(text::encodeUtf8(ident->v));
    const auto k = static_cast<std::size_t>(number);
    if (names_.size() <= k) names_.resize(std::max(2 * names_.size(), k + 1));
    if (names_[k].empty()) names_[k] = arena_.copy(text::encodeUtf8(ident->v));
    return names_[k];
  }
  // The name `ident` of the variable `var` with its declared type.
  const mv::Ident* declared(const ast::Ident* ident, const renamer::Tables::Variable& var) {
    const auto decl = static_cast<std::size_t>(var.decl) - identsBase_;
    if (decl < idents_.size() && idents_[decl] != nullptr) return idents_[decl];
    return declareNew(ident, var);
  }
  // Forgets the typed names of every variable met so far (see Tables::forgetVariables).
  void forgetVariables() {
    identsBase_ = tables_.variableCount();
    idents_.clear();
  }

 private:
  // The first use of a declaration's name; out of line, so that the common case stays small
  // where it is inlined.
  [[gnu::noinline]] const mv::Ident* declareNew(const ast::Ident* ident,
                                                const renamer::Tables::Variable& var) {
    if (static_cast<std::size_t>(var.decl) < identsBase_)
      throw UnexpectedFailure("a forgotten variable was met again");
    const auto decl = static_cast<std::size_t>(var.decl) - identsBase_;
    if (idents_.size() <= decl) idents_.resize(std::max(2 * idents_.size(), decl + 1));
    return idents_[decl] = build<mv::Ident>(arena_, name(ident), ident->uid, var.ty());
  }

  Arena& arena_;
  const renamer::Tables& tables_;
  renamer::NameTable::Recent recent_;    // the names looked up last, for `name`
  std::vector<std::string_view> names_;  // by name number
  std::array<const mv::IntLiter*, 1024> ints_{};
  std::array<const mv::CharLiter*, 128> chars_{};
  const mv::BoolLiter* bools_[2] = {nullptr, nullptr};
  std::vector<std::pair<std::u16string, const mv::ArrayLiter*>> texts_;
  std::vector<mv::Expr> parts_;           // the characters of the text being made
  std::vector<const mv::Ident*> idents_;  // by declaration number, from `identsBase_` on
  std::size_t identsBase_ = 0;
};

namespace {

// A fixed text as a string literal, shared.
mv::Expr fixedText(std::u16string_view text, Checker& checker) {
  return checker.shared().fixedText(text);
}

// The typed name of a variable of type `t`: shared when `t` is the declared type.
const mv::Ident* variableNode(const ast::Ident* ident, const renamer::Tables::Variable& var,
                              SemType t, Checker& checker) {
  if (t.id() == var.typeId) return checker.shared().declared(ident, var);
  return build<mv::Ident>(checker, checker.shared().name(ident), ident->uid, t);
}

mv::Stmt printCall(const mv::Builtin& target, std::u16string_view format, mv::Expr value,
                   Checker& checker) {
  return build<mv::Call>(checker, &target, listOf(checker, {fixedText(format, checker), value}),
                         target.retTy());
}

// The printf format of a printed value, chosen by its type.
std::u16string_view printFormat(SemType t) {
  if (t == SemType::Bool() || t == SemType::String()) return u"%s";
  if (t == charArray()) return u"%.*s";
  if (t == SemType::Char()) return u"%c";
  if (t == SemType::Int()) return u"%d";
  return u"%p";
}

void checkStmtInto(ast::Stmt stmt, const Constraint& rc, Checker& checker,
                   std::vector<mv::Stmt>& out);

void checkStmtsInto(const ast::Stmts& stmts, const Constraint& rc, Checker& checker,
                    std::vector<mv::Stmt>& out) {
  for (const ast::Stmt& stmt : stmts)
    checkStmtInto(stmt, rc, checker, out);
}

mv::List<mv::Stmt> checkStmts(const ast::Stmts& stmts, const Constraint& rc, Checker& checker) {
  const std::size_t mark = checker.stmtParts.size();
  checkStmtsInto(stmts, rc, checker, checker.stmtParts);
  return takeList(checker.arena, checker.stmtParts, mark);
}

mv::Stmt checkPrint(const ast::Print* print, Checker& checker) {
  const mv::Expr v = checkValue(print->expr, Constraint::Unconstrained{}, checker);
  std::u16string format(printFormat(v.ty()));
  if (print->newline) format += u'\n';
  if (v.ty() == SemType::Bool()) {
    const mv::List<mv::Stmt> thenBranch = listOf(
        checker, {printCall(mv::Builtin::Printf, format, fixedText(u"true", checker), checker)});
    const mv::List<mv::Stmt> elseBranch = listOf(
        checker, {printCall(mv::Builtin::Printf, format, fixedText(u"false", checker), checker)});
    return build<mv::If>(checker, v, thenBranch, elseBranch);
  }
  if (v.ty() == charArray()) return printCall(mv::Builtin::PrintCharArray, format, v, checker);
  return printCall(mv::Builtin::Printf, format, v, checker);
}

mv::Stmt checkRead(const ast::Read* read, Checker& checker) {
  const mv::LValue l = checkLValue(read->lhs, Constraint::Unconstrained{}, checker);
  std::u16string_view format = u" %c";
  if (isUnknown(l.ty())) {
    checker.ctx.error(Error::SemanticError{read->lhs.pos(),
                                           "cannot read into a destination with an unknown type"});
  } else {
    const SemType t = satisfiesFast(l.ty(),
                                    Constraint::IsEither{SemType::Int(), SemType::Char(),
                                                         "read must be applied to an int or char"},
                                    read->lhs.pos(), checker);
    if (t == SemType::Int()) format = u" %d";
  }
  return build<mv::Assign>(
      checker, l,
      build<mv::Call>(checker, &mv::Builtin::Read,
                      listOf<mv::Expr>(checker, {fixedText(format, checker), l}),
                      mv::Builtin::Read.retTy()));
}

mv::Stmt builtinCall(const mv::Builtin& target, mv::Expr arg, Checker& checker) {
  return build<mv::Call>(checker, &target, listOf(checker, {arg}), target.retTy());
}

Constraint declaredAs(const ast::VarDecl* decl, SemType t) {
  return Constraint::Is{
      t, Message("variable ", decl->name->v, " must be assigned a value of type ", t)};
}

// The value is held to the type the renamer records for the name: a repeated declaration checks
// against the first one's type, and `int x = x` with no outer x, where the value declared the
// name, against the unknown type.
mv::Stmt checkVarDecl(const ast::VarDecl* decl, Checker& checker) {
  const renamer::Tables::Variable& var = checker.variable(decl->name);
  const mv::Expr v = checkValue(decl->value, declaredAs(decl, var.ty()), checker);
  return build<mv::Assign>(checker, checker.shared().declared(decl->name, var), v);
}

mv::Stmt checkAssign(const ast::Assign* assign, Checker& checker) {
  const mv::LValue l = checkLValue(assign->lhs, Constraint::Unconstrained{}, checker);
  const mv::Expr r = checkValue(
      assign->value, Constraint::Is{l.ty(), Message("assignment must have type ", {}, {}, l.ty())},
      checker);
  if (isUnknown(l.ty()) && isUnknown(r.ty()))
    checker.ctx.error(Error::SemanticError{
        assign->lhs.pos(), "assignment with both sides of unknown type is illegal"});
  return build<mv::Assign>(checker, l, r);
}

mv::Stmt checkFree(const ast::Free* free, Checker& checker) {
  const mv::Expr v = checkValue(
      free->expr,
      Constraint::IsEither{anyArray(), anyPair(), "free must be applied to an array or pair"},
      checker);
  return builtinCall(mv::Builtin::Free, v, checker);
}

mv::Stmt checkExit(const ast::Exit* exit, Checker& checker) {
  const mv::Expr v =
      checkValue(exit->expr, Constraint::Is{SemType::Int(), "exit value must be int"}, checker);
  return builtinCall(mv::Builtin::Exit, v, checker);
}

mv::Stmt checkIf(const ast::If* branch, const Constraint& rc, Checker& checker) {
  const mv::Expr c = checkValue(
      branch->cond, Constraint::Is{SemType::Bool(), "if condition must be a bool"}, checker);
  const mv::List<mv::Stmt> thenBranch = checkStmts(branch->thenStmt, rc, checker);
  const mv::List<mv::Stmt> elseBranch = checkStmts(branch->elseStmt, rc, checker);
  return build<mv::If>(checker, c, thenBranch, elseBranch);
}

mv::Stmt checkWhile(const ast::While* loop, const Constraint& rc, Checker& checker) {
  const mv::Expr c = checkValue(
      loop->cond, Constraint::Is{SemType::Bool(), "while condition must be a bool"}, checker);
  return build<mv::While>(checker, c, checkStmts(loop->body, rc, checker));
}

void checkStmtInto(ast::Stmt stmt, const Constraint& rc, Checker& checker,
                   std::vector<mv::Stmt>& out) {
  checker.stack.check();
  switch (stmt.kind()) {
    case ast::StmtKind::Skip:
      return;
    case ast::StmtKind::VarDecl:
      out.push_back(checkVarDecl(stmt.as<ast::VarDecl>(), checker));
      return;
    case ast::StmtKind::Assign:
      out.push_back(checkAssign(stmt.as<ast::Assign>(), checker));
      return;
    case ast::StmtKind::Read:
      out.push_back(checkRead(stmt.as<ast::Read>(), checker));
      return;
    case ast::StmtKind::Free:
      out.push_back(checkFree(stmt.as<ast::Free>(), checker));
      return;
    case ast::StmtKind::Return:
      out.push_back(
          build<mv::Return>(checker, checkValue(stmt.as<ast::Return>()->expr, rc, checker)));
      return;
    case ast::StmtKind::Exit:
      out.push_back(checkExit(stmt.as<ast::Exit>(), checker));
      return;
    case ast::StmtKind::Print:
      out.push_back(checkPrint(stmt.as<ast::Print>(), checker));
      return;
    case ast::StmtKind::If:
      out.push_back(checkIf(stmt.as<ast::If>(), rc, checker));
      return;
    case ast::StmtKind::While:
      out.push_back(checkWhile(stmt.as<ast::While>(), rc, checker));
      return;
    case ast::StmtKind::Block:
      // The typed form has no blocks: their statements join the enclosing list.
      checkStmtsInto(stmt.as<ast::Block>()->stmt, rc, checker, out);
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
};

UnaryRule unaryRule(mv::UnaryOperator op) {
  switch (op) {
    case mv::UnaryOperator::Negate:
      return {SemType::Int(), "negation must be applied to an int", SemType::Int()};
    case mv::UnaryOperator::Not:
      return {SemType::Bool(), "logical not must be applied to a bool", SemType::Bool()};
    case mv::UnaryOperator::Len:
      return {anyArray(), "len must be applied to an array", SemType::Int()};
    case mv::UnaryOperator::Ord:
      return {SemType::Char(), "ord must be applied to a char", SemType::Int()};
    case mv::UnaryOperator::Chr:
      return {SemType::Int(), "chr must be applied to an int", SemType::Char()};
  }
  throw UnexpectedFailure("unknown prefix operator");
}

mv::Expr checkUnary(ast::UnaryOp node, const Constraint& c, Checker& checker) {
  const mv::UnaryOperator op = mv::fromAst(node);
  const UnaryRule rule = unaryRule(op);
  const mv::Expr x = checkValue(node.x(), Constraint::Is{rule.operand, Message(rule.msg)}, checker);
  // The result is checked where the operand stands, not at the operator.
  const SemType t = satisfiesFast(rule.result, c, node.x().pos(), checker);
  return build<mv::UnaryOp>(checker, x, op, t);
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
                      const Constraint& c, Checker& checker) {
  const SemType t = satisfiesFast(result, c, node.pos(), checker);
  return build<mv::BinaryOp>(checker, x, y, mv::fromAst(node), t);
}

// Both operands must be of type `operand`; the operator gives `result`.
mv::Expr checkUniform(ast::BinaryOp node, SemType operand, std::string_view phrase, SemType result,
                      const Constraint& c, Checker& checker) {
  const Constraint both = operandIs(node, operand, phrase);
  const mv::Expr x = checkValue(node.x(), both, checker);
  const mv::Expr y = checkValue(node.y(), both, checker);
  return finishBinary(node, x, y, result, c, checker);
}

// Any left operand; the right one is held to the left one's type.
mv::Expr checkEquality(ast::BinaryOp node, const Constraint& c, Checker& checker) {
  const mv::Expr x = checkValue(node.x(), Constraint::Unconstrained{}, checker);
  const mv::Expr y = checkValue(node.y(), operandIs(node, x.ty(), sameType), checker);
  return finishBinary(node, x, y, SemType::Bool(), c, checker);
}

// An int or char on the left, the same type on the right; an unknown left operand leaves the
// right one only the int-or-char rule.
mv::Expr checkOrdering(ast::BinaryOp node, const Constraint& c, Checker& checker) {
  const mv::Expr x = checkValue(node.x(), operandIsIntOrChar(node), checker);
  const mv::Expr y = checkValue(
      node.y(), isUnknown(x.ty()) ? operandIsIntOrChar(node) : operandIs(node, x.ty(), sameType),
      checker);
  return finishBinary(node, x, y, SemType::Bool(), c, checker);
}

mv::Expr checkCall(const ast::Call* call, const Constraint& c, Checker& checker) {
  const std::size_t count = call->args.size();
  const types::FuncType& signature = checker.ctx.funcType(call->name);
  const std::size_t params = signature.params.size();
  // A wrong count is reported before anything inside the call.
  if (count != params)
    checker.ctx.error(Error::FunctionParamsMismatch{call->name, static_cast<std::int32_t>(params),
                                                    static_cast<std::int32_t>(count), signature});
  const std::size_t mark = checker.exprParts.size();
  const Message msg("argument type mismatch in function ", call->name->v, {});
  // Arguments beyond the signature are neither checked nor kept.
  for (std::size_t i = 0; i < count && i < params; ++i) {
    const mv::Expr arg =
        checkValue(call->args[i], Constraint::Is{signature.params[i], msg}, checker);
    checker.exprParts.push_back(arg);
  }
  const mv::List<mv::Expr> args = takeList(checker.arena, checker.exprParts, mark);
  const SemType t = keptType(signature.returnType,
                             satisfiesFast(signature.returnType, c, call->name->pos, checker));
  return build<mv::Call>(
      checker, build<mv::Ident>(checker, checker.shared().name(call->name), call->name->uid, t),
      args, t);
}

// A literal reports a failed check but keeps its own type.
template <typename Liter, typename TypedLiter>
mv::Expr checkLiteral(ast::RValue value, SemType own, const Constraint& c, Checker& checker) {
  const Liter* liter = value.as<Liter>();
  satisfiesFast(own, c, liter->pos, checker);
  if constexpr (std::is_same_v<TypedLiter, mv::IntLiter>)
    return checker.shared().intLiter(liter->v);
  if constexpr (std::is_same_v<TypedLiter, mv::CharLiter>)
    return checker.shared().charLiter(liter->v);
  if constexpr (std::is_same_v<TypedLiter, mv::BoolLiter>)
    return checker.shared().boolLiter(liter->v);
}

mv::Expr checkString(const ast::StrLiter* liter, const Constraint& c, Checker& checker) {
  satisfiesFast(SemType::String(), c, liter->pos, checker);
  return checker.shared().charArrayOf(liter->v);
}

mv::Expr checkNull(ast::RValue value, const Constraint& c, Checker& checker) {
  return build<mv::NullLiter>(checker, satisfiesFast(anyPair(), c, value.node()->pos, checker));
}

mv::Expr checkNewPair(const ast::NewPair* pair, const Constraint& c, Checker& checker) {
  // The elements meet the declared pair type only through the pair as a whole, so a mismatch is
  // reported once, at "newpair".
  const mv::Expr fst = checkValue(pair->fst, Constraint::Unconstrained{}, checker);
  const mv::Expr snd = checkValue(pair->snd, Constraint::Unconstrained{}, checker);
  const SemType t = satisfiesFast(SemType::Pair(fst.ty(), snd.ty()), c, pair->pos, checker);
  return build<mv::ArrayLiter>(checker, listOf(checker, {fst, snd}), t);
}

mv::Expr checkArrayLiter(const ast::ArrayLiter* liter, const Constraint& c, Checker& checker) {
  SemType running = SemType::Unknown();
  const std::size_t mark = checker.exprParts.size();
  for (const ast::Expr& elem : liter->elems) {
    const mv::Expr e = checkValue(
        elem, Constraint::IsSymmetricCompatible{running, "array elements must have the same type"},
        checker);
    checker.exprParts.push_back(e);
    // The element's node may keep char[] where it was accepted as a string; the running type is
    // the string all the same.
    running = running == SemType::String() && e.ty() == charArray() ? SemType::String() : e.ty();
  }
  const mv::List<mv::Expr> elems = takeList(checker.arena, checker.exprParts, mark);
  const SemType t = satisfiesFast(SemType::Array(running), c, liter->pos, checker);
  return build<mv::ArrayLiter>(checker, elems, t);
}

mv::LValue checkIdent(const ast::Ident* ident, const Constraint& c, Checker& checker) {
  const renamer::Tables::Variable& var = checker.variable(ident);
  const SemType declared = var.ty();
  const SemType t = keptType(declared, satisfiesFast(declared, c, ident->pos, checker));
  return variableNode(ident, var, t, checker);
}

// One ArrayElem node per index, from the inside out; only the outermost meets `c`.
mv::LValue checkArrayElem(const ast::ArrayElem* elem, const Constraint& c, Checker& checker) {
  const renamer::Tables::Variable& var = checker.variable(elem->name);
  const SemType declared = var.ty();
  mv::Expr reached = checker.shared().declared(elem->name, var);
  SemType r = declared;
  const std::size_t n = elem->indices.size();
  for (std::size_t k = 0; k < n; ++k) {
    const ast::Expr index = elem->indices[k];
    const mv::Expr e =
        checkValue(index, Constraint::Is{SemType::Int(), "array index must be an int"}, checker);
    if (r.kind() == SemType::Case::Array) {
      r = r.elem();
    } else if (!isUnknown(r)) {
      // Reported once per target; the unknown type then lets the later indices pass.
      checker.ctx.error(
          Error::TypeMismatch{index.pos(), anyArray(), r, "cannot index into a non-array"});
      r = SemType::Unknown();
    }
    const SemType t = k + 1 < n ? r : keptType(r, satisfiesFast(r, c, elem->pos, checker));
    reached = build<mv::ArrayElem>(checker, reached, e, t);
  }
  return mv::narrow<mv::LValue>(reached);
}

// `fst` (side 0) or `snd` (side 1) of the pair `inner`: element 0 or 1 of its two-element array.
mv::LValue checkPairElem(ast::LValue inner, std::int32_t side, const Constraint& c,
                         Checker& checker) {
  checker.stack.check();
  const mv::LValue p =
      checkLValue(inner,
                  Constraint::Is{anyPair(), side == 0 ? "fst must be applied to a pair"
                                                      : "snd must be applied to a pair"},
                  checker);
  SemType t = SemType::Unknown();
  if (p.ty().kind() == SemType::Case::Pair) {
    const SemType elemType = side == 0 ? p.ty().left() : p.ty().right();
    // Reported where the pair stands, not at the keyword.
    t = keptType(elemType, satisfiesFast(elemType, c, inner.pos(), checker));
  }
  const mv::Expr index = checker.shared().intLiter(side);
  return build<mv::ArrayElem>(checker, p, index, t);
}

}  // namespace

std::string Message::text() const {
  std::string out(head);
  out += utf8(name);
  out += tail;
  if (withType) out += type.toString();
  return out;
}

const renamer::Tables::Variable& Checker::variable(const ast::Ident* ident) {
  if (const renamer::Tables::Variable* found = ctx.tables.variable(ident, names_)) return *found;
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

const mv::ArrayLiter* toMicroVelkCharArray(std::u16string_view text, Checker& checker) {
  return checker.shared().charArrayOf(text);
}

namespace {

// The values made of other values (and the rarer leaves), out of line: most values checked are
// names and literals, whose check then keeps a small frame.
[[gnu::noinline]] mv::Expr checkComposite(ast::RValue value, const Constraint& c,
                                          Checker& checker) {
  checker.stack.check();
  switch (value.kind()) {
    case ast::RValueKind::IntLiter:
    case ast::RValueKind::BoolLiter:
    case ast::RValueKind::CharLiter:
    case ast::RValueKind::Ident:
      break;  // checkValue's own
    case ast::RValueKind::StrLiter:
      return checkString(value.as<ast::StrLiter>(), c, checker);
    case ast::RValueKind::PairLiter:
      return checkNull(value, c, checker);
    case ast::RValueKind::ArrayLiter:
      return checkArrayLiter(value.as<ast::ArrayLiter>(), c, checker);
    case ast::RValueKind::NewPair:
      return checkNewPair(value.as<ast::NewPair>(), c, checker);
    case ast::RValueKind::Call:
      return checkCall(value.as<ast::Call>(), c, checker);
    case ast::RValueKind::Parens:
      return checkValue(value.as<ast::Parens>()->expr, c, checker);
    case ast::RValueKind::ArrayElem:
    case ast::RValueKind::Fst:
    case ast::RValueKind::Snd:
      return checkLValue(ast::narrow<ast::LValue>(value), c, checker);
    case ast::RValueKind::Negate:
    case ast::RValueKind::Not:
    case ast::RValueKind::Len:
    case ast::RValueKind::Ord:
    case ast::RValueKind::Chr:
      return checkUnary(ast::narrow<ast::UnaryOp>(value), c, checker);
    case ast::RValueKind::Add:
    case ast::RValueKind::Sub:
    case ast::RValueKind::Mul:
    case ast::RValueKind::Div:
    case ast::RValueKind::Mod:
      return checkUniform(ast::narrow<ast::BinaryOp>(value), SemType::Int(),
                          " operator must be applied to an int", SemType::Int(), c, checker);
    case ast::RValueKind::Eq:
    case ast::RValueKind::Neq:
      return checkEquality(ast::narrow<ast::BinaryOp>(value), c, checker);
    case ast::RValueKind::Greater:
    case ast::RValueKind::GreaterEq:
    case ast::RValueKind::Less:
    case ast::RValueKind::LessEq:
      return checkOrdering(ast::narrow<ast::BinaryOp>(value), c, checker);
    case ast::RValueKind::And:
    case ast::RValueKind::Or:
      return checkUniform(ast::narrow<ast::BinaryOp>(value), SemType::Bool(),
                          " operator must be applied to a bool", SemType::Bool(), c, checker);
  }
  throw UnexpectedFailure("right value of unexpected kind " +
                          std::string(ast::caseName(value.node()->kind)));
}

}  // namespace

mv::Expr checkValue(ast::RValue value, const Constraint& c, Checker& checker) {
  switch (value.kind()) {
    case ast::RValueKind::IntLiter:
      return checkLiteral<ast::IntLiter, mv::IntLiter>(value, SemType::Int(), c, checker);
    case ast::RValueKind::BoolLiter:
      return checkLiteral<ast::BoolLiter, mv::BoolLiter>(value, SemType::Bool(), c, checker);
    case ast::RValueKind::CharLiter:
      return checkLiteral<ast::CharLiter, mv::CharLiter>(value, SemType::Char(), c, checker);
    case ast::RValueKind::Ident:
      return checkIdent(value.as<ast::Ident>(), c, checker);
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
      return checkComposite(value, c, checker);
  }
  throw UnexpectedFailure("right value of unexpected kind " +
                          std::string(ast::caseName(value.node()->kind)));
}

mv::LValue checkLValue(ast::LValue target, const Constraint& c, Checker& checker) {
  switch (target.kind()) {
    case ast::LValueKind::Ident:
      return checkIdent(target.as<ast::Ident>(), c, checker);
    case ast::LValueKind::ArrayElem:
      return checkArrayElem(target.as<ast::ArrayElem>(), c, checker);
    case ast::LValueKind::Fst:
      return checkPairElem(target.as<ast::Fst>()->elem, 0, c, checker);
    case ast::LValueKind::Snd:
      return checkPairElem(target.as<ast::Snd>()->elem, 1, c, checker);
  }
  throw UnexpectedFailure("assignment target of unexpected kind " +
                          std::string(ast::caseName(target.node()->kind)));
}

std::vector<mv::Stmt> checkStmt(ast::Stmt stmt, const Constraint& rc, Checker& checker) {
  std::vector<mv::Stmt> out;
  checkStmtInto(stmt, rc, checker, out);
  return out;
}

namespace {

// A function declared twice under one name resolves to the first declaration's `signature`.
const mv::FuncDecl* checkFunction(const ast::FuncDecl* func, const types::FuncType& signature,
                                  Checker& checker) {
  std::vector<const mv::Ident*> params;
  params.reserve(func->params.size());
  for (std::size_t i = 0; i < func->params.size() && i < signature.params.size(); ++i) {
    const ast::Ident* name = func->params[i]->name;
    params.push_back(
        build<mv::Ident>(checker, checker.shared().name(name), name->uid, signature.params[i]));
  }
  const Constraint rc =
      Constraint::Is{signature.returnType,
                     Message("function ", func->name->v, " must return ", signature.returnType)};
  const mv::List<mv::Stmt> body = checkStmts(func->body, rc, checker);
  return build<mv::FuncDecl>(checker,
                             build<mv::Ident>(checker, checker.shared().name(func->name),
                                              func->name->uid, signature.returnType),
                             listOf(checker, std::span<const mv::Ident* const>(params)), body);
}

const Constraint& mainReturn() {
  static const Constraint never = Constraint::Never{"main function must not return"};
  return never;
}

}  // namespace

Checker::Checker(const TypeCheckerCtx& context, Arena& nodes)
    : ctx(context),
      arena(nodes),
      sharedNodes_(std::make_unique<SharedNodes>(nodes, context.tables)) {}

Checker::~Checker() = default;

void Checking::function(const ast::FuncDecl* func) {
  funcs_.push_back(checkFunction(func, checker_.ctx.funcType(func->name), checker_));
}

void Checking::forgetVariables() {
  checker_.shared().forgetVariables();
}

const mv::Program* Checking::main(const ast::Stmts& body) {
  const mv::List<mv::Stmt> stmts = checkStmts(body, mainReturn(), checker_);
  return build<mv::Program>(checker_,
                            listOf(checker_, std::span<const mv::FuncDecl* const>(funcs_)), stmts);
}

const mv::Program* check(const ast::Program* program, const TypeCheckerCtx& ctx, Arena& arena) {
  Checking checking(ctx, arena);
  for (const ast::FuncDecl* func : program->funcs)
    checking.function(func);
  return checking.main(program->main);
}

}  // namespace velk::typeChecker
