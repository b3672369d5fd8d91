#include "support/text.h"

#include <unicode/ustring.h>
#include <unicode/utypes.h>

#include <cstring>

#include "support/Failure.h"

namespace velk::text {

namespace {

constexpr UChar32 replacementChar = 0xFFFD;

// ICU measures lengths in int32_t; larger inputs are cut into pieces at a safe boundary.
constexpr std::size_t maxPiece = std::size_t{1} << 30;

// Bytes widened together when none of them is above ASCII.
constexpr std::size_t asciiBlock = 16;

bool isAsciiBlock(const char* bytes) {
  std::uint64_t first = 0;
  std::uint64_t second = 0;
  std::memcpy(&first, bytes, sizeof first);
  std::memcpy(&second, bytes + sizeof first, sizeof second);
  return ((first | second) & 0x8080'8080'8080'8080) == 0;
}

bool isContinuation(char byte) {
  return (static_cast<unsigned char>(byte) & 0xC0) == 0x80;
}

}  // namespace

bool isAscii(std::string_view bytes) {
  const char* const in = bytes.data();
  std::size_t at = 0;
  for (; at + asciiBlock <= bytes.size(); at += asciiBlock)
    if (!isAsciiBlock(in + at)) return false;
  for (; at < bytes.size(); ++at)
    if (static_cast<unsigned char>(in[at]) >= 0x80) return false;
  return true;
}

std::u16string decodeUtf8(std::string_view bytes) {
  // A UTF-8 sequence never yields more code units than it has bytes.
  std::u16string result(bytes.size(), u'\0');
  result.resize(decodeUtf8(bytes, result.data()));
  return result;
}

std::size_t decodeUtf8(std::string_view bytes, char16_t* const out) {
  const char* const in = bytes.data();
  std::size_t written = 0;
  std::size_t at = 0;
  while (at < bytes.size()) {
    // Runs of ASCII, most of any source, are widened directly: a block at a time while the
    // whole block is ASCII (no byte has its top bit set), then byte by byte.
    while (at + asciiBlock <= bytes.size() && isAsciiBlock(in + at)) {
      for (std::size_t k = 0; k < asciiBlock; ++k)
        out[written + k] = static_cast<unsigned char>(in[at + k]);
      at += asciiBlock;
      written += asciiBlock;
    }
    while (at < bytes.size() && static_cast<unsigned char>(in[at]) < 0x80)
      out[written++] = static_cast<char16_t>(in[at++]);
    // The other bytes, up to the next ASCII one, go through ICU. An ASCII byte belongs to no
    // longer sequence, well-formed or not, so cutting before it changes nothing.
    std::size_t end = at;
    while (end < bytes.size() && end - at < maxPiece &&
           static_cast<unsigned char>(bytes[end]) >= 0x80)
      ++end;
    if (end - at == maxPiece) {
      // Cut before a lead byte, so no well-formed sequence is split between pieces.
      while (end - at > maxPiece - 3 && end < bytes.size() && isContinuation(bytes[end]))
        --end;
    }
    if (end == at) continue;
    int32_t outLen = 0;
    UErrorCode status = U_ZERO_ERROR;
    u_strFromUTF8WithSub(out + written, static_cast<int32_t>(end - at), &outLen, bytes.data() + at,
                         static_cast<int32_t>(end - at), replacementChar, nullptr, &status);
    if (U_FAILURE(status))
      throw UnexpectedFailure(std::string("cannot decode text: ") + u_errorName(status));
    written += static_cast<std::size_t>(outLen);
    at = end;
  }
  return written;
}

std::string encodeUtf8(std::u16string_view units) {
  std::string result;
  result.reserve(units.size());
  auto put = [&result](char32_t c) {
    if (c < 0x80) {
      result += static_cast<char>(c);
    } else if (c < 0x800) {
      result += static_cast<char>(0xC0 | (c >> 6));
      result += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      result += static_cast<char>(0xE0 | (c >> 12));
      result += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      result += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      result += static_cast<char>(0xF0 | (c >> 18));
      result += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      result += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      result += static_cast<char>(0x80 | (c & 0x3F));
    }
  };
  for (std::size_t i = 0; i < units.size(); ++i) {
    const char16_t u = units[i];
    if (codePointUnits(units, i) == 2) {
      put(pairedCodePoint(u, units[i + 1]));
      ++i;
    } else if (isSurrogate(u)) {
      put(replacementChar);
    } else {
      put(u);
    }
  }
  return result;
}

std::string validUtf8(std::string_view bytes) {
  return encodeUtf8(decodeUtf8(bytes));
}

LineIndex::LineIndex(std::u16string_view source) : source_(source) {
  starts_.push_back(0);
  for (std::size_t i = 0; i < source.size(); ++i)
    if (source[i] == u'\n') starts_.push_back(i + 1);
  std::size_t lines = starts_.size();
  while (lines > 0 && piece(lines - 1).empty())
    --lines;
  if (lines > static_cast<std::size_t>(INT32_MAX)) throw UnexpectedFailure("too many lines");
  count_ = static_cast<std::int32_t>(lines);
}

std::u16string_view LineIndex::line(std::int32_t number) const {
  if (number < 1 || number > count_) return {};
  return piece(static_cast<std::size_t>(number - 1));
}

std::u16string_view LineIndex::piece(std::size_t index) const {
  const std::size_t begin = starts_[index];
  const std::size_t end = index + 1 < starts_.size() ? starts_[index + 1] - 1 : source_.size();
  return source_.substr(begin, end - begin);
}

}  // namespace velk::text
