// The return check of function bodies, which both readers of a program apply: a function whose body
// can run off its end is not a well-formed program.
#pragma once

#include "syntax/ast.h"

namespace velk::parser {

// True when a statement list cannot run off its end: its last statement is a `return` or an
// `exit`, an `if` whose two branches are returning, or a loop or block whose body is.
bool isReturning(const ast::Stmts& stmts);

}  // namespace velk::parser
