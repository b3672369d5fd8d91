// The operator-precedence builder: levels laid over an atom parser, tightest first. Each level's
// operators are parsers yielding the function that builds the node; they are tried in order. Long
// chains are folded iteratively, so a deep right-associative chain does not recurse.
//
//   Parser<E> expr = Precedence<E>(atom)
//                        .prefix({negate, not_})
//                        .infixLeft({mul, div})
//                        .infixNone({less})
//                        .infixRight({and_})
//                        .build();
#pragma once

#include <functional>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "support/parsing/Parser.h"

namespace velk::parsing {

inline constexpr std::string_view nonAssociativeReason =
    "non-associative operators cannot be chained together";

template <typename T>
class Precedence {
 public:
  using Unary = std::function<T(T)>;
  using Binary = std::function<T(T, T)>;

  explicit Precedence(Parser<T> atom) : level_(std::move(atom)) {}

  // Any number of prefix operators before an operand; the one written first is the outermost.
  Precedence& prefix(std::vector<Parser<Unary>> ops) {
    auto op = choice(std::move(ops));
    auto operand = level_;
    level_ = Parser<T>([op, operand](State& st) -> std::optional<T> {
      std::vector<Unary> pending;
      if (!detail::repeat(st, op, [&pending](Unary f) { pending.push_back(std::move(f)); })) {
        return std::nullopt;
      }
      auto x = operand(st);
      if (!x) return std::nullopt;
      for (auto f = pending.rbegin(); f != pending.rend(); ++f)
        x = (*f)(std::move(*x));
      return x;
    });
    return *this;
  }

  // x op y op z read as (x op y) op z.
  Precedence& infixLeft(std::vector<Parser<Binary>> ops) {
    auto op = choice(std::move(ops));
    auto operand = level_;
    level_ = Parser<T>([op, operand](State& st) -> std::optional<T> {
      auto x = operand(st);
      if (!x) return std::nullopt;
      for (;;) {
        auto f = nextOperator(st, op);
        if (!f) return std::nullopt;
        if (!*f) return x;
        auto y = operand(st);
        if (!y) return std::nullopt;
        x = (**f)(std::move(*x), std::move(*y));
      }
    });
    return *this;
  }

  // x op y op z read as x op (y op z).
  Precedence& infixRight(std::vector<Parser<Binary>> ops) {
    auto op = choice(std::move(ops));
    auto operand = level_;
    level_ = Parser<T>([op, operand](State& st) -> std::optional<T> {
      std::vector<std::pair<T, Binary>> left;
      auto y = operand(st);
      if (!y) return std::nullopt;
      for (;;) {
        auto f = nextOperator(st, op);
        if (!f) return std::nullopt;
        if (!*f) break;
        left.emplace_back(std::move(*y), std::move(**f));
        y = operand(st);
        if (!y) return std::nullopt;
      }
      for (auto it = left.rbegin(); it != left.rend(); ++it) {
        y = it->second(std::move(it->first), std::move(*y));
      }
      return y;
    });
    return *this;
  }

  // At most one operator; a second one of this level directly after the right operand fails there.
  Precedence& infixNone(std::vector<Parser<Binary>> ops) {
    auto op = choice(std::move(ops));
    auto operand = level_;
    auto chained = notFollowedBy(op).explain(nonAssociativeReason);
    level_ = Parser<T>([op, operand, chained](State& st) -> std::optional<T> {
      auto x = operand(st);
      if (!x) return std::nullopt;
      auto f = nextOperator(st, op);
      if (!f) return std::nullopt;
      if (!*f) return x;
      auto y = operand(st);
      if (!y || !chained(st)) return std::nullopt;
      return (**f)(std::move(*x), std::move(*y));
    });
    return *this;
  }

  Parser<T> build() const { return level_; }

 private:
  // The operator after a complete operand: the outer optional is empty on a failure that
  // consumed input, the inner one when no operator stands here.
  static std::optional<std::optional<Binary>> nextOperator(State& st, const Parser<Binary>& op) {
    const std::uint32_t before = st.offset();
    auto f = op(st);
    if (f) return std::optional<Binary>(std::move(*f));
    if (st.offset() != before) return std::nullopt;
    st.addHint(st.failure());
    return std::optional<Binary>();
  }

  Parser<T> level_;
};

}  // namespace velk::parsing
