#include "support/parsing/Message.h"

#include <unicode/uchar.h>

#include <algorithm>
#include <cstdio>

#include "support/text.h"

namespace velk::parsing {
namespace {

using text::codePointUnits;

// The code point at the start of `t` (which is not empty).
char32_t firstCodePoint(std::u16string_view t) {
  return codePointUnits(t) == 2 ? text::pairedCodePoint(t[0], t[1]) : t[0];
}

std::string hex(unsigned value, int digits) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "%0*x", digits, value);
  return buffer;
}

bool hasRecogniserAt(std::u16string_view rest, const std::vector<Recogniser>& recognisers) {
  for (const auto& r : recognisers) {
    if (r(rest)) return true;
  }
  return false;
}

// One blank replaces one tab, so the line keeps its length and the carets, placed by offset, still
// line up.
std::u16string blankTabs(std::u16string_view line) {
  std::u16string shown(line);
  std::replace(shown.begin(), shown.end(), u'\t', u' ');
  return shown;
}

}  // namespace

std::string rawRendering(std::u16string_view t) {
  if (t.empty()) return "\"\"";
  const char32_t cp = firstCodePoint(t);
  // White space is tested first because tab and newline are control characters too and would
  // otherwise be shown as non-printable.
  if (u_isWhitespace(static_cast<UChar32>(cp))) {
    switch (cp) {
      case 10:
        return "newline";
      case 13:
        return "carriage return";
      case 9:
        return "tab";
      case 32:
        return "space";
      default:
        return "whitespace character";
    }
  }
  switch (u_charType(static_cast<UChar32>(cp))) {
    case U_UNASSIGNED:
    case U_CONTROL_CHAR:
    case U_FORMAT_CHAR:
    case U_PRIVATE_USE_CHAR:
    case U_SURROGATE:
      if (cp <= 0xFFFF) return "non-printable character (\\u" + hex(cp, 4) + ")";
      return "non-printable codepoint (\\u" + hex(t[0], 4) + "\\u" + hex(t[1], 4) + ", or 0x" +
             hex(cp, 6) + ")";
    default:
      return "\"" + text::encodeUtf8(t) + "\"";
  }
}

Naming nameRawInput(std::u16string_view rest, bool insideToken,
                    const std::vector<Recogniser>& recognisers, const RunLength& runLength) {
  if (rest.empty()) return Naming{"", 1};
  if (insideToken) return Naming{rawRendering(rest.substr(0, codePointUnits(rest))), 1};
  std::optional<Naming> widest;
  for (const auto& r : recognisers) {
    auto match = r(rest);
    // The comparison is strict, so among equally wide matches the earliest recogniser wins.
    if (match && (!widest || match->width > widest->width)) widest = std::move(match);
  }
  if (widest) return *widest;
  std::size_t end = codePointUnits(rest);
  if (runLength) {
    // The run holds at least the first code point and at most the rest of the input. `rest` is not
    // empty here, so the lower bound never exceeds the upper one, as `std::clamp` requires.
    end = std::clamp(runLength(rest), end, rest.size());
  } else {
    // No recogniser matched at the start, so the search begins after the first code point and
    // stops where one matches or the input ends.
    while (end < rest.size() && !hasRecogniserAt(rest.substr(end), recognisers)) {
      end += codePointUnits(rest.substr(end));
    }
  }
  std::uint32_t codePoints = 0;
  for (std::size_t i = 0; i < end; i += codePointUnits(rest.substr(i)))
    ++codePoints;
  return Naming{rawRendering(rest.substr(0, end)), codePoints};
}

std::string joinAlternatives(std::vector<std::string> items) {
  items.erase(std::remove(items.begin(), items.end(), std::string()), items.end());
  // Sorted as UTF-16 units, which differs from UTF-8 byte order above the surrogate range.
  std::vector<std::pair<std::u16string, std::string>> keyed;
  for (auto& item : items)
    keyed.emplace_back(text::decodeUtf8(item), std::move(item));
  std::sort(keyed.begin(), keyed.end());
  keyed.erase(std::unique(keyed.begin(), keyed.end()), keyed.end());
  const std::size_t n = keyed.size();
  if (n == 0) return "";
  if (n == 1) return keyed[0].second;
  if (n == 2) return keyed[0].second + " or " + keyed[1].second;
  const bool comma = std::any_of(keyed.begin(), keyed.end(), [](const auto& k) {
    return k.second.find(',') != std::string::npos;
  });
  const std::string sep = comma ? "; " : ", ";
  std::string out;
  for (std::size_t i = 0; i + 1 < n; ++i)
    out += keyed[i].second + sep;
  return out + "or " + keyed[n - 1].second;
}

namespace {

// The line naming what was found, when there is one, and the caret width it asks for.
void describeUnexpected(const Failure& f, std::u16string_view input, std::size_t at,
                        const MessageConfig& config, std::vector<std::string>& body,
                        std::uint32_t& width) {
  switch (f.unexpected) {
    case Unexpected::None:
      break;
    case Unexpected::Raw: {
      Naming named = config.unexpectedToken(input.substr(at), f.width, f.insideToken);
      body.push_back("unexpected " + named.text);
      width = named.width;
      break;
    }
    case Unexpected::Description:
      body.push_back("unexpected " + descriptionText(f.description));
      width = f.descriptionWidth;
      break;
    case Unexpected::EndOfInput:
      body.push_back("unexpected " + config.endOfInput);
      width = 1;
      break;
  }
}

// The line listing what would have fitted, when anything would.
void describeExpected(const Failure& f, const MessageConfig& config,
                      std::vector<std::string>& body) {
  std::vector<std::string> expected;
  // Ids follow the order of interning, which doesn't matter here because `joinAlternatives` sorts
  // by text.
  for (ItemId item = 0; item < f.expected.bound(); ++item) {
    if (!f.expected.test(item)) continue;
    switch (itemKind(item)) {
      case ItemKind::Raw:
        expected.push_back(rawRendering(text::decodeUtf8(itemText(item))));
        break;
      case ItemKind::Label:
        expected.push_back(itemText(item));
        break;
      case ItemKind::EndOfInput:
        expected.push_back(config.endOfInput);
        break;
    }
  }
  std::string alternatives = joinAlternatives(std::move(expected));
  if (!alternatives.empty()) body.push_back("expected " + alternatives);
}

// The reasons, one line each, in order of their text.
void describeReasons(const Failure& f, std::vector<std::string>& body) {
  std::vector<std::string> reasons;
  for (ReasonId id = 0; id < f.reasons.bound(); ++id) {
    if (f.reasons.test(id) && !reasonText(id).empty()) reasons.push_back(reasonText(id));
  }
  std::sort(reasons.begin(), reasons.end());
  body.insert(body.end(), reasons.begin(), reasons.end());
}

// The failing line between its neighbours, with `width` carets under the place `at`; only a
// line feed ends a line.
void showSource(std::u16string_view input, std::size_t at, std::uint32_t width,
                std::vector<std::string>& body) {
  // At offset 0, `at - 1` would wrap and search the whole input. When no line feed is found, `npos
  // + 1` wraps to 0, the start of the first line.
  const std::size_t lineStart = at == 0 ? 0 : input.rfind(u'\n', at - 1) + 1;
  // A failure on a line feed belongs to the line it ends, since the search starts at `at` itself.
  std::size_t lineEnd = input.find(u'\n', at);
  if (lineEnd == std::u16string_view::npos) lineEnd = input.size();
  auto shown = [&input](std::size_t from, std::size_t to) {
    return ">" + text::encodeUtf8(blankTabs(input.substr(from, to - from)));
  };
  if (lineStart > 0) {
    const std::size_t prevEnd = lineStart - 1;
    const std::size_t prevStart = prevEnd == 0 ? 0 : input.rfind(u'\n', prevEnd - 1) + 1;
    body.push_back(shown(prevStart, prevEnd));
  }
  body.push_back(shown(lineStart, lineEnd));
  const std::size_t column = at - lineStart;
  // Carets may reach one place past the line's end, so a failure at a line feed or at the end of
  // input can still be marked. With the line "abc", column 2 and width 5, 3 - 2 + 1 = 2 carets
  // remain.
  const std::size_t carets = std::min<std::size_t>(width, lineEnd - lineStart - column + 1);
  // The extra blank makes up for the ">" in front of the source line.
  body.push_back(std::string(column + 1, ' ') + std::string(carets, '^'));
  // Input ending in a line feed still gets a following line, shown as a bare ">".
  if (lineEnd < input.size()) {
    std::size_t nextEnd = input.find(u'\n', lineEnd + 1);
    if (nextEnd == std::u16string_view::npos) nextEnd = input.size();
    body.push_back(shown(lineEnd + 1, nextEnd));
  }
}

}  // namespace

std::string renderMessage(const Failure& f, std::u16string_view input,
                          const MessageConfig& config) {
  std::vector<std::string> body;
  // Keeps the offset within the input, because `substr` throws when it starts past the end.
  const std::size_t at = std::min<std::size_t>(f.at.offset, input.size());
  // Message failures and failures with nothing named keep this width; `describeUnexpected`
  // replaces it in the other cases.
  std::uint32_t width = f.width;
  if (f.isMessage) {
    if (f.messages) {
      for (const auto& m : *f.messages) {
        if (!m.empty()) body.push_back(m);
      }
    }
  } else {
    describeUnexpected(f, input, at, config, body, width);
    describeExpected(f, config, body);
    describeReasons(f, body);
  }
  if (body.empty()) body.push_back("unknown parse error");
  showSource(input, at, width, body);

  std::string out =
      "(line " + std::to_string(f.at.line) + ", column " + std::to_string(f.at.column) + "):";
  for (const auto& line : body)
    out += "\n  " + line;
  return out;
}

}  // namespace velk::parsing
