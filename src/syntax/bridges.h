// The companions through which the grammar builds every syntax-tree node. A bridge reads the
// position the parser stands at (consuming nothing), runs its argument parsers and builds the node
// from their results with that position, in the arena of the current compilation. `from` stamps a
// field-less node or an operator's builder with the position of a token; `apply` stamps a node
// with the position at which its first argument began. The parser makes nodes in no other way.
//
// Three node types are built in two stages, because one of their parts is read before the bridge
// runs: `apply` then yields a completion function, and the grammar hands it the earlier part.
// `ArrayElem` waits for its array's name, `ArrayType` for its element type and `FuncDecl` for its
// return type and name; each keeps the position its bridge captured.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <tuple>
#include <utility>
#include <vector>

#include "support/arena.h"
#include "support/parsing/Parser.h"
#include "syntax/ast.h"

namespace velk::ast {

// The syntax-tree position of a place in the input.
inline Position positionOf(const parsing::Position& at) {
  return Position{static_cast<std::int32_t>(at.line), static_cast<std::int32_t>(at.column)};
}

// What a prefix operator's token yields: the builder of the node from its operand.
using UnaryBuilder = std::function<Expr(Expr)>;
// What a binary operator's token yields: the builder of the node from its two operands.
using BinaryBuilder = std::function<Expr(Expr, Expr)>;

// Completion functions of the two-stage node types.
using ArrayElemCompletion = std::function<Expr(const Ident*)>;
using ArrayTypeCompletion = std::function<Type(Type)>;
// A function's return type and name, read before its parameter list.
using FuncHead = std::pair<Type, const Ident*>;
using FuncDeclCompletion = std::function<const FuncDecl*(FuncHead)>;

// The companion of node type N. `con` turns a captured position into what the bridges yield: the
// node itself for a field-less node type, otherwise the function that builds the node from its
// fields (for a two-stage node type, the function that yields its completion function).
template <typename N>
struct Companion {
  static auto con(Position pos) {
    return [pos](auto&&... fields) {
      return make<N>(Arena::current(), std::forward<decltype(fields)>(fields)..., pos);
    };
  }
};

template <Kind K>
struct Companion<FieldLess<K>> {
  static const FieldLess<K>* con(Position pos) { return make<FieldLess<K>>(Arena::current(), pos); }
};

template <Kind K>
struct Companion<UnaryNode<K>> {
  static UnaryBuilder con(Position pos) {
    return [pos](Expr x) -> Expr { return make<UnaryNode<K>>(Arena::current(), x, pos); };
  }
};

template <Kind K>
struct Companion<BinaryNode<K>> {
  static BinaryBuilder con(Position pos) {
    return
        [pos](Expr x, Expr y) -> Expr { return make<BinaryNode<K>>(Arena::current(), x, y, pos); };
  }
};

template <>
struct Companion<ArrayElem> {
  static auto con(Position pos) {
    return [pos](std::vector<Expr> indices) -> ArrayElemCompletion {
      // The index parser yields one or more indices, so the list is never empty.
      auto list = NonEmpty<Expr>::fromVector(std::move(indices));
      if (!list) throw UnexpectedFailure("array element without an index");
      return [pos, list = std::move(*list)](const Ident* name) -> Expr {
        return make<ArrayElem>(Arena::current(), name, list, pos);
      };
    };
  }
};

template <>
struct Companion<ArrayType> {
  static auto con(Position pos) {
    return [pos](int dimensions) -> ArrayTypeCompletion {
      return [pos, dimensions](Type elemType) -> Type {
        return make<ArrayType>(Arena::current(), elemType, dimensions, pos);
      };
    };
  }
};

template <>
struct Companion<FuncDecl> {
  static auto con(Position pos) {
    return [pos](std::vector<const Param*> params, Stmts body) -> FuncDeclCompletion {
      return [pos, params = std::move(params), body = std::move(body)](FuncHead head) {
        return make<FuncDecl>(Arena::current(), head.first, head.second, params, body, pos);
      };
    };
  }
};

// The parser that records the position in front of `op`, runs it and yields the companion's value
// for that position: a field-less node at its keyword, an operator's builder at its token.
template <typename N, typename T>
auto from(parsing::Parser<T> op) {
  using R = decltype(Companion<N>::con(Position{}));
  parsing::HeadPtr head = op.head();
  return parsing::Parser<R>([op = std::move(op)](parsing::State& st) -> std::optional<R> {
           const Position at = positionOf(st.position());
           if (!op(st)) return std::nullopt;
           return Companion<N>::con(at);
         })
      .withHead(std::move(head));
}

// The parser that records the position in front of its first argument parser, runs the argument
// parsers in turn and builds the node of type N from their results with that position.
template <typename N, typename... Ts>
auto apply(parsing::Parser<Ts>... args) {
  using R = decltype(Companion<N>::con(Position{})(std::declval<Ts>()...));
  parsing::HeadPtr head = std::get<0>(std::tie(args...)).head();
  return parsing::Parser<R>(
             [args = std::make_tuple(std::move(args)...)](parsing::State& st) -> std::optional<R> {
               const Position at = positionOf(st.position());
               std::tuple<std::optional<Ts>...> results;
               const bool all = std::apply(
                   [&](const auto&... p) {
                     return std::apply([&](auto&... r) { return ((r = p(st)).has_value() && ...); },
                                       results);
                   },
                   args);
               if (!all) return std::nullopt;
               return std::apply(
                   [&](auto&... r) { return Companion<N>::con(at)(std::move(*r)...); }, results);
             })
      .withHead(std::move(head));
}

}  // namespace velk::ast
