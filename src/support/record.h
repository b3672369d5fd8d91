// Helpers for the record text form and record hashes shared by the syntax tree, the semantic types
// and the typed intermediate form: a record prints as "Name(" its fields joined by "," ")", a list
// as "List(" its elements joined by ", " ")". Source text is UTF-16; printed text is UTF-8.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "support/text.h"

namespace velk::record {

// Mixes one more value into a running hash (order matters, as it does for fields).
inline std::size_t mix(std::size_t seed, std::size_t value) {
  return seed ^ (value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2));
}

// Appends UTF-16 text as UTF-8.
inline void appendUtf8(std::string& out, std::u16string_view text) {
  out += text::encodeUtf8(text);
}

// Appends "List(" the elements, each written by `write(out, element)`, joined by ", " and ")": the
// one list form of every tree. `out` is a string or anything that takes text by `+=` as one does.
template <typename Out, typename Range, typename Write>
void appendList(Out& out, const Range& items, Write write) {
  out += std::string_view("List(");
  bool first = true;
  for (const auto& item : items) {
    if (!first) out += std::string_view(", ");
    first = false;
    write(out, item);
  }
  out += ')';
}

}  // namespace velk::record
