// The direct reading of well-formed programs: a hand-written recursive descent over the same
// grammar as `parser()`, building the same tree node for node, with the same positions. It keeps no
// failures at all; at the first place where the input does not continue a well-formed program (or
// where the stack runs low) it gives up, and `parse` runs the combinator grammar from the start,
// which alone words syntax errors. So it must never accept what the grammar rejects, and whatever
// it accepts must give the grammar's tree (the dev build checks that on every parse). It reads the
// lexical facts of tokens.h and makes every node through its companion (syntax/bridges.h).
#pragma once

#include <functional>
#include <span>
#include <string_view>

#include "support/arena.h"
#include "syntax/ast.h"

namespace velk::parser {

// Told of each function as soon as it is read, in order, with the names of the functions its
// body calls: a caller may analyse it while the rest is still being read.
using FunctionRead =
    std::function<void(const ast::FuncDecl* func, std::span<const ast::Ident* const> calls)>;

// The program's tree with its nodes in `arena`, or nullptr when the direct reading gave up. Nodes
// made before giving up stay in the arena unused. The identifiers' texts go to `names` when given,
// else with the nodes. The nodes lie in `arena` in reading order: all of a function's parts, then
// its declaration node, then the next function's, and the main body and the program node last;
// no node refers to another function's. `onFunction`, when given, is told of each function right
// after its declaration node is made, also when the reading gives up later.
const ast::Program* parseDirect(std::u16string_view source, Arena& arena, Arena* names = nullptr,
                                const FunctionRead* onFunction = nullptr);
// The same over a source all of whose bytes are ASCII, each byte its own UTF-16 unit: the tree
// (names included) is the one its decoded text gives.
const ast::Program* parseDirect(std::string_view asciiSource, Arena& arena, Arena* names = nullptr,
                                const FunctionRead* onFunction = nullptr);

}  // namespace velk::parser
