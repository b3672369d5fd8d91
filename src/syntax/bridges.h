// The companions through which the grammar builds every syntax-tree node. A bridge reads the
// position the parser stands at (consuming nothing), runs its argument parsers and builds the node
// from their results with that position, in the arena of the run (the parser state's). `from`
// stamps a field-less node or an operator's builder with the position of a token; `apply` stamps a
// node with the position at which its first argument began. The parser makes nodes in no other way.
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

// The companion of node type N. `apply` builds a node in the run's arena from its fields in order,
// then its position; `con` turns a captured position into what the bridges yield: the node itself
// for a field-less node type, otherwise the function that builds the node from its fields through
// `apply` (for a two-stage node type, the function that yields its completion function). The
// grammar reaches `apply` through `con`; the direct reading, which knows every part of a node when
// it makes it, calls `apply` (or a two-stage node's `finish`) itself.
template <typename N>
struct Companion {
  template <typename... Args>
  static const N* apply(Arena& arena, Args&&... args) {
    return make<N>(arena, std::forward<Args>(args)...);
  }
  static auto con(Arena& arena, Position pos) {
    return [&arena, pos](auto&&... fields) {
      return apply(arena, std::forward<decltype(fields)>(fields)..., pos);
    };
  }
};

template <Kind K>
struct Companion<FieldLess<K>> {
  static const FieldLess<K>* apply(Arena& arena, Position pos) {
    return make<FieldLess<K>>(arena, pos);
  }
  static const FieldLess<K>* con(Arena& arena, Position pos) { return apply(arena, pos); }
};

template <Kind K>
struct Companion<UnaryNode<K>> {
  static const UnaryNode<K>* apply(Arena& arena, Expr x, Position pos) {
    return make<UnaryNode<K>>(arena, x, pos);
  }
  static UnaryBuilder con(Arena& arena, Position pos) {
    return [&arena, pos](Expr x) -> Expr { return apply(arena, x, pos); };
  }
};

template <Kind K>
struct Companion<BinaryNode<K>> {
  static const BinaryNode<K>* apply(Arena& arena, Expr x, Expr y, Position pos) {
    return make<BinaryNode<K>>(arena, x, y, pos);
  }
  static BinaryBuilder con(Arena& arena, Position pos) {
    return [&arena, pos](Expr x, Expr y) -> Expr { return apply(arena, x, y, pos); };
  }
};

template <>
struct Companion<ArrayElem> {
  static const ArrayElem* finish(Arena& arena, const Ident* name, NonEmpty<Expr> indices,
                                 Position pos) {
    return make<ArrayElem>(arena, name, std::move(indices), pos);
  }
  static ArrayElemCompletion apply(Arena& arena, std::vector<Expr> indices, Position pos) {
    // The index parser yields one or more indices, so the list is never empty.
    auto list = NonEmpty<Expr>::fromVector(std::move(indices));
    if (!list) throw UnexpectedFailure("array element without an index");
    return [&arena, pos, list = std::move(*list)](const Ident* name) -> Expr {
      return finish(arena, name, list, pos);
    };
  }
  static auto con(Arena& arena, Position pos) {
    return
        [&arena, pos](std::vector<Expr> indices) { return apply(arena, std::move(indices), pos); };
  }
};

template <>
struct Companion<ArrayType> {
  static const ArrayType* finish(Arena& arena, Type elemType, int dimensions, Position pos) {
    return make<ArrayType>(arena, elemType, dimensions, pos);
  }
  static ArrayTypeCompletion apply(Arena& arena, int dimensions, Position pos) {
    return [&arena, pos, dimensions](Type elemType) -> Type {
      return finish(arena, elemType, dimensions, pos);
    };
  }
  static auto con(Arena& arena, Position pos) {
    return [&arena, pos](int dimensions) { return apply(arena, dimensions, pos); };
  }
};

template <>
struct Companion<FuncDecl> {
  static const FuncDecl* finish(Arena& arena, FuncHead head, std::vector<const Param*> params,
                                Stmts body, Position pos) {
    return make<FuncDecl>(arena, head.first, head.second, std::move(params), std::move(body), pos);
  }
  static FuncDeclCompletion apply(Arena& arena, std::vector<const Param*> params, Stmts body,
                                  Position pos) {
    return [&arena, pos, params = std::move(params), body = std::move(body)](FuncHead head) {
      return finish(arena, head, params, body, pos);
    };
  }
  static auto con(Arena& arena, Position pos) {
    return [&arena, pos](std::vector<const Param*> params, Stmts body) {
      return apply(arena, std::move(params), std::move(body), pos);
    };
  }
};

// The parser that records the position in front of `op`, runs it and yields the companion's value
// for that position: a field-less node at its keyword, an operator's builder at its token.
template <typename N, typename T>
auto from(parsing::Parser<T> op) {
  using R = decltype(Companion<N>::con(std::declval<Arena&>(), Position{}));
  parsing::HeadPtr head = op.head();
  return parsing::Parser<R>([op = std::move(op)](parsing::State& st) -> std::optional<R> {
           const Position at = positionOf(st.position());
           if (!op(st)) return std::nullopt;
           return Companion<N>::con(st.arena(), at);
         })
      .withHead(std::move(head));
}

// The parser that records the position in front of its first argument parser, runs the argument
// parsers in turn and builds the node of type N from their results with that position.
template <typename N, typename... Ts>
auto apply(parsing::Parser<Ts>... args) {
  using R = decltype(Companion<N>::con(std::declval<Arena&>(), Position{})(std::declval<Ts>()...));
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
                   [&](auto&... r) { return Companion<N>::con(st.arena(), at)(std::move(*r)...); },
                   results);
             })
      .withHead(std::move(head));
}

}  // namespace velk::ast
