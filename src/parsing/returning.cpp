#include "parsing/returning.h"

#include "support/Failure.h"
#include "support/bigStack.h"

namespace velk::parser {

bool isReturning(const ast::Stmts& stmts) {
  // Only the last statement counts. The else-branch, loop body and block are followed without
  // recursion, so a body nested a hundred thousand blocks deep costs no stack; only a then-branch
  // recurses, and checks the stack as it does.
  const ast::Stmts* list = &stmts;
  for (;;) {
    const ast::Stmt last = list->back();
    switch (last.kind()) {
      case ast::StmtKind::Return:
      case ast::StmtKind::Exit:
        return true;
      case ast::StmtKind::If: {
        const ast::If* branch = last.as<ast::If>();
        bigStack::ensureHeadroom();
        if (!isReturning(branch->thenStmt)) return false;
        list = &branch->elseStmt;
        continue;
      }
      case ast::StmtKind::While:
        list = &last.as<ast::While>()->body;
        continue;
      case ast::StmtKind::Block:
        list = &last.as<ast::Block>()->stmt;
        continue;
      case ast::StmtKind::Skip:
      case ast::StmtKind::VarDecl:
      case ast::StmtKind::Assign:
      case ast::StmtKind::Read:
      case ast::StmtKind::Free:
      case ast::StmtKind::Print:
        return false;
    }
    throw UnexpectedFailure("a statement list holds a node that is no statement");
  }
}

}  // namespace velk::parser
