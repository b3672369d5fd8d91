// Turning the one failure of a run into its message text: header, what was found, what was
// expected, reasons or the failure's own messages, then an excerpt of the source with carets.
// Raw input is named only here, by recognisers that the language supplies.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "support/parsing/Failure.h"

namespace velk::parsing {

// A name for unexpected input and the number of columns its carets cover.
struct Naming {
  std::string text;
  std::uint32_t width = 0;
  friend bool operator==(const Naming&, const Naming&) = default;
};

// Reads one kind of token at the start of `rest` (nothing skipped) and yields its name and width
// in UTF-16 units, or nothing when the token does not stand there.
using Recogniser = std::function<std::optional<Naming>(std::u16string_view rest)>;

// How a text is shown when it is raw input: white space by its name, a non-printable character by
// its code, anything else in double quotes. Only the first code point decides.
std::string rawRendering(std::u16string_view t);

// Where a run of unrecognised input starting at `rest` ends, in UTF-16 units.
using RunLength = std::function<std::size_t(std::u16string_view rest)>;

// Names the raw input at the start of `rest` (which is not empty): the single code point when the
// failure lies inside a token; else the widest recogniser match (the first of equal widths); else
// the run of characters up to the first place where a recogniser matches. A language may supply
// `runLength`, a scanner that finds the same end in one pass; otherwise every recogniser is
// tried at every place.
Naming nameRawInput(std::u16string_view rest, bool insideToken,
                    const std::vector<Recogniser>& recognisers,
                    const RunLength& runLength = nullptr);

// Joins expected-item texts: empty ones dropped, duplicates once, sorted by UTF-16 units, then
// "a", "a or b", "a, b, or c" (or "a; b; or c" when an item holds a comma).
std::string joinAlternatives(std::vector<std::string> items);

struct MessageConfig {
  std::string endOfInput = "end of input";
  // Names raw unexpected input: the rest of the input at the failure, the width the failing
  // parser wanted and whether the failure lies inside a token.
  std::function<Naming(std::u16string_view rest, std::uint32_t wanted, bool insideToken)>
      unexpectedToken;
};

// The whole message, lines joined by newlines, no newline at the end.
std::string renderMessage(const Failure& f, std::u16string_view input, const MessageConfig& config);

}  // namespace velk::parsing
