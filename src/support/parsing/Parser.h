// A small parser-combinator layer over UTF-16 text, knowing nothing of any particular language.
//
// A `Parser<T>` is a cheap handle to an immutable function over a `State`; it either yields a T or
// leaves a `Failure` in the state. A parser consumed input exactly when the offset moved, and that
// decides how failures travel: an ordered choice commits to the first alternative that consumed
// input, a repetition stops at the first failure that consumed none, and `atomic` turns any
// failure back into one without consumption. Failures that let the parse go on are kept as hints
// for the offset they occurred at, so a later failure there can list everything that would have
// fitted. Usage:
//
//   // <pair> ::= "(" <item> "," <item> ")"
//   const Parser<Pair>& pair() {
//     static const Parser<Pair> rule =
//         lift(makePair, text("(") >> deferred(item), text(",") >> deferred(item) << text(")"))
//             .label("pair");
//     return rule;
//   }
//
// `a >> b` keeps b's result, `a << b` keeps a's, `a | b` is ordered choice, `lift(f, p...)` runs
// the parsers in turn and applies f to their results, `deferred(rule)` defers to a rule function so
// rules may refer to each other. `parseAll` runs a parser over a whole input; the failure it
// returns is turned into text by `renderMessage` (Message.h). A language's tokens are written as
// primitives over `State`: they read with `advance`, fail with `failHere` and `raise`.
#pragma once

#include <algorithm>
#include <bitset>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "support/Failure.h"
#include "support/arena.h"
#include "support/bigStack.h"
#include "support/parsing/Failure.h"

namespace velk::parsing {

// The result of parsers that yield nothing of interest.
struct Unit {
  friend bool operator==(Unit, Unit) { return true; }
};

// Hints: the expected items of failures that let the parse go on, valid at one offset only.
struct Hints {
  ItemSet items;
  std::uint32_t width = 0;
  std::uint32_t offset = 0;

  // No hints, now for `at`.
  void clear(std::uint32_t at) {
    items.reset();
    width = 0;
    offset = at;
  }
  // Adds what `f` expected, when it is an ordinary failure shown at this offset naming an item.
  void take(const Failure& f) {
    if (f.isMessage || f.at.offset != offset || f.expected.none()) return;
    items |= f.expected;
    width = std::max(width, f.width);
  }
};

// The input and where parsing stands in it, the failure of the parser that last failed, and the
// hints; the arena that the run's results go to, and whether the stack ran out. One per run;
// parsers keep no state of their own.
class State {
 public:
  explicit State(std::u16string_view input, Arena* arena = nullptr)
      : input_(input), arena_(arena) {}

  // Where the run's results are made.
  Arena& arena() const {
    if (arena_ == nullptr) throw UnexpectedFailure("a parse that makes nodes has no arena");
    return *arena_;
  }
  // Whether a rule found the stack nearly used up; from then on every rule fails at once.
  bool stackExhausted() const { return stackExhausted_; }
  void exhaustStack() { stackExhausted_ = true; }

  std::u16string_view input() const { return input_; }
  const Position& position() const { return pos_; }
  std::uint32_t offset() const { return pos_.offset; }
  bool atEnd() const { return pos_.offset >= input_.size(); }
  std::u16string_view rest() const { return input_.substr(pos_.offset); }
  // Whether the input holds a code unit `ahead` units after the current one, and that unit.
  bool has(std::size_t ahead = 0) const { return pos_.offset + ahead < input_.size(); }
  char16_t peek(std::size_t ahead = 0) const { return input_[pos_.offset + ahead]; }
  // Whether the input continues with `s`. Most tokens tried at a place do not start there, so the
  // first unit decides before anything else is compared.
  bool lookingAt(std::u16string_view s) const {
    if (s.size() > input_.size() - pos_.offset) return false;
    if (s.empty()) return true;
    return input_[pos_.offset] == s[0] && std::char_traits<char16_t>::compare(
                                              input_.data() + pos_.offset, s.data(), s.size()) == 0;
  }

  // Reads `units` code units. A line feed starts the next line; a tab moves to the next column
  // of the form 4k+1; every other unit is one column.
  void advance(std::size_t units);
  // Returns to an earlier position (backtracking).
  void backtrack(const Position& to) { pos_ = to; }

  // An ordinary failure shown and occurring here, with `unexpected` found and caret width `width`.
  Failure failureHere(Unexpected unexpected, std::uint32_t width) const;
  // Starts, in place of the last failure, an ordinary one shown and occurring here; the caller
  // fills in what it expected and then calls raise().
  Failure& failHere(Unexpected unexpected, std::uint32_t width);
  // Completes the current failure: an ordinary failure shown at the current offset takes the
  // hints valid there, and any failure shown elsewhere discards them; raw input wanted at the
  // end of the input becomes the end of input.
  void raise();
  // Stores `f` as the current failure and completes it.
  void raise(Failure f) {
    failure_ = std::move(f);
    raise();
  }
  // The failure left by the parser that last failed.
  Failure& failure() { return failure_; }

  // Keeps the expected items of `f` as hints when it is ordinary, shown at the current offset and
  // names at least one item.
  void addHint(const Failure& f);
  // Keeps hints gathered for the current offset; those gathered for another are void.
  void addHints(const Hints& h);
  // The hints valid at the current offset (none when they belong to another offset).
  Hints hintsHere() const;
  void setHints(const Hints& h) { hints_ = h; }
  // How often hints were added and how often discarded so far: a part compares the counts from
  // before and after it to tell what it did to the hints.
  struct HintCounts {
    std::uint64_t added = 0;
    std::uint64_t discarded = 0;
  };
  HintCounts hintCounts() const { return hintCounts_; }

 private:
  void discardHints(std::uint32_t offset) {
    hints_.clear(offset);
    ++hintCounts_.discarded;
  }

  std::u16string_view input_;
  Arena* arena_;
  bool stackExhausted_ = false;
  Position pos_;
  Failure failure_;
  Hints hints_;
  HintCounts hintCounts_;
};

// Failing and hints are on every path a parser takes, so they are inline.
inline Failure& State::failHere(Unexpected unexpected, std::uint32_t width) {
  Failure& f = failure_;
  f.isMessage = false;
  f.occurrence = pos_.offset;
  f.at = pos_;
  f.expected.reset();
  f.reasons.reset();
  f.unexpected = unexpected;
  f.description = 0;
  f.descriptionWidth = 0;
  f.width = width;
  f.insideToken = false;
  f.messages.reset();
  return f;
}

inline void State::raise() {
  Failure& f = failure_;
  if (f.at.offset != hints_.offset) {
    discardHints(f.at.offset);
  } else if (!f.isMessage && f.at.offset == pos_.offset) {
    f.expected |= hints_.items;
    f.width = std::max(f.width, hints_.width);
  }
  if (!f.isMessage && f.unexpected == Unexpected::Raw && f.at.offset >= input_.size()) {
    f.unexpected = Unexpected::EndOfInput;
  }
}

inline void State::addHint(const Failure& f) {
  if (f.isMessage || f.at.offset != pos_.offset || f.expected.none()) return;
  if (hints_.offset != pos_.offset) discardHints(pos_.offset);
  hints_.take(f);
  ++hintCounts_.added;
}

inline void State::addHints(const Hints& h) {
  if (h.offset != pos_.offset || h.items.none()) return;
  if (hints_.offset != pos_.offset) discardHints(pos_.offset);
  hints_.items |= h.items;
  hints_.width = std::max(hints_.width, h.width);
  ++hintCounts_.added;
}

inline Hints State::hintsHere() const {
  if (hints_.offset == pos_.offset) return hints_;
  return Hints{{}, 0, pos_.offset};
}

// What a parser does where the current unit cannot start it, or at the end of the input: it
// fails there, consuming nothing, exactly as a failure here of `unexpected` with caret `width`
// expecting `items` (completed by raise()) would. A parser that knows this of itself is not run
// where it cannot start.
struct Head {
  std::bitset<128> ascii;  // the ASCII units that may start it
  bool nonAscii = false;   // whether units from 0x80 up may start it
  ItemSet items;
  std::uint32_t width = 0;
  Unexpected unexpected = Unexpected::Raw;

  bool mayStart(const State& st) const {
    if (st.atEnd()) return false;
    const char16_t c = st.peek();
    return c < 0x80 ? ascii.test(c) : nonAscii;
  }
  // Leaves in the state what the parser leaves where it cannot start.
  void fail(State& st) const {
    st.failHere(unexpected, width).expected = items;
    st.raise();
  }
};
using HeadPtr = std::shared_ptr<const Head>;

// The head of a parser that begins with a token of the units `firsts` failing as described.
HeadPtr tokenHead(std::u16string_view firsts, bool nonAscii, ItemSet items, std::uint32_t width);

template <typename T>
class Parser;

// Messages of a guard: nothing when the value is accepted.
using GuardMessages = std::optional<std::vector<std::string>>;

template <typename T>
class Parser {
 public:
  using Result = std::optional<T>;

  // Wraps `fn`, a function from the state to a Result. The function sits in the shared body
  // itself, so a call costs one indirect call and no further pointer chase.
  template <typename F>
  requires(!std::is_same_v<std::remove_cvref_t<F>, Parser>) explicit Parser(F fn)
      : body_(std::make_shared<const Body<F>>(std::move(fn))) {}

  Result operator()(State& st) const { return body_->run(st); }

  // What it does where it cannot start, when that is known; null otherwise.
  const HeadPtr& head() const { return head_; }
  // The same parser with `h` as its head: only for a parser that fails as `h` says.
  Parser withHead(HeadPtr h) const {
    Parser p = *this;
    p.head_ = std::move(h);
    return p;
  }

  // Applies f to the result.
  template <typename F>
  auto map(F f) const {
    using R = std::invoke_result_t<F, T>;
    return Parser<R>([self = *this, f](State& st) -> std::optional<R> {
             auto r = self(st);
             if (!r) return std::nullopt;
             return f(std::move(*r));
           })
        .withHead(head_);
  }

  // Replaces the result by `value`.
  template <typename V>
  Parser<V> as(V value) const {
    return map([value](T) { return value; });
  }

  // An expected label: a failure before anything of this part was consumed names `text` instead
  // of the part's own expected items.
  Parser label(std::string_view text) const;
  // An explanation: a failure before anything was consumed gains `text` as a reason.
  Parser explain(std::string_view text) const;
  // A hidden part: it names nothing where it could have begun.
  Parser hide() const;
  // Tests the parsed value: when `check` returns messages, the parse fails where this part began
  // with those messages, as a failure after consumed input.
  Parser guard(std::function<GuardMessages(const T&)> check) const;

 private:
  struct Base {
    virtual ~Base() = default;
    virtual Result run(State& st) const = 0;
  };
  template <typename F>
  struct Body final : Base {
    explicit Body(F f) : fn(std::move(f)) {}
    Result run(State& st) const override { return fn(st); }
    F fn;
  };

  std::shared_ptr<const Base> body_;
  HeadPtr head_;
};

// ---- Primitives ----

// Yields `value`, consuming nothing.
template <typename T>
Parser<T> pure(T value) {
  return Parser<T>([value](State&) -> std::optional<T> { return value; });
}

// Yields the current position, consuming nothing.
Parser<Position> position();

// Succeeds only at the end of the input, expecting the end of input otherwise.
Parser<Unit> eof();

// Exactly the text `s` (UTF-8 in the grammar), expected as raw text; nothing consumed on a
// mismatch.
Parser<Unit> text(std::string_view s);

// One code unit satisfying `pred`; on a mismatch it fails here naming nothing (label it).
Parser<char16_t> satisfy(std::function<bool(char16_t)> pred);

// Always fails here, naming nothing: the neutral element of choice.
template <typename T>
Parser<T> empty() {
  return Parser<T>([](State& st) -> std::optional<T> {
    st.failHere(Unexpected::None, 0);
    st.raise();
    return std::nullopt;
  });
}

// ---- Sequencing ----

// a, then b; b's result.
template <typename A, typename B>
Parser<B> operator>>(Parser<A> a, Parser<B> b) {
  const HeadPtr head = a.head();
  return Parser<B>([a, b](State& st) -> std::optional<B> {
           if (!a(st)) return std::nullopt;
           return b(st);
         })
      .withHead(head);
}

// a, then b; a's result.
template <typename A, typename B>
Parser<A> operator<<(Parser<A> a, Parser<B> b) {
  const HeadPtr head = a.head();
  return Parser<A>([a, b](State& st) -> std::optional<A> {
           auto r = a(st);
           if (!r || !b(st)) return std::nullopt;
           return r;
         })
      .withHead(head);
}

namespace detail {
template <typename Tuple, typename Ps, std::size_t... I>
bool runAll(State& st, Tuple& results, const Ps& ps, std::index_sequence<I...>) {
  return ((std::get<I>(results) = std::get<I>(ps)(st)).has_value() && ...);
}
}  // namespace detail

// The parsers in turn, then f applied to their results.
template <typename F, typename... Ts>
auto lift(F f, Parser<Ts>... ps) {
  using R = std::invoke_result_t<F, Ts...>;
  HeadPtr head = std::get<0>(std::tie(ps...)).head();
  return Parser<R>([f, ps = std::make_tuple(ps...)](State& st) -> std::optional<R> {
           std::tuple<std::optional<Ts>...> results;
           if (!detail::runAll(st, results, ps, std::index_sequence_for<Ts...>{})) {
             return std::nullopt;
           }
           return std::apply([&f](auto&... r) { return f(std::move(*r)...); }, results);
         })
      .withHead(std::move(head));
}

// The parsers in turn; all their results.
template <typename... Ts>
Parser<std::tuple<Ts...>> seq(Parser<Ts>... ps) {
  return lift([](Ts... rs) { return std::tuple<Ts...>(std::move(rs)...); }, ps...);
}

// a, then f, whose result is applied to a's.
template <typename A, typename F>
auto postfix(Parser<A> a, Parser<F> f) {
  using R = std::invoke_result_t<F, A>;
  return lift([](A x, F g) -> R { return g(std::move(x)); }, a, f);
}

// ---- Choice and backtracking ----

// Ordered choice: the next alternative is tried only after a failure without consumed input;
// when all fail so, the choice fails with their failures merged from left to right and leaves no
// hints of its own. What a failed alternative expected becomes a hint only once a later
// alternative succeeds here, so the message never depends on the order of the alternatives.
namespace detail {
// The head of a choice whose alternatives all have one; null otherwise.
HeadPtr choiceHead(const std::vector<const Head*>& alternatives);
}  // namespace detail

template <typename T>
Parser<T> choice(std::vector<Parser<T>> alternatives) {
  std::vector<const Head*> heads;
  for (const auto& alt : alternatives)
    heads.push_back(alt.head().get());
  HeadPtr head = detail::choiceHead(heads);
  return Parser<T>([alts = std::move(alternatives), head](State& st) -> std::optional<T> {
           // Where no alternative can start, all fail at once, as they would in turn.
           if (head && !head->mayStart(st)) {
             head->fail(st);
             return std::nullopt;
           }
           const std::uint32_t start = st.offset();
           std::optional<Failure> failed;
           Hints passed{{}, 0, start};
           for (const auto& alt : alts) {
             // An alternative that cannot start here fails as its head says, without a run.
             if (const Head* h = alt.head().get(); h && !h->mayStart(st)) {
               h->fail(st);
             } else {
               auto r = alt(st);
               if (r) {
                 st.addHints(passed);
                 return r;
               }
               if (st.offset() != start) return std::nullopt;
             }
             passed.take(st.failure());
             if (failed) {
               mergeInto(*failed, st.failure());
             } else {
               failed.emplace(std::move(st.failure()));
             }
           }
           if (failed) st.failure() = std::move(*failed);
           return std::nullopt;
         })
      .withHead(head);
}

template <typename T>
Parser<T> operator|(Parser<T> a, Parser<T> b) {
  return choice<T>({std::move(a), std::move(b)});
}

// A backtracking group: any failure counts as one without consumed input. The failure keeps its
// own offsets, so it still wins over alternatives that got less far.
template <typename T>
Parser<T> atomic(Parser<T> p) {
  const HeadPtr head = p.head();
  return Parser<T>([p](State& st) -> std::optional<T> {
           const Position start = st.position();
           auto r = p(st);
           if (!r) st.backtrack(start);
           return r;
         })
      .withHead(head);
}

// A negative look-ahead: succeeds, consuming nothing, where p does not match; where it does, fails
// here with the matched input as the unexpected item.
Parser<Unit> notFollowedByUnit(Parser<Unit> p);
template <typename T>
Parser<Unit> notFollowedBy(Parser<T> p) {
  return notFollowedByUnit(p.as(Unit{}));
}

// A forbidden-construct check: where p matches, fails at p's start, after consumed input, with
// the input there as the unexpected item and `reason`; elsewhere fails without consuming input
// and without naming anything.
Parser<Unit> rejectUnit(Parser<Unit> p, std::string_view reason);
template <typename T>
Parser<Unit> reject(Parser<T> p, std::string_view reason) {
  return rejectUnit(p.as(Unit{}), reason);
}

// ---- Repetition ----

namespace detail {
// Runs p as often as it matches, handing each result to `keep`. False when p failed after
// consuming input.
template <typename T, typename Keep>
bool repeat(State& st, const Parser<T>& p, Keep keep) {
  const Head* head = p.head().get();
  for (;;) {
    if (head && !head->mayStart(st)) {
      head->fail(st);
      st.addHint(st.failure());
      return true;
    }
    const std::uint32_t before = st.offset();
    auto r = p(st);
    if (!r) {
      if (st.offset() != before) return false;
      st.addHint(st.failure());
      return true;
    }
    if (st.offset() == before) {
      throw UnexpectedFailure("a repeated parser succeeded without consuming input");
    }
    keep(std::move(*r));
  }
}
}  // namespace detail

// Zero or more.
template <typename T>
Parser<std::vector<T>> many(Parser<T> p) {
  return Parser<std::vector<T>>([p](State& st) -> std::optional<std::vector<T>> {
    std::vector<T> out;
    if (!detail::repeat(st, p, [&out](T x) { out.push_back(std::move(x)); })) return std::nullopt;
    return out;
  });
}

// One or more.
template <typename T>
Parser<std::vector<T>> some(Parser<T> p) {
  return lift(
      [](T first, std::vector<T> others) {
        others.insert(others.begin(), std::move(first));
        return others;
      },
      p, many(p));
}

// One or more, yielding how many.
template <typename T>
Parser<int> countSome(Parser<T> p) {
  const HeadPtr head = p.head();
  return Parser<int>([p](State& st) -> std::optional<int> {
           if (!p(st)) return std::nullopt;
           int count = 1;
           if (!detail::repeat(st, p, [&count](T) { ++count; })) return std::nullopt;
           return count;
         })
      .withHead(head);
}

// Zero or one.
template <typename T>
Parser<std::optional<T>> opt(Parser<T> p) {
  return Parser<std::optional<T>>([p](State& st) -> std::optional<std::optional<T>> {
    if (const Head* head = p.head().get(); head && !head->mayStart(st)) {
      head->fail(st);
      st.addHint(st.failure());
      return std::optional<T>();
    }
    const std::uint32_t before = st.offset();
    auto r = p(st);
    if (r) return std::optional<T>(std::move(*r));
    if (st.offset() != before) return std::nullopt;
    st.addHint(st.failure());
    return std::optional<T>();
  });
}

// One or more p, separated by sep.
template <typename T, typename S>
Parser<std::vector<T>> sepBy1(Parser<T> p, Parser<S> sep) {
  return lift(
      [](T first, std::vector<T> others) {
        others.insert(others.begin(), std::move(first));
        return others;
      },
      p, many(sep >> p));
}

// Zero or more p, separated by sep.
template <typename T, typename S>
Parser<std::vector<T>> sepBy(Parser<T> p, Parser<S> sep) {
  return opt(sepBy1(p, sep)).map([](std::optional<std::vector<T>> r) {
    return r ? std::move(*r) : std::vector<T>();
  });
}

// ---- Rules ----

// A deferred reference to a rule function returning its built-once parser, so that rules may
// refer to each other (and to themselves) before they are built. Every way into deeper nesting
// passes through one, so this is where the stack is watched: nesting is bounded by the stack of
// the thread that parses, not by a fixed depth. Once less than a reserve is left, this and every
// later rule fails at once, so the run unwinds by ordinary returns and reports the exhausted stack.
template <typename T>
Parser<T> deferred(const Parser<T>& (*rule)()) {
  return Parser<T>([rule](State& st) -> std::optional<T> {
    if (st.stackExhausted() || !bigStack::hasHeadroom()) {
      st.exhaustStack();
      st.raise(st.failureHere(Unexpected::None, 0));
      return std::nullopt;
    }
    return rule()(st);
  });
}

// ---- Running ----

// The result of a whole-input run: a value, or the failure that reached the top; or neither, when
// the stack ran out first.
template <typename T>
struct Outcome {
  std::optional<T> value;
  Failure failure;
  bool stackExhausted = false;
};

// Runs p over the whole input, which must end where p stops, making nodes in `arena`.
template <typename T>
Outcome<T> parseAll(const Parser<T>& p, std::u16string_view input, Arena* arena = nullptr) {
  State st(input, arena);
  auto r = (p << eof())(st);
  if (st.stackExhausted()) return Outcome<T>{std::nullopt, Failure{}, true};
  if (r) return Outcome<T>{std::move(r), Failure{}};
  return Outcome<T>{std::nullopt, std::move(st.failure())};
}

// ---- Members ----

template <typename T>
Parser<T> Parser<T>::label(std::string_view text) const {
  const ItemId id = internItem(ItemKind::Label, text);
  HeadPtr head;
  if (head_) {
    auto h = std::make_shared<Head>(*head_);
    h->items.reset();
    h->items.set(id);
    head = std::move(h);
  }
  return Parser<T>([self = *this, id](State& st) -> std::optional<T> {
           const std::uint32_t start = st.offset();
           const Hints entry = st.hintsHere();
           const State::HintCounts before = st.hintCounts();
           auto r = self(st);
           if (r) {
             // Hints this part left, without consuming, are named by the label instead; those
             // from before it stay unless the part discarded them.
             const State::HintCounts after = st.hintCounts();
             if (st.offset() == start && after.added != before.added) {
               Hints named = after.discarded == before.discarded ? entry : Hints{{}, 0, start};
               named.items.set(id);
               named.width = std::max(named.width, st.hintsHere().width);
               st.setHints(named);
             }
             return r;
           }
           Failure& f = st.failure();
           if (!f.isMessage && st.offset() == start && f.at.offset == start) {
             f.expected = entry.items;
             f.expected.set(id);
             f.width = std::max(f.width, entry.width);
             // The label names everything this part could have begun with, so the hints its own
             // alternatives left here go too; an enclosing choice or repetition keeps the label
             // instead.
             st.setHints(entry);
           }
           return std::nullopt;
         })
      .withHead(std::move(head));
}

template <typename T>
Parser<T> Parser<T>::explain(std::string_view text) const {
  const ReasonId id = internReason(text);
  return Parser<T>([self = *this, id](State& st) -> std::optional<T> {
    const std::uint32_t start = st.offset();
    auto r = self(st);
    if (r) return r;
    Failure& f = st.failure();
    if (!f.isMessage && st.offset() == start && f.at.offset == start) f.reasons.set(id);
    return std::nullopt;
  });
}

template <typename T>
Parser<T> Parser<T>::hide() const {
  HeadPtr head;
  if (head_) {
    auto h = std::make_shared<Head>(*head_);
    h->items.reset();
    h->width = 0;
    h->unexpected = Unexpected::None;
    head = std::move(h);
  }
  return Parser<T>([self = *this](State& st) -> std::optional<T> {
           const std::uint32_t start = st.offset();
           const Hints entry = st.hintsHere();
           auto r = self(st);
           if (st.offset() == start) {
             st.setHints(entry);
           } else if (r) {
             st.setHints(Hints{{}, 0, st.offset()});
           }
           if (!r && st.offset() == start) {
             st.failHere(Unexpected::None, 0);
             st.raise();
           }
           return r;
         })
      .withHead(std::move(head));
}

template <typename T>
Parser<T> Parser<T>::guard(std::function<GuardMessages(const T&)> check) const {
  return Parser<T>([self = *this, check](State& st) -> std::optional<T> {
    const Position start = st.position();
    auto r = self(st);
    if (!r) return r;
    GuardMessages messages = check(*r);
    if (!messages) return r;
    Failure f;
    f.isMessage = true;
    f.occurrence = start.offset;
    f.at = start;
    f.width = st.offset() - start.offset;
    f.messages = std::make_shared<const std::vector<std::string>>(std::move(*messages));
    st.raise(std::move(f));
    return std::nullopt;
  });
}

}  // namespace velk::parsing
