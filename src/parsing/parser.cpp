#include "parsing/parser.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "parsing/builder.h"
#include "parsing/direct.h"
#include "parsing/lexer.h"
#include "parsing/returning.h"
#include "parsing/tokens.h"
#include "support/parsing/Precedence.h"
#include "support/text.h"
#include "syntax/bridges.h"

namespace velk::parser {

namespace {

using parsing::atomic;
using parsing::countSome;
using parsing::deferred;
using parsing::lift;
using parsing::many;
using parsing::notFollowedBy;
using parsing::opt;
using parsing::Parser;
using parsing::postfix;
using parsing::pure;
using parsing::reject;
using parsing::sepBy;
using parsing::some;
using parsing::Unit;

// The token parser of a keyword, operator or symbol as a rule writes it.
Parser<Unit> tok(std::string_view symbol) {
  return lexer::implicits(symbol);
}

// A parser of a node type as a parser of one of its families.
template <typename Family, typename T>
Parser<Family> widen(Parser<T> p) {
  return p.map([](T node) -> Family { return node; });
}

// A forbidden-construct check standing where a rule expects a T: it never yields one.
template <typename T>
Parser<T> rejection(Parser<Unit> check) {
  return check.map([](Unit) -> T { throw UnexpectedFailure("a rejection yielded a value"); });
}

const Parser<const ast::Program*>& program();
const Parser<ast::FuncDeclCompletion>& partialFuncDecl();
const Parser<const ast::Param*>& param();
const Parser<ast::Stmts>& stmt();
const Parser<ast::Stmt>& basicStmt();
const Parser<ast::Expr>& expr();
const Parser<ast::Expr>& atom();
const Parser<const ast::ArrayLiter*>& arrayLiter();
const Parser<ast::ArrayTypeCompletion>& arrayType();
const Parser<const ast::Ident*>& ident();
const Parser<ast::ArrayElemCompletion>& arrayIndices();
const Parser<ast::Expr>& identOrArrayElem();
const Parser<ast::LValue>& lvalue();
const Parser<ast::PairElem>& pairElem();
const Parser<ast::RValue>& rvalue();
const Parser<ast::Type>& type();
const Parser<ast::BaseType>& baseType();
const Parser<const ast::PairType*>& pairElemsType();
const Parser<ast::PairElemType>& pairElemType();

// The keyword that starts a pair type; the rules that use it make it a token where they need it.
constexpr std::string_view pairType = "pair";

// ---- Programs and functions ----

// DECL ::= atomic(<type>.label("function declaration") <ident> "(") <**> <partial-func-decl>
// Until its "(" has matched a declaration consumes nothing, so a main body that starts with a
// variable declaration is left to the statements.
Parser<const ast::FuncDecl*> funcDecl() {
  auto head = lift([](ast::Type t, const ast::Ident* name) { return ast::FuncHead(t, name); },
                   deferred(type).label("function declaration"), deferred(ident) << tok("("));
  return postfix(atomic(head), deferred(partialFuncDecl));
}

// CHECK ::= reject(atomic(<ident> "("), "function declaration is missing return type")
// Tried once where the declarations end; when it does not match it consumes and names nothing.
Parser<Unit> missingReturnType() {
  return reject(atomic(deferred(ident) << tok("(")), "function declaration is missing return type");
}

// <program> ::= Program("begin" many(DECL).label("function declaration") CHECK,
//                       <stmt>.label("main program body") "end")
const Parser<const ast::Program*>& program() {
  static const Parser<const ast::Program*> rule = ast::apply<ast::Program>(
      tok("begin") >> many(funcDecl()).label("function declaration") << opt(missingReturnType()),
      deferred(stmt).label("main program body") << tok("end"));
  return rule;
}

// A function body that can run off its end is rejected where it begins.
parsing::GuardMessages returnCheck(const ast::Stmts& body) {
  if (isReturning(body)) return std::nullopt;
  return std::vector<std::string>{"all functions must end in a returning statement"};
}

// <partial-func-decl> ::= FuncDecl(sepBy(<param>, ",") ")" "is", <stmt>.guard(returnCheck) "end")
const Parser<ast::FuncDeclCompletion>& partialFuncDecl() {
  static const Parser<ast::FuncDeclCompletion> rule =
      ast::apply<ast::FuncDecl>(sepBy(deferred(param), tok(",")) << tok(")") << tok("is"),
                                deferred(stmt).guard(returnCheck) << tok("end"));
  return rule;
}

// <param> ::= Param(<type>, <ident>)
const Parser<const ast::Param*>& param() {
  static const Parser<const ast::Param*> rule =
      ast::apply<ast::Param>(deferred(type), deferred(ident));
  return rule;
}

// ---- Statements ----

// <stmt> ::= <basic-stmt>.label("main program body")
//            many(";" <basic-stmt>.label("statement after ';'"))
const Parser<ast::Stmts>& stmt() {
  static const Parser<ast::Stmts> rule =
      lift([](ast::Stmt first,
              std::vector<ast::Stmt> rest) { return ast::Stmts(first, std::move(rest)); },
           deferred(basicStmt).label("main program body"),
           many(tok(";") >> deferred(basicStmt).label("statement after ';'")));
  return rule;
}

// EXPLAINED: the operand of "free", "return", "exit", "print" and "println".
Parser<ast::Expr> explainedExpr() {
  return labelAndExplain(deferred(expr), LabelType::Expr);
}
// LABELLED: the condition of "if" and "while".
Parser<ast::Expr> labelledExpr() {
  return labelWithType(deferred(expr), LabelType::Expr);
}

// <basic-stmt> ::= Skip.from("skip")
//   | Read("read" <lvalue>)
//   | Free("free" EXPLAINED) | Return("return" EXPLAINED) | Exit("exit" EXPLAINED)
//   | Print("print" EXPLAINED, pure(false)) | Print("println" EXPLAINED, pure(true))
//   | If("if" LABELLED "then", <stmt> "else", <stmt> "fi")
//   | While("while" LABELLED "do", <stmt> "done")
//   | Block("begin" <stmt> "end")
//   | VarDecl(<type>, <ident> ("=" | reject("(", ...)), <rvalue>.label(...))
//   | Assign(<lvalue> ("=" | reject("(", ...)), <rvalue>)
//   | reject(atomic("call" <ident>), "function calls' results must be assigned to a variable")
const Parser<ast::Stmt>& basicStmt() {
  static const Parser<ast::Stmt> rule = parsing::choice<ast::Stmt>({
      widen<ast::Stmt>(ast::from<ast::Skip>(tok("skip"))),
      widen<ast::Stmt>(ast::apply<ast::Read>(tok("read") >> deferred(lvalue))),
      widen<ast::Stmt>(ast::apply<ast::Free>(tok("free") >> explainedExpr())),
      widen<ast::Stmt>(ast::apply<ast::Return>(tok("return") >> explainedExpr())),
      widen<ast::Stmt>(ast::apply<ast::Exit>(tok("exit") >> explainedExpr())),
      widen<ast::Stmt>(ast::apply<ast::Print>(tok("print") >> explainedExpr(), pure(false))),
      widen<ast::Stmt>(ast::apply<ast::Print>(tok("println") >> explainedExpr(), pure(true))),
      widen<ast::Stmt>(ast::apply<ast::If>(tok("if") >> labelledExpr() << tok("then"),
                                           deferred(stmt) << tok("else"),
                                           deferred(stmt) << tok("fi"))),
      widen<ast::Stmt>(ast::apply<ast::While>(tok("while") >> labelledExpr() << tok("do"),
                                              deferred(stmt) << tok("done"))),
      widen<ast::Stmt>(ast::apply<ast::Block>(tok("begin") >> deferred(stmt) << tok("end"))),
      widen<ast::Stmt>(ast::apply<ast::VarDecl>(
          deferred(type),
          deferred(ident) << (tok("=") | reject(tok("("),
                                                "all function declarations must be above "
                                                "the main program body")),
          deferred(rvalue).label("valid initial value for variable"))),
      widen<ast::Stmt>(ast::apply<ast::Assign>(
          deferred(lvalue) << (tok("=") | reject(tok("("),
                                                 "function calls must use the 'call' keyword "
                                                 "and the result must be assigned to a "
                                                 "variable")),
          deferred(rvalue))),
      rejection<ast::Stmt>(reject(atomic(tok("call") >> deferred(ident)),
                                  "function calls' results must be assigned to a variable")),
  });
  return rule;
}

// ---- Expressions ----

// The parser of the prefix operator of the operator table's row `row`. A sign directly before a
// digit starts an integer literal, so there it is no operator (and names nothing).
template <std::size_t row>
Parser<ast::UnaryBuilder> prefixOperator() {
  constexpr tokens::OperatorRow o = tokens::operators[row];
  if (tokens::isSign(o.text[0])) {
    return ast::from<ast::UnaryNode<o.kind>>(notFollowedBy(lexer::negateCheck()) >> tok(o.text))
        .hide();
  }
  return ast::from<ast::UnaryNode<o.kind>>(tok(o.text));
}

// The parser of the binary operator of row `row`; one whose token has no label of its own (it
// shares its text with a prefix operator or a sign) is named here.
template <std::size_t row>
Parser<ast::BinaryBuilder> binaryOperator() {
  constexpr tokens::OperatorRow o = tokens::operators[row];
  auto p = ast::from<ast::BinaryNode<o.kind>>(tok(o.text));
  return o.label.empty() ? p.label("binary operator") : p;
}

// The operators of the table, the prefix ones and the binary ones by level, in table order.
struct OperatorParsers {
  std::vector<Parser<ast::UnaryBuilder>> prefix;
  std::vector<std::vector<Parser<ast::BinaryBuilder>>> levels =
      std::vector<std::vector<Parser<ast::BinaryBuilder>>>(tokens::tightestBinaryLevel + 1);
};

template <std::size_t... rows>
OperatorParsers operatorParsers(std::index_sequence<rows...>) {
  OperatorParsers ops;
  const auto add = [&ops]<std::size_t row>() {
    if constexpr (tokens::operators[row].fixity == tokens::Fixity::Prefix) {
      ops.prefix.push_back(prefixOperator<row>());
    } else {
      ops.levels[static_cast<std::size_t>(tokens::operators[row].level)].push_back(
          binaryOperator<row>());
    }
  };
  (add.template operator()<rows>(), ...);
  return ops;
}

// <expr>: the operator-precedence table over <atom>, from the operator table (tokens.h): the
// prefix operators, then the binary levels from the tightest to the loosest, each grouping as
// the table says.
const Parser<ast::Expr>& expr() {
  static const Parser<ast::Expr> rule = [] {
    OperatorParsers ops = operatorParsers(std::make_index_sequence<tokens::operators.size()>());
    parsing::Precedence<ast::Expr> table(deferred(atom));
    table.prefix(std::move(ops.prefix));
    for (int level = tokens::tightestBinaryLevel; level >= 0; --level) {
      auto& here = ops.levels[static_cast<std::size_t>(level)];
      switch (tokens::fixityOf(level)) {
        case tokens::Fixity::Left:
          table.infixLeft(std::move(here));
          break;
        case tokens::Fixity::Right:
          table.infixRight(std::move(here));
          break;
        case tokens::Fixity::None:
          table.infixNone(std::move(here));
          break;
        case tokens::Fixity::Prefix:
          throw UnexpectedFailure("a binary level of prefix operators");
      }
    }
    return table.build();
  }();
  return rule;
}

// <atom> ::= IntLiter(lexer.integer).label("integer literal")
//          | BoolLiter("true" pure(true) | "false" pure(false)).label("boolean literal")
//          | CharLiter(lexer.charLit).label("character literal")
//          | StrLiter(lexer.stringLit).label("string literal")
//          | PairLiter.from("null")
//          | <ident-or-array-elem>
//          | Parens("(" <expr> ")")
const Parser<ast::Expr>& atom() {
  static const Parser<ast::Expr> rule = parsing::choice<ast::Expr>({
      widen<ast::Expr>(ast::apply<ast::IntLiter>(lexer::integer())).label("integer literal"),
      widen<ast::Expr>(ast::apply<ast::BoolLiter>(tok("true").as(true) | tok("false").as(false)))
          .label("boolean literal"),
      widen<ast::Expr>(ast::apply<ast::CharLiter>(lexer::charLit())).label("character literal"),
      widen<ast::Expr>(ast::apply<ast::StrLiter>(lexer::stringLit())).label("string literal"),
      widen<ast::Expr>(ast::from<ast::PairLiter>(tok("null"))),
      deferred(identOrArrayElem),
      widen<ast::Expr>(ast::apply<ast::Parens>(tok("(") >> deferred(expr) << tok(")"))),
  });
  return rule;
}

// <array-liter> ::= ArrayLiter("[" sepBy(<expr>, ",") "]")
const Parser<const ast::ArrayLiter*>& arrayLiter() {
  static const Parser<const ast::ArrayLiter*> rule =
      ast::apply<ast::ArrayLiter>(tok("[") >> sepBy(deferred(expr), tok(",")) << tok("]"));
  return rule;
}

// <array-type> ::= ArrayType(countSome("[" "]"))
const Parser<ast::ArrayTypeCompletion>& arrayType() {
  static const Parser<ast::ArrayTypeCompletion> rule =
      ast::apply<ast::ArrayType>(countSome(tok("[") >> tok("]")));
  return rule;
}

// ---- Names, targets and values ----

// <ident> ::= Ident(lexer.ident) | reject(some("*" | "&"), "pointer operators are not allowed")
const Parser<const ast::Ident*>& ident() {
  static const Parser<const ast::Ident*> rule =
      ast::apply<ast::Ident>(lexer::ident()) |
      rejection<const ast::Ident*>(
          reject(some(tok("*") | tok("&")), "pointer operators are not allowed"));
  return rule;
}

// <array-indices> ::= ArrayElem(some("[" <expr> "]"))
const Parser<ast::ArrayElemCompletion>& arrayIndices() {
  static const Parser<ast::ArrayElemCompletion> rule =
      ast::apply<ast::ArrayElem>(some(tok("[") >> deferred(expr) << tok("]")));
  return rule;
}

// <ident-or-array-elem> ::= <ident>
//     opt(reject("(", "functions can only be called using 'call' keyword")) opt(<array-indices>)
const Parser<ast::Expr>& identOrArrayElem() {
  static const Parser<ast::Expr> rule = lift(
      [](const ast::Ident* name, std::optional<ast::ArrayElemCompletion> indices) -> ast::Expr {
        if (indices) return (*indices)(name);
        return name;
      },
      deferred(ident) << opt(reject(tok("("), "functions can only be called using 'call' keyword")),
      opt(deferred(arrayIndices)));
  return rule;
}

// <lvalue> ::= <pair-elem> | <ident-or-array-elem>
const Parser<ast::LValue>& lvalue() {
  static const Parser<ast::LValue> rule =
      widen<ast::LValue>(deferred(pairElem)) |
      deferred(identOrArrayElem).map([](ast::Expr e) { return ast::narrow<ast::LValue>(e); });
  return rule;
}

// <pair-elem> ::= Fst("fst" <lvalue>.label("valid pair")) | Snd("snd" <lvalue>.label("valid pair"))
const Parser<ast::PairElem>& pairElem() {
  static const Parser<ast::PairElem> rule =
      widen<ast::PairElem>(
          ast::apply<ast::Fst>(tok("fst") >> deferred(lvalue).label("valid pair"))) |
      widen<ast::PairElem>(
          ast::apply<ast::Snd>(tok("snd") >> deferred(lvalue).label("valid pair")));
  return rule;
}

// <rvalue> ::= <array-liter>
//            | NewPair("newpair" "(" <expr> ",", <expr> ")")
//            | <pair-elem>
//            | Call("call" <ident> "(", sepBy(<expr>, ",") ")")
//            | <expr>.label("valid expression")
const Parser<ast::RValue>& rvalue() {
  static const Parser<ast::RValue> rule = parsing::choice<ast::RValue>({
      widen<ast::RValue>(deferred(arrayLiter)),
      widen<ast::RValue>(ast::apply<ast::NewPair>(
          tok("newpair") >> tok("(") >> deferred(expr) << tok(","), deferred(expr) << tok(")"))),
      widen<ast::RValue>(deferred(pairElem)),
      widen<ast::RValue>(ast::apply<ast::Call>(tok("call") >> deferred(ident) << tok("("),
                                               sepBy(deferred(expr), tok(",")) << tok(")"))),
      widen<ast::RValue>(labelWithType(deferred(expr), LabelType::Expr)),
  });
  return rule;
}

// ---- Written types ----

ast::ArrayTypeCompletion sameType() {
  return [](ast::Type t) { return t; };
}

// <type> ::= (<base-type> | <pair-type> <pair-elems-type>) <**> (<array-type> | pure(identity))
const Parser<ast::Type>& type() {
  static const Parser<ast::Type> rule =
      postfix(widen<ast::Type>(deferred(baseType)) |
                  widen<ast::Type>(tok(pairType) >> deferred(pairElemsType)),
              deferred(arrayType) | pure(sameType()));
  return rule;
}

// <base-type> ::= IntType.from("int") | BoolType.from("bool") | CharType.from("char")
//               | StringType.from("string")
const Parser<ast::BaseType>& baseType() {
  static const Parser<ast::BaseType> rule = parsing::choice<ast::BaseType>({
      widen<ast::BaseType>(ast::from<ast::IntType>(tok("int"))),
      widen<ast::BaseType>(ast::from<ast::BoolType>(tok("bool"))),
      widen<ast::BaseType>(ast::from<ast::CharType>(tok("char"))),
      widen<ast::BaseType>(ast::from<ast::StringType>(tok("string"))),
  });
  return rule;
}

// <pair-elems-type> ::= PairType("(" <pair-elem-type> ",", <pair-elem-type> ")")
const Parser<const ast::PairType*>& pairElemsType() {
  static const Parser<const ast::PairType*> rule = ast::apply<ast::PairType>(
      tok("(") >> deferred(pairElemType) << tok(","), deferred(pairElemType) << tok(")"));
  return rule;
}

// <pair-elem-type> ::= <base-type> <**> (<array-type> | pure(identity))
//                    | UntypedPairType.from(<pair-type>) <**> (P | pure(identity))
// where P is <pair-elems-type> followed by <array-type>: a pair with element types stands inside
// a pair type only as the element type of an array, and then replaces the bare "pair".
const Parser<ast::PairElemType>& pairElemType() {
  static const Parser<ast::PairElemType> rule = [] {
    using Completion = std::function<ast::PairElemType(ast::PairElemType)>;
    // Every type read here is a base type or an array type, both allowed inside a pair type.
    auto toPairElem = [](ast::Type t) { return ast::narrow<ast::PairElemType>(t); };
    auto arrayOfPairs = lift(
        [toPairElem](const ast::PairType* pair, ast::ArrayTypeCompletion complete) -> Completion {
          const ast::PairElemType array = toPairElem(complete(pair));
          return [array](ast::PairElemType) { return array; };
        },
        deferred(pairElemsType), deferred(arrayType));
    const Completion bare = [](ast::PairElemType t) { return t; };
    return postfix(widen<ast::Type>(deferred(baseType)), deferred(arrayType) | pure(sameType()))
               .map(toPairElem) |
           postfix(widen<ast::PairElemType>(ast::from<ast::UntypedPairType>(tok(pairType))),
                   arrayOfPairs | pure(bare));
  }();
  return rule;
}

}  // namespace

const parsing::Parser<const ast::Program*>& parser() {
  static const parsing::Parser<const ast::Program*> rule = lexer::fully(program());
  return rule;
}

Agreement grammarAgreement(std::u16string_view source, const ast::Program* direct) {
  Arena scratch;
  const parsing::Outcome<const ast::Program*> grammar =
      parsing::parseAll(parser(), source, &scratch);
  if (grammar.stackExhausted) return Agreement::TooDeep;
  if (!grammar.value) return Agreement::GrammarRejects;
  try {
    return ast::equalWithPositions(direct, *grammar.value) ? Agreement::Same : Agreement::OtherTree;
  } catch (const UnexpectedFailure&) {
    return Agreement::TooDeep;
  }
}

namespace {

// The shadow check, run on every parse where it is built in: a program the grammar reads
// otherwise than the direct reading is an internal inconsistency.
void checkAgainstGrammar(std::u16string_view source, const ast::Program* direct) {
  switch (grammarAgreement(source, direct)) {
    case Agreement::Same:
    case Agreement::TooDeep:
      return;
    case Agreement::GrammarRejects:
      throw UnexpectedFailure("the direct reading took a program with a syntax error");
    case Agreement::OtherTree:
      throw UnexpectedFailure("the direct reading built another tree than the grammar");
  }
}
void checkAgainstGrammar(std::string_view asciiSource, const ast::Program* direct) {
  checkAgainstGrammar(text::decodeUtf8(asciiSource), direct);
}

}  // namespace

namespace {

// The direct reading of `source` (UTF-16 units or ASCII bytes), into arenas of its own that are
// dropped when it gives up; nullptr then.
template <typename Unit>
const ast::Program* readDirectly(std::basic_string_view<Unit> source, Arena& arena, Arena* names,
                                 bool* readInOrder) {
  Arena direct(arena.pool());
  Arena directNames(names != nullptr ? names->pool() : arena.pool());
  const ast::Program* program =
      parseDirect(source, direct, names != nullptr ? &directNames : nullptr);
  if (program == nullptr) return nullptr;
  if (shadowCheck) checkAgainstGrammar(source, program);
  arena.adopt(direct);
  if (names != nullptr) names->adopt(directNames);
  if (readInOrder != nullptr) *readInOrder = true;
  return program;
}

// The same for a caller told of each function as it is read: the reading builds in `arena` and
// `names` themselves (the caller may give blocks back meanwhile), cleared when it gives up. With
// the shadow check the functions are told of once the grammar agrees, the tree still whole.
template <typename Unit>
const ast::Program* readDirectly(std::basic_string_view<Unit> source, Arena& arena, Arena& names,
                                 const FunctionRead& onFunction) {
  if (!arena.empty() || !names.empty())
    throw UnexpectedFailure("a program read function by function into arenas in use");
  std::vector<std::pair<const ast::FuncDecl*, std::vector<const ast::Ident*>>> read;
  const FunctionRead record = [&](const ast::FuncDecl* func,
                                  std::span<const ast::Ident* const> calls) {
    read.emplace_back(func, std::vector<const ast::Ident*>(calls.begin(), calls.end()));
  };
  const ast::Program* program =
      parseDirect(source, arena, &names, shadowCheck ? &record : &onFunction);
  if (program == nullptr) {
    arena.clear();
    names.clear();
    return nullptr;
  }
  if (shadowCheck) {
    checkAgainstGrammar(source, program);
    for (const auto& [func, calls] : read)
      onFunction(func, calls);
  }
  return program;
}

// The UTF-16 text of `bytes`, made in `text`.
std::u16string_view decodedIn(Arena& text, std::string_view bytes) {
  char16_t* units = text.allocateArray<char16_t>(bytes.size());
  return {units, text::decodeUtf8(bytes, units)};
}

// The grammar's reading, which alone words the error.
ParseResult readByGrammar(std::u16string_view source, Arena& arena) {
  parsing::Outcome<const ast::Program*> outcome = parsing::parseAll(parser(), source, &arena);
  if (outcome.stackExhausted)
    throw UnexpectedFailure("the program is nested too deeply for the parser's stack");
  if (outcome.value) return *outcome.value;
  return builder().format(outcome.failure, source);
}

}  // namespace

ParseResult parse(std::u16string_view source, Arena& arena, Arena* names, bool* readInOrder) {
  if (readInOrder != nullptr) *readInOrder = false;
  // Well-formed programs are read directly; the grammar reads the others, and words the error.
  if (const ast::Program* program = readDirectly(source, arena, names, readInOrder)) return program;
  return readByGrammar(source, arena);
}

ParseResult parseBytes(std::string_view bytes, Arena& arena, Arena* names, bool* readInOrder) {
  if (readInOrder != nullptr) *readInOrder = false;
  // Most sources are ASCII, and read as they are, with no decoded copy. The decoded text of the
  // others lives while it is parsed: the tree holds copies of its names, and what comes next
  // takes the text's blocks.
  const bool ascii = text::isAscii(bytes);
  if (ascii)
    if (const ast::Program* program = readDirectly(bytes, arena, names, readInOrder))
      return program;
  Arena text(arena.pool());
  const std::u16string_view source = decodedIn(text, bytes);
  if (!ascii)
    if (const ast::Program* program = readDirectly(source, arena, names, readInOrder))
      return program;
  return readByGrammar(source, arena);
}

const ast::Program* readBytesDirectly(std::string_view bytes, Arena& arena, Arena& names,
                                      const FunctionRead& onFunction) {
  if (text::isAscii(bytes)) return readDirectly(bytes, arena, names, onFunction);
  Arena text(arena.pool());
  return readDirectly(decodedIn(text, bytes), arena, names, onFunction);
}

ParseResult readBytesByGrammar(std::string_view bytes, Arena& arena) {
  Arena text(arena.pool());
  return readByGrammar(decodedIn(text, bytes), arena);
}

}  // namespace velk::parser
