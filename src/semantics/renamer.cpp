#include "semantics/renamer.h"

#include <limits>
#include <utility>

#include "semantics/stackWatch.h"
#include "support/Failure.h"
#include "support/table.h"

namespace velk::renamer {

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
  return &slots_[table::probe(
      slots_, key.hash, [&](const Slot& slot) { return slot.id < 0 || slot.holds(key, name); })];
}

std::int32_t NameTable::insert(std::u16string_view name) {
  table::makeRoom(
      slots_, count_, 64, [](const Slot& slot) { return slot.id >= 0; },
      [](const Slot& slot) { return keyOf(std::u16string_view(slot.text, slot.length)).hash; });
  const Key key = keyOf(name);
  Slot& slot = const_cast<Slot&>(*probe(key, name));
  slot.low = key.low;
  slot.high = key.high;
  slot.length = key.length;
  slot.id = static_cast<std::int32_t>(count_++);
  slot.text = name.data();
  texts_.push_back(name.data());
  return slot.id;
}

std::int32_t NameTable::internMissed(std::u16string_view name) {
  const std::int32_t id = find(name);
  // A new name (its key is made again there, which keeps this path free of spills).
  return id >= 0 ? id : insert(name);
}

std::int32_t NameTable::find(std::u16string_view name, Recent& cache) const {
  Recent::Slot& recent = cache.slot(name);
  if (recent.holds(name)) return recent.id;
  const std::int32_t id = find(name);
  if (id >= 0) remember(recent, id, name);
  return id;
}

std::int32_t NameTable::find(std::u16string_view name) const {
  if (slots_.empty()) return -1;
  return probe(keyOf(name), name)->id;
}

Tables::Entry& Tables::slot(std::int32_t name, std::int32_t uid) {
  if (uid < 0) throw UnexpectedFailure("a declaration without a number was recorded");
  if (entries_.size() <= static_cast<std::size_t>(name))
    entries_.resize(static_cast<std::size_t>(name) + 1);
  Uids& uids = entries_[static_cast<std::size_t>(name)];
  if (uid < uids.base) throw UnexpectedFailure("a forgotten declaration was recorded again");
  std::vector<Entry>& entries = uids.entries;
  const auto k = static_cast<std::size_t>(uid - uids.base);
  // The renamer numbers the declarations of a name in order: each is the next entry.
  if (entries.size() == k) return entries.emplace_back();
  if (entries.size() < k) entries.resize(k + 1);
  return entries[k];
}

void Tables::addVar(const ast::Ident* ident, types::SemType ty, std::int32_t name) {
  if (name < 0) name = names_.intern(ident->v);
  Entry& e = slot(name, ident->uid);
  if (e.var.decl >= 0) return;
  e.var = Variable{ty, static_cast<std::int32_t>(varCount_++)};
  Uids& uids = entries_[static_cast<std::size_t>(name)];
  if (!std::exchange(uids.withVariables, true)) withVariables_.push_back(name);
}

void Tables::addFunc(const ast::Ident* ident, types::FuncType ty, std::int32_t name) {
  if (name < 0) name = names_.intern(ident->v);
  Entry& e = slot(name, ident->uid);
  if (e.func == nullptr) e.func = &funcs_.emplace_back(std::move(ty));
  entries_[static_cast<std::size_t>(name)].namesFunction = true;
}

// The entries of the names given variables go, their room kept for the next function's.
void Tables::forgetVariables() {
  for (const std::int32_t name : withVariables_) {
    Uids& uids = entries_[static_cast<std::size_t>(name)];
    uids.withVariables = false;
    if (uids.namesFunction) continue;
    uids.base += static_cast<std::int32_t>(uids.entries.size());
    uids.entries.clear();
  }
  withVariables_.clear();
}

const Tables::Entry* Tables::entry(const ast::Ident* ident, std::int32_t name) const {
  if (name < 0 || static_cast<std::size_t>(name) >= entries_.size() || ident->uid < 0)
    return nullptr;
  const Uids& uids = entries_[static_cast<std::size_t>(name)];
  if (ident->uid < uids.base) return nullptr;
  const auto k = static_cast<std::size_t>(ident->uid - uids.base);
  return k < uids.entries.size() ? &uids.entries[k] : nullptr;
}

const Tables::Variable* Tables::variable(const ast::Ident* ident, NameTable::Recent& recent) const {
  const Entry* e = entry(ident, names_.find(ident->v, recent));
  return e && e->var.decl >= 0 ? &e->var : nullptr;
}

const Tables::Variable* Tables::variable(const ast::Ident* ident) const {
  const Entry* e = entry(ident, names_.find(ident->v));
  return e && e->var.decl >= 0 ? &e->var : nullptr;
}

const types::FuncType* Tables::funcType(const ast::Ident* ident) const {
  const Entry* e = entry(ident, names_.find(ident->v));
  return e ? e->func : nullptr;
}

namespace {

// The namespace of a declaration: a function and a variable may share a name.
enum class IdentType : std::uint8_t { Func, Var };

}  // namespace

// One renaming of one program: its scopes, and per name the declarations visible now.
class Renamer {
 public:
  Renamer(Tables& tables, std::vector<Error>& errors, std::vector<Error>& declarationErrors)
      : tables_(tables), errors_(&errors), declarationErrors_(&declarationErrors) {}
  Renamer(const Renamer&) = delete;
  Renamer& operator=(const Renamer&) = delete;

  // Registers every function, so calls may refer forward.
  void declareFunctions(const ast::Program* program);
  // Registers one function, in the top scope; its errors go to the declarations' collector.
  void declareFunction(const ast::FuncDecl* func);
  // Whether a function named `name` is visible now.
  bool visibleFunction(const ast::Ident* name) const;
  bool numberedAsDeclaredFirst() const { return numberedAsDeclaredFirst_; }
  // The parameters and body of a function, in scopes of their own: a body sees the function
  // names, its parameters and its own declarations only.
  void renameFunction(const ast::FuncDecl* func);
  // The main body, in the top scope.
  void renameMain(const ast::Stmts& body);

 private:
  struct NameState {
    std::int32_t count = 0;          // declarations of the name accepted so far
    std::int32_t top[2] = {-1, -1};  // innermost visible declaration per namespace
  };
  struct Visible {
    std::int32_t name;
    std::int32_t depth;
    std::int32_t uid;
    std::int32_t previous;  // the declaration it shadows, or -1
    std::uint8_t type;
  };

  static std::size_t index(IdentType type) { return static_cast<std::size_t>(type); }

  void renameStmts(const ast::Stmts& stmts);
  void renameScope(const ast::Stmts& stmts);
  void renameStmt(ast::Stmt stmt);
  void renameValue(ast::RValue value);
  void renameTarget(ast::LValue target);
  template <typename List>
  void renameEach(const List& values) {
    for (ast::RValue value : values)
      renameValue(value);
  }

  std::size_t open();
  void close(std::size_t visible);
  // Declares `ident` in the current scope as a variable of type `ty`, or as a function of
  // signature `ty`. A name already declared in this very scope and namespace is a duplicate: it is
  // reported and `ident` takes the earlier declaration's number; otherwise `ident` takes the next
  // number of its name and its type is recorded.
  void addVar(types::SemType ty, const ast::Ident* ident);
  void addFunc(types::FuncType ty, const ast::Ident* ident);
  // Whether `ident` is a new declaration; `name` is the number of its text.
  bool declare(IdentType type, const ast::Ident* ident, std::int32_t name);
  // A use of a variable: `ident` takes the number of the visible declaration. An undeclared one is
  // reported, then declared in the current scope with the unknown type, so that later uses here
  // resolve to it silently.
  void useVariable(const ast::Ident* ident);
  // The name of a call of `args` arguments. An undefined function is reported, then declared in the
  // current scope with a placeholder signature: unknown result, one unknown parameter per argument.
  void useFunction(const ast::Ident* ident, std::size_t args);
  // Whether a declaration of `ident`'s name in namespace `type` is visible; `ident` then takes its
  // number.
  bool resolve(const ast::Ident* ident, IdentType type);
  // The rare cases, out of line so that the common ones stay small.
  [[gnu::noinline]] void undeclared(const ast::Ident* ident);
  [[gnu::noinline]] void undefined(const ast::Ident* ident, std::size_t args);
  [[gnu::noinline]] void duplicate(const ast::Ident* ident, std::int32_t earlier);

  Tables& tables_;
  std::vector<Error>* errors_;  // where errors go now: the bodies' or the declarations'
  std::vector<Error>* declarationErrors_;
  bool bodyRenamed_ = false;
  bool numberedAsDeclaredFirst_ = true;
  std::vector<NameState> nameStates_;  // indexed by name number
  std::vector<Visible> visible_;
  std::int32_t depth_ = 0;
  StackWatch stack_;
  mutable NameTable::Recent recent_;  // the names of calls looked up last, for `visibleFunction`
};

// For each (name, namespace) the declarations currently visible form a chain through `visible_`,
// innermost first, headed by `top`; a scope is the stretch of `visible_` pushed since it opened,
// and closing it pops that stretch and restores the heads. So a lookup costs the same however
// deep the scopes nest, and nothing is allocated per scope.
std::size_t Renamer::open() {
  ++depth_;
  return visible_.size();
}

void Renamer::close(std::size_t visible) {
  while (visible_.size() > visible) {
    const Visible& v = visible_.back();
    nameStates_[static_cast<std::size_t>(v.name)].top[v.type] = v.previous;
    visible_.pop_back();
  }
  --depth_;
}

bool Renamer::declare(IdentType type, const ast::Ident* ident, std::int32_t name) {
  if (static_cast<std::size_t>(name) >= nameStates_.size())
    nameStates_.resize(static_cast<std::size_t>(name) + 1);
  NameState& state = nameStates_[static_cast<std::size_t>(name)];
  const std::int32_t top = state.top[index(type)];
  if (top >= 0 && visible_[static_cast<std::size_t>(top)].depth == depth_) {
    duplicate(ident, top);
    return false;
  }
  ident->uid = state.count++;
  visible_.push_back(
      Visible{name, depth_, ident->uid, top, static_cast<std::uint8_t>(index(type))});
  state.top[index(type)] = static_cast<std::int32_t>(visible_.size() - 1);
  return true;
}

void Renamer::addVar(types::SemType ty, const ast::Ident* ident) {
  const std::int32_t name = tables_.nameOf(ident->v);
  if (declare(IdentType::Var, ident, name)) tables_.addVar(ident, ty, name);
}

void Renamer::addFunc(types::FuncType ty, const ast::Ident* ident) {
  const std::int32_t name = tables_.nameOf(ident->v);
  if (declare(IdentType::Func, ident, name)) tables_.addFunc(ident, std::move(ty), name);
}

void Renamer::duplicate(const ast::Ident* ident, std::int32_t earlier) {
  errors_->push_back(Error::DuplicateDeclaration{ident});
  ident->uid = visible_[static_cast<std::size_t>(earlier)].uid;
}

bool Renamer::resolve(const ast::Ident* ident, IdentType type) {
  const std::int32_t name = tables_.nameOf(ident->v);
  if (static_cast<std::size_t>(name) >= nameStates_.size()) return false;
  const std::int32_t top = nameStates_[static_cast<std::size_t>(name)].top[index(type)];
  if (top < 0) return false;
  ident->uid = visible_[static_cast<std::size_t>(top)].uid;
  return true;
}

void Renamer::useVariable(const ast::Ident* ident) {
  if (!resolve(ident, IdentType::Var)) undeclared(ident);
}

void Renamer::undeclared(const ast::Ident* ident) {
  errors_->push_back(Error::UndeclaredVariable{ident});
  addVar(types::SemType::Unknown(), ident);
}

void Renamer::useFunction(const ast::Ident* ident, std::size_t args) {
  if (!resolve(ident, IdentType::Func)) undefined(ident, args);
}

void Renamer::undefined(const ast::Ident* ident, std::size_t args) {
  errors_->push_back(Error::UndefinedFunction{ident});
  addFunc(types::FuncType{types::SemType::Unknown(), std::vector<types::SemType>(args)}, ident);
}

void Renamer::renameStmts(const ast::Stmts& stmts) {
  for (ast::Stmt stmt : stmts)
    renameStmt(stmt);
}

void Renamer::renameScope(const ast::Stmts& stmts) {
  const std::size_t visible = open();
  renameStmts(stmts);
  close(visible);
}

void Renamer::renameStmt(ast::Stmt stmt) {
  stack_.check();
  switch (stmt.kind()) {
    case ast::StmtKind::VarDecl: {
      // The value is resolved before the new name exists: `int x = x` reads an outer x.
      const auto* decl = stmt.as<ast::VarDecl>();
      renameValue(decl->value);
      addVar(types::SemType::apply(decl->varType), decl->name);
      return;
    }
    case ast::StmtKind::If: {
      const auto* branch = stmt.as<ast::If>();
      renameValue(branch->cond);
      renameScope(branch->thenStmt);
      renameScope(branch->elseStmt);
      return;
    }
    case ast::StmtKind::While: {
      const auto* loop = stmt.as<ast::While>();
      renameValue(loop->cond);
      renameScope(loop->body);
      return;
    }
    case ast::StmtKind::Block:
      renameScope(stmt.as<ast::Block>()->stmt);
      return;
    case ast::StmtKind::Assign:
      renameTarget(stmt.as<ast::Assign>()->lhs);
      renameValue(stmt.as<ast::Assign>()->value);
      return;
    case ast::StmtKind::Read:
      renameTarget(stmt.as<ast::Read>()->lhs);
      return;
    case ast::StmtKind::Free:
      renameValue(stmt.as<ast::Free>()->expr);
      return;
    case ast::StmtKind::Return:
      renameValue(stmt.as<ast::Return>()->expr);
      return;
    case ast::StmtKind::Exit:
      renameValue(stmt.as<ast::Exit>()->expr);
      return;
    case ast::StmtKind::Print:
      renameValue(stmt.as<ast::Print>()->expr);
      return;
    case ast::StmtKind::Skip:
      return;
  }
  throw UnexpectedFailure("statement of unexpected kind " +
                          std::string(ast::caseName(stmt.node()->kind)));
}

void Renamer::renameValue(ast::RValue value) {
  if (!ast::isLeaf(value.node()->kind)) stack_.check();
  switch (value.kind()) {
    case ast::RValueKind::Ident:
    case ast::RValueKind::ArrayElem:
    case ast::RValueKind::Fst:
    case ast::RValueKind::Snd:
      return renameTarget(ast::narrow<ast::LValue>(value));
    case ast::RValueKind::Call: {
      const auto* call = value.as<ast::Call>();
      useFunction(call->name, call->args.size());
      return renameEach(call->args);
    }
    case ast::RValueKind::NewPair:
      renameValue(value.as<ast::NewPair>()->fst);
      return renameValue(value.as<ast::NewPair>()->snd);
    case ast::RValueKind::ArrayLiter:
      return renameEach(value.as<ast::ArrayLiter>()->elems);
    case ast::RValueKind::Parens:
      return renameValue(value.as<ast::Parens>()->expr);
    case ast::RValueKind::Negate:
    case ast::RValueKind::Not:
    case ast::RValueKind::Len:
    case ast::RValueKind::Ord:
    case ast::RValueKind::Chr:
      return renameValue(ast::narrow<ast::UnaryOp>(value).x());
    case ast::RValueKind::Add:
    case ast::RValueKind::Sub:
    case ast::RValueKind::Mul:
    case ast::RValueKind::Div:
    case ast::RValueKind::Mod:
    case ast::RValueKind::Greater:
    case ast::RValueKind::GreaterEq:
    case ast::RValueKind::Less:
    case ast::RValueKind::LessEq:
    case ast::RValueKind::Eq:
    case ast::RValueKind::Neq:
    case ast::RValueKind::And:
    case ast::RValueKind::Or: {
      const ast::BinaryOp op = ast::narrow<ast::BinaryOp>(value);
      renameValue(op.x());
      return renameValue(op.y());
    }
    case ast::RValueKind::IntLiter:
    case ast::RValueKind::BoolLiter:
    case ast::RValueKind::CharLiter:
    case ast::RValueKind::StrLiter:
    case ast::RValueKind::PairLiter:
      return;
  }
  throw UnexpectedFailure("right value of unexpected kind " +
                          std::string(ast::caseName(value.node()->kind)));
}

void Renamer::renameTarget(ast::LValue target) {
  switch (target.kind()) {
    case ast::LValueKind::Ident:
      return useVariable(target.as<ast::Ident>());
    case ast::LValueKind::ArrayElem: {
      const auto* elem = target.as<ast::ArrayElem>();
      useVariable(elem->name);
      return renameEach(elem->indices);
    }
    case ast::LValueKind::Fst:
      stack_.check();
      return renameTarget(target.as<ast::Fst>()->elem);
    case ast::LValueKind::Snd:
      stack_.check();
      return renameTarget(target.as<ast::Snd>()->elem);
  }
  throw UnexpectedFailure("assignment target of unexpected kind " +
                          std::string(ast::caseName(target.node()->kind)));
}

void Renamer::declareFunctions(const ast::Program* program) {
  for (const ast::FuncDecl* func : program->funcs)
    declareFunction(func);
}

void Renamer::declareFunction(const ast::FuncDecl* func) {
  if (bodyRenamed_) {
    // Declared first, a function takes its name's first number; here a body may have taken it.
    const std::int32_t name = tables_.nameOf(func->name->v);
    if (static_cast<std::size_t>(name) < nameStates_.size()) {
      const NameState& state = nameStates_[static_cast<std::size_t>(name)];
      if (state.count > 0 && state.top[index(IdentType::Func)] < 0)
        numberedAsDeclaredFirst_ = false;
    }
  }
  std::vector<types::SemType> params;
  params.reserve(func->params.size());
  for (const ast::Param* param : func->params)
    params.push_back(types::SemType::apply(param->paramType));
  std::vector<Error>* const bodyErrors = std::exchange(errors_, declarationErrors_);
  addFunc(types::FuncType{types::SemType::apply(func->returnType), std::move(params)}, func->name);
  errors_ = bodyErrors;
}

bool Renamer::visibleFunction(const ast::Ident* name) const {
  const std::int32_t number = tables_.nameNumber(name->v, recent_);
  return number >= 0 && static_cast<std::size_t>(number) < nameStates_.size() &&
         nameStates_[static_cast<std::size_t>(number)].top[index(IdentType::Func)] >= 0;
}

void Renamer::renameFunction(const ast::FuncDecl* func) {
  bodyRenamed_ = true;
  const std::size_t paramScope = open();
  // Each parameter as written, also in a function whose name repeats an earlier one's.
  for (const ast::Param* param : func->params)
    addVar(types::SemType::apply(param->paramType), param->name);
  renameScope(func->body);
  close(paramScope);
}

void Renamer::renameMain(const ast::Stmts& body) {
  bodyRenamed_ = true;
  renameStmts(body);
}

Renaming::Renaming(std::vector<Error>& declarationErrors, std::vector<Error>& errors)
    : renamer_(std::make_unique<Renamer>(tables_, errors, declarationErrors)) {}

Renaming::~Renaming() = default;

namespace {

// The parser makes a function's declaration node after all of its parts, so the nodes of function
// k + 1 lie in the arena between the declaration nodes of k and k + 1. Asking the memory for that
// stretch while function k is renamed lets the walks find the next function's nodes in the caches,
// where they would otherwise wait for one node after another (a tenth of the time of the two
// walks). A stretch of any other shape (across two arena blocks) is left alone; a prefetch never
// faults, whatever the address.
void prefetchBetween(const void* from, const void* to) {
  constexpr std::uintptr_t line = 64;
  constexpr std::uintptr_t most = std::uintptr_t{1} << 18;
  const auto begin = reinterpret_cast<std::uintptr_t>(from);
  const auto end = reinterpret_cast<std::uintptr_t>(to);
  if (begin >= end || end - begin > most) return;
  for (std::uintptr_t address = begin; address < end; address += line)
    __builtin_prefetch(reinterpret_cast<const void*>(address));
}

}  // namespace

void Renaming::declare(const ast::FuncDecl* func) {
  renamer_->declareFunction(func);
}

bool Renaming::declared(const ast::Ident* name) const {
  return renamer_->visibleFunction(name);
}

void Renaming::function(const ast::FuncDecl* func, const ast::FuncDecl* next) {
  if (next != nullptr) prefetchBetween(func, next);
  renamer_->renameFunction(func);
}

void Renaming::main(const ast::Stmts& body) {
  renamer_->renameMain(body);
}

bool Renaming::numberedAsDeclaredFirst() const {
  return renamer_->numberedAsDeclaredFirst();
}

Tables rename(const ast::Program* program, std::vector<Error>& errors) {
  Tables tables;
  Renamer renamer(tables, errors, errors);
  renamer.declareFunctions(program);
  for (const ast::FuncDecl* func : program->funcs)
    renamer.renameFunction(func);
  renamer.renameMain(program->main);
  return tables;
}

}  // namespace velk::renamer
