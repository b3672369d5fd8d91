#include "semantics/renamer.h"

#include <utility>

#include "support/Failure.h"
#include "support/bigStack.h"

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

Scope::~Scope() {
  // Scopes close innermost first, so this scope's declarations are on top of their stacks.
  for (const auto& [type, name] : declared_) {
    auto& visible = context_.visible_[static_cast<int>(type)];
    auto found = visible.find(name);
    found->second.pop_back();
    if (found->second.empty()) visible.erase(found);
  }
}

bool Scope::declare(IdentType type, const ast::Ident* ident) {
  auto& stack = context_.visible_[static_cast<int>(type)][ident->v];
  if (!stack.empty() && stack.back().depth == depth_) {
    context_.errors.push_back(Error::DuplicateDeclaration{ident});
    ident->uid = stack.back().ident->uid;
    return false;
  }
  std::int32_t& count = context_.globalNumbering_[ident->v];
  ident->uid = count++;
  stack.push_back({depth_, ident});
  declared_.emplace_back(type, std::u16string_view(ident->v));
  return true;
}

void Scope::add(types::SemType ty, const ast::Ident* ident) {
  if (declare(IdentType::Var, ident)) context_.globalNames.emplace(ident, ty);
}

void Scope::add(const types::FuncType& ty, const ast::Ident* ident) {
  if (declare(IdentType::Func, ident)) context_.globalFuncs.emplace(ident, ty);
}

const ast::Ident* Scope::get(std::u16string_view name, IdentType type) const {
  const auto& visible = context_.visible_[static_cast<int>(type)];
  auto found = visible.find(name);
  if (found == visible.end()) return nullptr;
  // Entries of scopes inside this one (none while scopes nest properly) are not visible here.
  for (auto it = found->second.rbegin(); it != found->second.rend(); ++it)
    if (it->depth <= depth_) return it->ident;
  return nullptr;
}

namespace {

void renameNode(const ast::Node* node, Scope& scope);

void renameAll(const ast::Stmts& stmts, Scope& scope) {
  for (ast::Stmt stmt : stmts)
    renameNode(stmt.node(), scope);
}

template <typename List>
void renameEach(const List& exprs, Scope& scope) {
  for (ast::Expr expr : exprs)
    renameNode(expr.node(), scope);
}

// A use of a variable. An undeclared one is reported, then declared in the current scope with the
// unknown type, so that later uses here resolve to it silently.
void useVariable(const ast::Ident* ident, Scope& scope) {
  if (const ast::Ident* declaration = scope.getVar(ident->v)) {
    ident->uid = declaration->uid;
    return;
  }
  scope.context().errors.push_back(Error::UndeclaredVariable{ident});
  scope.add(types::SemType::Unknown(), ident);
}

// The name of a call. An undefined function is reported, then declared in the current scope with
// a placeholder signature: unknown result, one unknown parameter per argument of this call.
void callFunction(const ast::Call& call, Scope& scope) {
  const ast::Ident* name = call.name;
  if (const ast::Ident* declaration = scope.getFunc(name->v)) {
    name->uid = declaration->uid;
    return;
  }
  scope.context().errors.push_back(Error::UndefinedFunction{name});
  types::FuncType placeholder{types::SemType::Unknown(),
                              std::vector<types::SemType>(call.args.size())};
  scope.add(placeholder, name);
}

void renameNode(const ast::Node* node, Scope& scope) {
  bigStack::ensureHeadroom();
  switch (node->kind) {
    case ast::Kind::VarDecl: {
      // The value is resolved before the new name exists: `int x = x` reads an outer x.
      const auto& decl = *static_cast<const ast::VarDecl*>(node);
      renameNode(decl.value.node(), scope);
      scope.add(types::SemType::apply(decl.varType), decl.name);
      return;
    }
    case ast::Kind::If: {
      const auto& branch = *static_cast<const ast::If*>(node);
      renameNode(branch.cond.node(), scope);
      {
        Scope thenScope = scope.subscope();
        renameAll(branch.thenStmt, thenScope);
      }
      Scope elseScope = scope.subscope();
      renameAll(branch.elseStmt, elseScope);
      return;
    }
    case ast::Kind::While: {
      const auto& loop = *static_cast<const ast::While*>(node);
      renameNode(loop.cond.node(), scope);
      Scope body = scope.subscope();
      renameAll(loop.body, body);
      return;
    }
    case ast::Kind::Block: {
      Scope inner = scope.subscope();
      renameAll(static_cast<const ast::Block*>(node)->stmt, inner);
      return;
    }
    case ast::Kind::Assign: {
      const auto& assign = *static_cast<const ast::Assign*>(node);
      renameNode(assign.lhs.node(), scope);
      renameNode(assign.value.node(), scope);
      return;
    }
    case ast::Kind::Read:
      renameNode(static_cast<const ast::Read*>(node)->lhs.node(), scope);
      return;
    case ast::Kind::Free:
      renameNode(static_cast<const ast::Free*>(node)->expr.node(), scope);
      return;
    case ast::Kind::Return:
      renameNode(static_cast<const ast::Return*>(node)->expr.node(), scope);
      return;
    case ast::Kind::Exit:
      renameNode(static_cast<const ast::Exit*>(node)->expr.node(), scope);
      return;
    case ast::Kind::Print:
      renameNode(static_cast<const ast::Print*>(node)->expr.node(), scope);
      return;
    case ast::Kind::NewPair: {
      const auto& pair = *static_cast<const ast::NewPair*>(node);
      renameNode(pair.fst.node(), scope);
      renameNode(pair.snd.node(), scope);
      return;
    }
    case ast::Kind::Call: {
      const auto& call = *static_cast<const ast::Call*>(node);
      callFunction(call, scope);
      renameEach(call.args, scope);
      return;
    }
    case ast::Kind::Fst:
      renameNode(static_cast<const ast::Fst*>(node)->elem.node(), scope);
      return;
    case ast::Kind::Snd:
      renameNode(static_cast<const ast::Snd*>(node)->elem.node(), scope);
      return;
    case ast::Kind::ArrayLiter:
      renameEach(static_cast<const ast::ArrayLiter*>(node)->elems, scope);
      return;
    case ast::Kind::ArrayElem: {
      const auto& elem = *static_cast<const ast::ArrayElem*>(node);
      useVariable(elem.name, scope);
      renameEach(elem.indices, scope);
      return;
    }
    case ast::Kind::Parens:
      renameNode(static_cast<const ast::Parens*>(node)->expr.node(), scope);
      return;
    case ast::Kind::Negate:
    case ast::Kind::Not:
    case ast::Kind::Len:
    case ast::Kind::Ord:
    case ast::Kind::Chr:
      renameNode(static_cast<const ast::UnaryLayout*>(node)->x.node(), scope);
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
      renameNode(op.x.node(), scope);
      renameNode(op.y.node(), scope);
      return;
    }
    case ast::Kind::Ident:
      useVariable(static_cast<const ast::Ident*>(node), scope);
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

}  // namespace

Tables rename(const ast::Program* program, std::vector<Error>& errors) {
  Context context(errors);
  {
    Scope top(context);

    // Every function is registered before any body is looked at, so calls may refer forward.
    std::vector<std::vector<types::SemType>> paramTypes;
    paramTypes.reserve(program->funcs.size());
    for (const ast::FuncDecl* func : program->funcs) {
      std::vector<types::SemType> params;
      params.reserve(func->params.size());
      for (const ast::Param* param : func->params)
        params.push_back(types::SemType::apply(param->paramType));
      top.add(types::FuncType{types::SemType::apply(func->returnType), params}, func->name);
      paramTypes.push_back(std::move(params));
    }

    // A function body sees the function names, its parameters and its own declarations only:
    // the main body is renamed after every function.
    for (std::size_t f = 0; f < program->funcs.size(); ++f) {
      const ast::FuncDecl* func = program->funcs[f];
      Scope paramScope = top.subscope();
      for (std::size_t p = 0; p < func->params.size(); ++p)
        paramScope.add(paramTypes[f][p], func->params[p]->name);
      Scope bodyScope = paramScope.subscope();
      renameAll(func->body, bodyScope);
    }

    renameAll(program->main, top);
  }
  return Tables{std::move(context.globalNames), std::move(context.globalFuncs)};
}

}  // namespace velk::renamer
