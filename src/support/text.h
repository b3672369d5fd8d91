// Text encodings at the edges of the compiler. Source text is held as UTF-16 code units from the
// moment it is read, because every position and caret width counts code units; everything the
// compiler writes is encoded back to UTF-8.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace velk::text {

// UTF-16 surrogates: a high one followed by a low one stands for one code point above U+FFFF;
// any other surrogate is unpaired.
constexpr bool isHighSurrogate(char16_t c) {
  return c >= 0xD800 && c <= 0xDBFF;
}
constexpr bool isLowSurrogate(char16_t c) {
  return c >= 0xDC00 && c <= 0xDFFF;
}
constexpr bool isSurrogate(char16_t c) {
  return c >= 0xD800 && c <= 0xDFFF;
}
// The code point of the pair `high`, `low`.
constexpr char32_t pairedCodePoint(char16_t high, char16_t low) {
  return 0x10000 + ((static_cast<char32_t>(high) - 0xD800) << 10) +
         (static_cast<char32_t>(low) - 0xDC00);
}
// The units taken by the code point at `at` in `units` (`at` is inside it): two for a pair.
constexpr std::size_t codePointUnits(std::u16string_view units, std::size_t at = 0) {
  return at + 1 < units.size() && isHighSurrogate(units[at]) && isLowSurrogate(units[at + 1]) ? 2
                                                                                              : 1;
}

// Whether every byte is ASCII: the bytes are then their own UTF-16 units, one each.
bool isAscii(std::string_view bytes);

// Decodes UTF-8 bytes; each malformed sequence becomes one U+FFFD, so no input is rejected here.
std::u16string decodeUtf8(std::string_view bytes);
// The same into `out`, which has room for `bytes.size()` code units (a sequence never yields more
// units than it has bytes); returns the number of units written.
std::size_t decodeUtf8(std::string_view bytes, char16_t* out);

// Encodes UTF-16 code units as UTF-8; an unpaired surrogate becomes U+FFFD.
std::string encodeUtf8(std::u16string_view units);

// The same text with each malformed UTF-8 sequence replaced by U+FFFD: for texts that come from
// outside as bytes (command-line arguments, file names) and are printed.
std::string validUtf8(std::string_view bytes);

// The lines of a source text, split at every line feed and numbered from 1; a carriage return
// stays part of its line. Empty lines after the last non-empty line do not count. Built once per
// text in linear time, so excerpts of many errors cost no rescans.
class LineIndex {
 public:
  // The index refers to `source`, which must outlive it.
  explicit LineIndex(std::u16string_view source);

  // The number of lines, trailing empty lines excluded.
  std::int32_t count() const { return count_; }

  // Line `number` without its line feed; the empty text for a number outside 1..count().
  std::u16string_view line(std::int32_t number) const;

 private:
  // The text between the index-th line start (from 0) and the next line feed.
  std::u16string_view piece(std::size_t index) const;

  std::u16string_view source_;
  std::vector<std::size_t> starts_;  // offset of the first code unit of each line
  std::int32_t count_ = 0;
};

}  // namespace velk::text
