#include "semantics/renamer.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <utility>

#include "support/Failure.h"

namespace velk::renamer {

std::string_view toString(IdentType type) {
  switch (type) {
    case IdentType::Func:
      return "Func";
    case IdentType::Var:
      return "Var";
  }
  throw UnexpectedFailure("unknown identifier namespace");
}

// The key packs the code units in place of hashing them one by one; a name longer than the packed
// part adds the rest by FNV-1a, so that long names sharing a beginning spread as well. The final
// mixing spreads names that differ in one unit (f1, f2, ...) over the whole table. Most names are
// short: up to eight units are packed in line.
[[gnu::always_inline]] inline NameTable::Key NameTable::keyOf(std::u16string_view name) {
  Key key;
  const char16_t* units = name.data();
  const auto unit = [units](std::size_t k) { return static_cast<std::uint64_t>(units[k]); };
  switch (name.size()) {
    case 8:
      key.high |= unit(7) << 48;
      [[fallthrough]];
    case 7:
      key.high |= unit(6) << 32;
      [[fallthrough]];
    case 6:
      key.high |= unit(5) << 16;
      [[fallthrough]];
    case 5:
      key.high |= unit(4);
      [[fallthrough]];
    case 4:
      key.low |= unit(3) << 48;
      [[fallthrough]];
    case 3:
      key.low |= unit(2) << 32;
      [[fallthrough]];
    case 2:
      key.low |= unit(1) << 16;
      [[fallthrough]];
    case 1:
      key.low |= unit(0);
      [[fallthrough]];
    case 0:
      key.length = static_cast<std::uint32_t>(name.size());
      key.hash = finish(mix(key));
      return key;
    default:
      return longKeyOf(name);
  }
}

NameTable::Key NameTable::longKeyOf(std::u16string_view name) {
  if (name.size() > std::numeric_limits<std::int32_t>::max())
    throw UnexpectedFailure("a name is too long");
  Key key;
  key.length = static_cast<std::uint32_t>(name.size());
  for (std::size_t k = 0; k < packedUnits; ++k)
    (k < 4 ? key.low : key.high) |= static_cast<std::uint64_t>(name[k]) << (16 * (k % 4));
  std::uint64_t h = mix(key);
  for (std::size_t k = packedUnits; k < name.size(); ++k)
    h = (h ^ name[k]) * 0x100000001B3u;
  key.hash = finish(h);
  return key;
}

[[gnu::always_inline]] inline bool NameTable::Slot::holds(const Key& key,
                                                          std::u16string_view name) const {
  if (low != key.low || high != key.high || length != key.length) return false;
  for (std::size_t k = packedUnits; k < length; ++k)
    if (text[k] != name[k]) return false;
  return true;
}

// The slot holding `name`, or the free slot where it belongs.
[[gnu::always_inline]] inline const NameTable::Slot* NameTable::probe(
    const Key& key, std::u16string_view name) const {
  const std::size_t mask = slots_.size() - 1;
  const Slot* const slots = slots_.data();
  std::size_t at = key.hash & mask;
  while (slots[at].id >= 0 && !slots[at].holds(key, name))
    at = (at + 1) & mask;
  return &slots[at];
}

void NameTable::grow() {
  std::vector<Slot> old = std::move(slots_);
  slots_.assign(old.empty() ? 64 : old.size() * 2, Slot{});
  const std::size_t mask = slots_.size() - 1;
  for (const Slot& slot : old) {
    if (slot.id < 0) continue;
    std::size_t at = keyOf(std::u16string_view(slot.text, slot.length)).hash & mask;
    while (slots_[at].id >= 0)
      at = (at + 1) & mask;
    slots_[at] = slot;
  }
}

std::int32_t NameTable::insert(std::u16string_view name) {
  if (2 * (count_ + 1) > slots_.size()) grow();
  const Key key = keyOf(name);
  Slot& slot = const_cast<Slot&>(*probe(key, name));
  slot.low = key.low;
  slot.high = key.high;
  slot.length = key.length;
  slot.id = static_cast<std::int32_t>(count_++);
  slot.text = name.data();
  return slot.id;
}

std::int32_t NameTable::intern(std::u16string_view name) {
  const auto address = reinterpret_cast<std::uintptr_t>(name.data());
  Recent& recent = recent_[(address * 0x9E3779B97F4A7C15u) >> (64 - recentBits)];
  if (recent.text == name.data() && recent.length == name.size() && recent.id >= 0)
    return recent.id;
  const std::int32_t id = internAnew(name);
  recent = Recent{name.data(), name.size(), id};
  return id;
}

std::int32_t NameTable::internAnew(std::u16string_view name) {
  if (!slots_.empty()) {
    const Slot& slot = *probe(keyOf(name), name);
    if (slot.id >= 0) return slot.id;
  }
  // A new name (its key is made again there, which keeps this path free of spills).
  return insert(name);
}

std::int32_t NameTable::find(std::u16string_view name) const {
  if (slots_.empty()) return -1;
  return probe(keyOf(name), name)->id;
}

Tables::Entry& Tables::slot(std::int32_t name, std::int32_t uid) {
  if (uid < 0) throw UnexpectedFailure("a declaration without a number was recorded");
  if (entries_.size() <= static_cast<std::size_t>(name)) entries_.resize(name + 1);
  std::vector<Entry>& uids = entries_[name];
  // The renamer numbers the declarations of a name in order: each is the next entry.
  if (uids.size() == static_cast<std::size_t>(uid)) return uids.emplace_back();
  if (uids.size() < static_cast<std::size_t>(uid)) uids.resize(uid + 1);
  return uids[uid];
}

types::SemType Tables::recordVar(Entry& e, types::SemType ty) {
  if (!e.isVar) {
    e.isVar = true;
    e.ty = ty;
    ++varCount_;
  }
  return e.ty;
}

const types::FuncType* Tables::recordFunc(Entry& e, types::FuncType ty) {
  if (e.func == nullptr) e.func = &funcs_.emplace_back(std::move(ty));
  return e.func;
}

void Tables::addVar(const ast::Ident* ident, types::SemType ty) {
  recordVar(slot(names_.intern(ident->v), ident->uid), ty);
}

void Tables::addFunc(const ast::Ident* ident, types::FuncType ty) {
  recordFunc(slot(names_.intern(ident->v), ident->uid), std::move(ty));
}

const Tables::Entry* Tables::entry(const ast::Ident* ident) const {
  const std::int32_t name = names_.find(ident->v);
  if (name < 0 || static_cast<std::size_t>(name) >= entries_.size() || ident->uid < 0)
    return nullptr;
  const std::vector<Entry>& uids = entries_[name];
  if (static_cast<std::size_t>(ident->uid) >= uids.size()) return nullptr;
  return &uids[ident->uid];
}

const types::SemType* Tables::varType(const ast::Ident* ident) const {
  const Entry* e = entry(ident);
  return e && e->isVar ? &e->ty : nullptr;
}

const types::FuncType* Tables::funcType(const ast::Ident* ident) const {
  const Entry* e = entry(ident);
  return e ? e->func : nullptr;
}

// For each (name, namespace) the declarations currently visible form a chain through `visible_`,
// innermost first, headed by `top`; a scope is the stretch of `visible_` pushed since it opened,
// and closing it pops that stretch and restores the heads. So a lookup costs the same however
// deep the scopes nest, and nothing is allocated per scope.
Renamer::Mark Renamer::open() {
  ++depth_;
  return Mark{visible_.size()};
}

void Renamer::close(Mark mark) {
  while (visible_.size() > mark.visible) {
    const Visible& v = visible_.back();
    nameStates_[v.name].top[v.type] = v.previous;
    visible_.pop_back();
  }
  --depth_;
}

std::int32_t Renamer::declare(IdentType type, const ast::Ident* ident, std::int32_t name,
                              bool& accepted) {
  if (static_cast<std::size_t>(name) >= nameStates_.size()) nameStates_.resize(name + 1);
  NameState& state = nameStates_[name];
  const std::int32_t top = state.top[index(type)];
  if (top >= 0 && visible_[top].depth == depth_) {
    duplicate(ident, top);
    accepted = false;
    return top;
  }
  ident->uid = state.count++;
  visible_.push_back(Visible{name, declarations_++, depth_, ident->uid, top,
                             static_cast<std::uint8_t>(index(type)), types::SemType(), nullptr});
  state.top[index(type)] = static_cast<std::int32_t>(visible_.size() - 1);
  accepted = true;
  return state.top[index(type)];
}

types::SemType Renamer::addVar(types::SemType ty, const ast::Ident* ident, std::int32_t* decl,
                               std::int32_t name) {
  bool accepted = false;
  const std::int32_t at =
      declare(IdentType::Var, ident, name >= 0 ? name : names_.intern(ident->v), accepted);
  if (decl != nullptr) *decl = visible_[at].decl;
  if (accepted) {
    visible_[at].ty = ty;
    if (tables_ != nullptr) tables_->addVar(ident, ty);
  }
  return visible_[at].ty;
}

const types::FuncType* Renamer::addFunc(types::FuncType ty, const ast::Ident* ident) {
  bool accepted = false;
  const std::int32_t at = declare(IdentType::Func, ident, names_.intern(ident->v), accepted);
  if (accepted) {
    if (tables_ != nullptr) tables_->addFunc(ident, ty);
    visible_[at].func = &funcs_.emplace_back(std::move(ty));
  }
  return visible_[at].func;
}

const Renamer::Visible* Renamer::resolve(const ast::Ident* ident, IdentType type) {
  const std::int32_t name = names_.intern(ident->v);
  if (static_cast<std::size_t>(name) >= nameStates_.size()) return nullptr;
  // Entries of scopes inside the current one (none while scopes nest properly) are not visible.
  for (std::int32_t at = nameStates_[name].top[index(type)]; at >= 0; at = visible_[at].previous) {
    const Visible& v = visible_[at];
    if (v.depth <= depth_) {
      ident->uid = v.uid;
      return &v;
    }
  }
  return nullptr;
}

Renamer::Denoted Renamer::useVariable(const ast::Ident* ident) {
  if (const Visible* v = resolve(ident, IdentType::Var)) return Denoted{v->ty, v->decl};
  return undeclared(ident);
}

Renamer::Denoted Renamer::undeclared(const ast::Ident* ident) {
  report(Error::UndeclaredVariable{ident});
  Denoted denoted;
  denoted.ty = addVar(types::SemType::Unknown(), ident, &denoted.decl);
  return denoted;
}

void Renamer::duplicate(const ast::Ident* ident, std::int32_t earlier) {
  report(Error::DuplicateDeclaration{ident});
  ident->uid = visible_[earlier].uid;
}

Renamer::Called Renamer::useFunction(const ast::Ident* ident, std::size_t args) {
  if (const Visible* v = resolve(ident, IdentType::Func)) return Called{v->func, v->decl};
  report(Error::UndefinedFunction{ident});
  const types::FuncType* placeholder =
      addFunc(types::FuncType{types::SemType::Unknown(), std::vector<types::SemType>(args)}, ident);
  return Called{placeholder, -1};
}

const types::SemType* Renamer::declaredHere(std::int32_t name) const {
  if (name < 0 || static_cast<std::size_t>(name) >= nameStates_.size()) return nullptr;
  const std::int32_t top = nameStates_[name].top[index(IdentType::Var)];
  return top >= 0 && visible_[top].depth == depth_ ? &visible_[top].ty : nullptr;
}

namespace {

void renameAll(const ast::Stmts& stmts, Renamer& r) {
  for (ast::Stmt stmt : stmts)
    r.renameNode(stmt.node());
}

// The statements of a scope of their own.
void renameScope(const ast::Stmts& stmts, Renamer& r) {
  const Renamer::Mark mark = r.open();
  renameAll(stmts, r);
  r.close(mark);
}

template <typename List>
void renameEach(const List& exprs, Renamer& r) {
  for (ast::Expr expr : exprs)
    r.renameNode(expr.node());
}

}  // namespace

void Renamer::renameNode(const ast::Node* node) {
  Renamer& r = *this;
  if (!ast::isLeaf(node->kind)) stack_.check();
  switch (node->kind) {
    case ast::Kind::VarDecl: {
      // The value is resolved before the new name exists: `int x = x` reads an outer x.
      const auto& decl = *static_cast<const ast::VarDecl*>(node);
      renameNode(decl.value.node());
      addVar(types::SemType::apply(decl.varType), decl.name);
      return;
    }
    case ast::Kind::If: {
      const auto& branch = *static_cast<const ast::If*>(node);
      renameNode(branch.cond.node());
      renameScope(branch.thenStmt, r);
      renameScope(branch.elseStmt, r);
      return;
    }
    case ast::Kind::While: {
      const auto& loop = *static_cast<const ast::While*>(node);
      renameNode(loop.cond.node());
      renameScope(loop.body, r);
      return;
    }
    case ast::Kind::Block:
      renameScope(static_cast<const ast::Block*>(node)->stmt, r);
      return;
    case ast::Kind::Assign: {
      const auto& assign = *static_cast<const ast::Assign*>(node);
      renameNode(assign.lhs.node());
      renameNode(assign.value.node());
      return;
    }
    case ast::Kind::Read:
      renameNode(static_cast<const ast::Read*>(node)->lhs.node());
      return;
    case ast::Kind::Free:
      renameNode(static_cast<const ast::Free*>(node)->expr.node());
      return;
    case ast::Kind::Return:
      renameNode(static_cast<const ast::Return*>(node)->expr.node());
      return;
    case ast::Kind::Exit:
      renameNode(static_cast<const ast::Exit*>(node)->expr.node());
      return;
    case ast::Kind::Print:
      renameNode(static_cast<const ast::Print*>(node)->expr.node());
      return;
    case ast::Kind::NewPair: {
      const auto& pair = *static_cast<const ast::NewPair*>(node);
      renameNode(pair.fst.node());
      renameNode(pair.snd.node());
      return;
    }
    case ast::Kind::Call: {
      const auto& call = *static_cast<const ast::Call*>(node);
      useFunction(call.name, call.args.size());
      renameEach(call.args, r);
      return;
    }
    case ast::Kind::Fst:
      renameNode(static_cast<const ast::Fst*>(node)->elem.node());
      return;
    case ast::Kind::Snd:
      renameNode(static_cast<const ast::Snd*>(node)->elem.node());
      return;
    case ast::Kind::ArrayLiter:
      renameEach(static_cast<const ast::ArrayLiter*>(node)->elems, r);
      return;
    case ast::Kind::ArrayElem: {
      const auto& elem = *static_cast<const ast::ArrayElem*>(node);
      useVariable(elem.name);
      renameEach(elem.indices, r);
      return;
    }
    case ast::Kind::Parens:
      renameNode(static_cast<const ast::Parens*>(node)->expr.node());
      return;
    case ast::Kind::Negate:
    case ast::Kind::Not:
    case ast::Kind::Len:
    case ast::Kind::Ord:
    case ast::Kind::Chr:
      renameNode(static_cast<const ast::UnaryLayout*>(node)->x.node());
      return;
    case ast::Kind::Add:
    case ast::Kind::Sub:
    case ast::Kind::Mul:
    case ast::Kind::Div:
    case ast::Kind::Mod:
    case ast::Kind::Greater:
    case ast::Kind::GreaterEq:
    case ast::Kind::Less:
    case ast::Kind::LessEq:
    case ast::Kind::Eq:
    case ast::Kind::Neq:
    case ast::Kind::And:
    case ast::Kind::Or: {
      const auto& op = *static_cast<const ast::BinaryLayout*>(node);
      renameNode(op.x.node());
      renameNode(op.y.node());
      return;
    }
    case ast::Kind::Ident:
      useVariable(static_cast<const ast::Ident*>(node));
      return;
    case ast::Kind::IntLiter:
    case ast::Kind::BoolLiter:
    case ast::Kind::CharLiter:
    case ast::Kind::StrLiter:
    case ast::Kind::PairLiter:
    case ast::Kind::Skip:
      return;
    // Written types hold no identifiers; programs, functions and parameters are handled by
    // `rename` itself.
    case ast::Kind::Program:
    case ast::Kind::FuncDecl:
    case ast::Kind::Param:
    case ast::Kind::IntType:
    case ast::Kind::BoolType:
    case ast::Kind::CharType:
    case ast::Kind::StringType:
    case ast::Kind::ArrayType:
    case ast::Kind::PairType:
    case ast::Kind::UntypedPairType:
      break;
  }
  throw UnexpectedFailure("the renamer met a " + std::string(ast::caseName(node->kind)) +
                          " where a statement or value belongs");
}

void Renamer::declareFunctions(const ast::Program* program) {
  signatures_.clear();
  signatures_.reserve(program->funcs.size());
  for (const ast::FuncDecl* func : program->funcs) {
    std::vector<types::SemType> params;
    params.reserve(func->params.size());
    for (const ast::Param* param : func->params)
      params.push_back(types::SemType::apply(param->paramType));
    signatures_.push_back(addFunc(
        types::FuncType{types::SemType::apply(func->returnType), std::move(params)}, func->name));
  }
}

void Renamer::renameFunction(const ast::Program* program, std::size_t index) {
  const ast::FuncDecl* func = program->funcs[index];
  const Mark paramScope = open();
  // Each parameter as written, also in a function whose name repeats an earlier one's.
  for (const ast::Param* param : func->params)
    addVar(types::SemType::apply(param->paramType), param->name);
  renameScope(func->body, *this);
  close(paramScope);
}

void Renamer::renameMain(ast::Stmt stmt) {
  renameNode(stmt.node());
}

Tables rename(const ast::Program* program, std::vector<Error>& errors) {
  Tables tables;
  Renamer r(&tables, errors);
  r.declareFunctions(program);
  for (std::size_t f = 0; f < program->funcs.size(); ++f)
    r.renameFunction(program, f);
  for (ast::Stmt stmt : program->main)
    r.renameMain(stmt);
  return tables;
}

}  // namespace velk::renamer
