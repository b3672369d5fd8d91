/*
 * Moves the parse position through UTF-16 input and builds the primitive parsers and look-aheads
 * that grammar rules are composed from. A primitive interns its expected item once, when it is
 * built, and on a mismatch starts a failure, fills in the item and calls raise(), which merges the
 * hints valid at that offset. Heads summarise which first units a parser accepts, so that choices
 * and repetitions can fail it without running it.
 */
#include "support/parsing/Parser.h"

#include "support/text.h"

namespace velk::parsing {

void State::advance(std::size_t units) {
  // Clamped to the input: at offset 3 of 5 units, advancing by 10 stops at 5.
  const std::size_t end = std::min(input_.size(), pos_.offset + units);
  for (std::size_t i = pos_.offset; i < end; ++i) {
    switch (input_[i]) {
      case u'\n':
        ++pos_.line;
        pos_.column = 1;
        break;
      case u'\t':
        pos_.column = columnAfterTab(pos_.column);
        break;
      default:
        ++pos_.column;
        break;
    }
  }
  pos_.offset = static_cast<std::uint32_t>(end);
}

// Only builds the value; the state's current failure and hints stay untouched until it is passed
// to raise().
Failure State::failureHere(Unexpected unexpected, std::uint32_t width) const {
  Failure f;
  f.occurrence = pos_.offset;
  f.at = pos_;
  f.unexpected = unexpected;
  f.width = width;
  return f;
}

Parser<Position> position() {
  return Parser<Position>([](State& st) -> std::optional<Position> { return st.position(); });
}

Parser<Unit> eof() {
  const ItemId item = endOfInputItem();
  return Parser<Unit>([item](State& st) -> std::optional<Unit> {
    if (st.atEnd()) return Unit{};
    st.failHere(Unexpected::Raw, 1).expected.set(item);
    st.raise();
    return std::nullopt;
  });
}

Parser<Unit> text(std::string_view s) {
  const ItemId item = internItem(ItemKind::Raw, s);
  std::u16string units = velk::text::decodeUtf8(s);
  const auto width = static_cast<std::uint32_t>(units.size());
  ItemSet items;
  items.set(item);
  // Empty text matches everywhere, even at the end of input, where a head would refuse it; so it
  // gets none.
  HeadPtr head = units.empty()
                     ? nullptr
                     : tokenHead(std::u16string_view(units).substr(0, 1), false, items, width);
  return Parser<Unit>([item, width, units = std::move(units)](State& st) -> std::optional<Unit> {
           if (st.lookingAt(units)) {
             st.advance(units.size());
             return Unit{};
           }
           st.failHere(Unexpected::Raw, width).expected.set(item);
           st.raise();
           return std::nullopt;
         })
      .withHead(std::move(head));
}

Parser<char16_t> satisfy(std::function<bool(char16_t)> pred) {
  // The predicate is opaque, so no head can be derived and it runs at each attempt.
  return Parser<char16_t>([pred](State& st) -> std::optional<char16_t> {
    if (st.has() && pred(st.peek())) {
      const char16_t c = st.peek();
      st.advance(1);
      return c;
    }
    st.failHere(Unexpected::Raw, 1);
    st.raise();
    return std::nullopt;
  });
}

Parser<Unit> notFollowedByUnit(Parser<Unit> p) {
  return Parser<Unit>([p](State& st) -> std::optional<Unit> {
    const Position start = st.position();
    const Hints entry = st.hintsHere();
    const bool matched = p(st).has_value();
    const std::uint32_t width = st.offset() - start.offset;
    // Both restores come before failHere, which records the current position, and raise, which
    // merges the current hints; otherwise the look-ahead's own progress and hints would leak into
    // the message.
    st.backtrack(start);
    st.setHints(entry);
    if (!matched) return Unit{};
    st.failHere(Unexpected::Raw, std::max<std::uint32_t>(width, 1));
    st.raise();
    return std::nullopt;
  });
}

Parser<Unit> rejectUnit(Parser<Unit> p, std::string_view reason) {
  const ReasonId id = internReason(reason);
  return Parser<Unit>([p, id](State& st) -> std::optional<Unit> {
    const Position start = st.position();
    const Hints entry = st.hintsHere();
    if (!p(st)) {
      // Undoes even a partial match, so an enclosing choice goes on to its next alternative.
      st.backtrack(start);
      st.setHints(entry);
      st.failHere(Unexpected::None, 0);
      st.raise();
      return std::nullopt;
    }
    // Shown at the construct's start, but the construct stays consumed: nothing else is tried.
    Failure f;
    f.occurrence = start.offset;
    f.at = start;
    f.unexpected = Unexpected::Raw;
    // Measured from the start: a construct from offset 4 to 7 gets 3 carets, an empty match still
    // one.
    f.width = std::max<std::uint32_t>(st.offset() - start.offset, 1);
    f.reasons.set(id);
    st.raise(std::move(f));
    return std::nullopt;
  });
}

HeadPtr tokenHead(std::u16string_view firsts, bool nonAscii, ItemSet items, std::uint32_t width) {
  auto h = std::make_shared<Head>();
  for (const char16_t c : firsts) {
    if (c < 0x80) {
      h->ascii.set(c);
    } else {
      // One flag covers all units from 0x80 up, so a head may admit a unit the parser then rejects
      // itself; the reverse would skip valid input.
      h->nonAscii = true;
    }
  }
  h->nonAscii = h->nonAscii || nonAscii;
  h->items = items;
  h->width = width;
  return h;
}

namespace detail {

HeadPtr choiceHead(const std::vector<const Head*>& alternatives) {
  // Alternatives failing in turn at one place: their items and widths unite and the unexpected
  // item of the highest rank stays, as merging their failures does.
  if (alternatives.empty()) return nullptr;
  auto h = std::make_shared<Head>();
  h->unexpected = Unexpected::None;
  for (const Head* alt : alternatives) {
    // One unknown head makes the whole choice unknown, and a Head has no field to carry a
    // description.
    if (alt == nullptr || alt->unexpected == Unexpected::Description) return nullptr;
    h->ascii |= alt->ascii;
    h->nonAscii = h->nonAscii || alt->nonAscii;
    h->items |= alt->items;
    // Alternatives "+" and "->" give a head admitting '+' and '-' with width 2.
    h->width = std::max(h->width, alt->width);
    if (rank(alt->unexpected) > rank(h->unexpected)) h->unexpected = alt->unexpected;
  }
  return h;
}
}  // namespace detail

}  // namespace velk::parsing
