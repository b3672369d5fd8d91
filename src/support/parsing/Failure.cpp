#include "support/parsing/Failure.h"

#include <algorithm>
#include <utility>

#include "support/interner.h"

namespace velk::parsing {
namespace {

// The tables of distinct texts; ids are indices in order of first use. Texts are interned as
// parsers are built, so the tables grow with the grammars, never with the input.
using ItemKey = std::pair<ItemKind, std::string>;

Interner<ItemKey>& items() {
  static Interner<ItemKey> table;
  return table;
}
Interner<std::string>& reasons() {
  static Interner<std::string> table;
  return table;
}
Interner<std::string>& descriptions() {
  static Interner<std::string> table;
  return table;
}

}  // namespace

int rank(Unexpected u) {
  switch (u) {
    case Unexpected::None:
      return 0;
    case Unexpected::Raw:
      return 1;
    case Unexpected::Description:
      return 2;
    case Unexpected::EndOfInput:
      return 3;
  }
  return 0;
}

ItemId internItem(ItemKind kind, std::string_view text) {
  return items().intern(ItemKey(kind, std::string(text)));
}
ItemId endOfInputItem() {
  static const ItemId id = internItem(ItemKind::EndOfInput, "");
  return id;
}
ItemKind itemKind(ItemId id) {
  return items()[id].first;
}
const std::string& itemText(ItemId id) {
  return items()[id].second;
}
ReasonId internReason(std::string_view text) {
  return reasons().intern(std::string(text));
}
const std::string& reasonText(ReasonId id) {
  return reasons()[id];
}
DescriptionId internDescription(std::string_view text) {
  return descriptions().intern(std::string(text));
}
const std::string& descriptionText(DescriptionId id) {
  return descriptions()[id];
}

namespace {

// The word arrays of all sets reaching past the first 128 ids, each kept once, so that their
// addresses stand for them.
const std::vector<std::uint64_t>* internWords(const std::vector<std::uint64_t>& words) {
  static Interner<std::vector<std::uint64_t>> table;
  return table.intern(words, [](const std::vector<std::uint64_t>& w) { return w; }).second;
}

}  // namespace

const IdSet::Words* IdSet::withBit(const Words* words, std::uint32_t bit) {
  Words out = words != nullptr ? *words : Words();
  if (out.size() <= bit / 64) out.resize(bit / 64 + 1);
  out[bit / 64] |= std::uint64_t{1} << (bit % 64);
  return internWords(out);
}

const IdSet::Words* IdSet::united(const Words* a, const Words* b) {
  if (a == nullptr) return b;
  Words out = a->size() >= b->size() ? *a : *b;
  const Words& other = a->size() >= b->size() ? *b : *a;
  for (std::size_t i = 0; i < other.size(); ++i)
    out[i] |= other[i];
  return internWords(out);
}

void mergeInto(Failure& a, const Failure& b) {
  if (a.occurrence != b.occurrence) {
    if (b.occurrence > a.occurrence) a = b;
    return;
  }
  if (a.at.offset != b.at.offset) {
    if (b.at.offset > a.at.offset) a = b;
    return;
  }
  if (a.isMessage || b.isMessage) {
    if (!b.isMessage) return;
    if (!a.isMessage) {
      a = b;
      return;
    }
    auto both = std::make_shared<std::vector<std::string>>();
    if (a.messages) *both = *a.messages;
    if (b.messages) both->insert(both->end(), b.messages->begin(), b.messages->end());
    a.messages = std::move(both);
    a.width = std::max(a.width, b.width);
    return;
  }
  a.expected |= b.expected;
  a.reasons |= b.reasons;
  a.insideToken = a.insideToken || b.insideToken;
  // Of two items of the same rank the wider one stays; a missing item only widens the caret.
  const bool wider = b.unexpected == Unexpected::Description
                         ? b.descriptionWidth > a.descriptionWidth
                         : b.width > a.width;
  if (rank(b.unexpected) > rank(a.unexpected) ||
      (rank(b.unexpected) == rank(a.unexpected) && wider)) {
    a.unexpected = b.unexpected;
    a.description = b.description;
    a.descriptionWidth = b.descriptionWidth;
  }
  a.width = std::max(a.width, b.width);
}

}  // namespace velk::parsing
