// The grammar of Velk: turns the whole source text into an `ast::Program`, or into the one
// syntax-error message of the first failure that nothing in the grammar recovers from.
// Each rule is a function returning its parser, built once on first use; rules that refer to
// each other (statements hold statement lists, expressions hold expressions) do so through
// `parsing::deferred`. Well-formed programs are read faster by the direct reading (direct.h).
#pragma once

#include <string>
#include <string_view>
#include <variant>

#include "parsing/direct.h"
#include "support/arena.h"
#include "support/parsing/Parser.h"
#include "syntax/ast.h"

namespace velk::parser {

// The outcome of one parse: the tree (its nodes live in the arena given to `parse`), or the
// complete syntax-error message, lines joined by "\n" and no newline at its end.
using ParseResult = std::variant<const ast::Program*, std::string>;

// With the shadow check built in (the dev build), every program that the direct reading takes is
// read by the grammar too, and a different tree is an internal inconsistency.
#ifdef VELK_SHADOW_CHECK
inline constexpr bool shadowCheck = true;
#else
inline constexpr bool shadowCheck = false;
#endif

// Parses a whole source text: the direct reading first, the grammar where it gives up. Never
// throws on bad input; only an internal inconsistency raises UnexpectedFailure (so does a
// program nested too deeply for the stack).
// The identifiers' texts go to `names` when given, else with the nodes; `readInOrder`, when given,
// is set to whether the direct reading made the tree, whose nodes then lie in `arena` in the
// order `parseDirect` describes.
ParseResult parse(std::u16string_view source, Arena& arena, Arena* names = nullptr,
                  bool* readInOrder = nullptr);
// The same over the source's UTF-8 bytes, decoded only where they are not all ASCII or where
// the direct reading gives up.
ParseResult parseBytes(std::string_view bytes, Arena& arena, Arena* names = nullptr,
                       bool* readInOrder = nullptr);

// The two halves of `parseBytes`, for a caller that analyses each function as it is read. The
// direct reading alone: the tree, its nodes in `arena` and its names in `names` (both must be
// empty) in reading order, and `onFunction` told of each function as `parseDirect` tells it (with
// the shadow check, only once the grammar agrees, the tree still whole); or nullptr when it gives
// up, both arenas then cleared.
const ast::Program* readBytesDirectly(std::string_view bytes, Arena& arena, Arena& names,
                                      const FunctionRead& onFunction);
// The grammar alone, which words the syntax error.
ParseResult readBytesByGrammar(std::string_view bytes, Arena& arena);

// How the grammar reads a program that the direct reading took as `direct`: with the same tree,
// positions included; rejecting it or building another tree (each a fault of the direct reading);
// or too deeply nested for the grammar's stack or for comparing the trees, so not compared. The
// one check of the two readers, made by the shadow check, the fuzzer and the tests.
enum class Agreement { Same, GrammarRejects, OtherTree, TooDeep };
Agreement grammarAgreement(std::u16string_view source, const ast::Program* direct);

// The whole-program parser: white space and comments, <program>, then the end of the input.
// Its nodes go to the arena of the run (`parsing::parseAll(parser(), source, &arena)`).
const parsing::Parser<const ast::Program*>& parser();

// What a labelled part of the grammar stands for in syntax errors.
enum class LabelType { Expr };

// The part `p`, named in syntax errors by what it stands for ("valid expression").
template <typename T>
parsing::Parser<T> labelWithType(const parsing::Parser<T>& p, LabelType type) {
  switch (type) {
    case LabelType::Expr:
      return p.label("valid expression");
  }
  return p;
}

// The same, and for an expression also the sentence that says what an expression may start with.
template <typename T>
parsing::Parser<T> labelAndExplain(const parsing::Parser<T>& p, LabelType type) {
  switch (type) {
    case LabelType::Expr:
      return labelWithType(p, type).explain(
          "a valid expression can start with: null, literals, identifiers, unary operators, or "
          "parentheses. Expressions can also contain array indexing and binary operators. Pair "
          "extraction is not allowed in expressions, only in assignments.");
  }
  return p;
}

}  // namespace velk::parser
