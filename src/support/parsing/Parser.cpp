#include "support/parsing/Parser.h"

#include "support/text.h"

namespace velk::parsing {

void State::advance(std::size_t units) {
  const std::size_t end = std::min(input_.size(), pos_.offset + units);
  for (std::size_t i = pos_.offset; i < end; ++i) {
    switch (input_[i]) {
      case u'\n':
        ++pos_.line;
        pos_.column = 1;
        break;
      case u'\t':
        pos_.column = ((pos_.column + 3) & ~std::uint32_t{3}) | 1;
        break;
      default:
        ++pos_.column;
        break;
    }
  }
  pos_.offset = static_cast<std::uint32_t>(end);
}

Failure State::failureHere(Unexpected unexpected, std::uint32_t width) const {
  Failure f;
  f.occurrence = pos_.offset;
  f.at = pos_;
  f.unexpected = unexpected;
  f.width = width;
  return f;
}

Failure& State::failHere(Unexpected unexpected, std::uint32_t width) {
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

void State::raise() {
  Failure& f = failure_;
  if (!f.isMessage) {
    if (f.unexpected == Unexpected::Raw && f.at.offset >= input_.size()) {
      f.unexpected = Unexpected::EndOfInput;
    }
    if (f.at.offset == hints_.offset) {
      if (f.at.offset == pos_.offset) {
        f.expected |= hints_.items;
        f.width = std::max(f.width, hints_.width);
      }
    } else {
      hints_ = Hints{{}, 0, f.at.offset};
    }
  }
}

void State::addHint(const Failure& f) {
  if (f.isMessage || f.at.offset != pos_.offset || f.expected.none()) return;
  if (hints_.offset != pos_.offset) hints_ = Hints{{}, 0, pos_.offset};
  hints_.items |= f.expected;
  hints_.width = std::max(hints_.width, f.width);
}

Hints State::hintsHere() const {
  if (hints_.offset == pos_.offset) return hints_;
  return Hints{{}, 0, pos_.offset};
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
  return Parser<Unit>([item, units = velk::text::decodeUtf8(s)](State& st) -> std::optional<Unit> {
    if (st.lookingAt(units)) {
      st.advance(units.size());
      return Unit{};
    }
    st.failHere(Unexpected::Raw, static_cast<std::uint32_t>(units.size())).expected.set(item);
    st.raise();
    return std::nullopt;
  });
}

Parser<char16_t> satisfy(std::function<bool(char16_t)> pred) {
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
    f.width = std::max<std::uint32_t>(st.offset() - start.offset, 1);
    f.reasons.set(id);
    st.raise(std::move(f));
    return std::nullopt;
  });
}

namespace detail {
Failure labelled(const Failure& f, const Hints& entry, ItemId label) {
  Failure out = f;
  out.expected = entry.items;
  out.expected.set(label);
  return out;
}
}  // namespace detail

}  // namespace velk::parsing
