// Parse failures as small values. A failure holds offsets, interned ids of what was expected and of
// the reasons, the kind of item that was found instead and a caret width; no text is built until
// the one failure that reaches the top is rendered. Item and reason texts are interned once, when
// the parsers that name them are built, so a failing alternative copies no strings.
#pragma once

#include <bitset>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace velk::parsing {

// A place in the input: line and column counted from 1, offset in UTF-16 units from 0.
struct Position {
  std::uint32_t line = 1;
  std::uint32_t column = 1;
  std::uint32_t offset = 0;
  friend bool operator==(const Position&, const Position&) = default;
};

// What a failure says could have been accepted.
enum class ItemKind : std::uint8_t {
  Raw,         // a literal text, shown quoted (or by its name when it begins with white space)
  Label,       // a name, shown unchanged
  EndOfInput,  // the end of the input
};

inline constexpr std::size_t maxItems = 128;
inline constexpr std::size_t maxReasons = 64;
using ItemId = std::uint16_t;
using ReasonId = std::uint16_t;
using DescriptionId = std::uint16_t;
using ItemSet = std::bitset<maxItems>;
using ReasonSet = std::bitset<maxReasons>;

// Interning: the same (kind, text) always yields the same id. Throws UnexpectedFailure when a
// grammar names more distinct items or reasons than a failure can hold.
ItemId internItem(ItemKind kind, std::string_view text);
ItemId endOfInputItem();
ItemKind itemKind(ItemId id);
const std::string& itemText(ItemId id);
ReasonId internReason(std::string_view text);
const std::string& reasonText(ReasonId id);
DescriptionId internDescription(std::string_view text);
const std::string& descriptionText(DescriptionId id);

// What was found where the failure is presented.
enum class Unexpected : std::uint8_t {
  None,         // nothing named: only the caret width shows
  Raw,          // the input itself, named when the message is built
  Description,  // a fixed text chosen by the token that failed, with the failure's width
  EndOfInput,
};

// Ranks of unexpected items when two failures are united: end of input over a description over
// raw input.
int rank(Unexpected u);

// One failure. An ordinary failure lists expected items and reasons; a message failure (a guard
// or a value check of a token) carries its own message lines instead.
struct Failure {
  bool isMessage = false;
  std::uint32_t occurrence = 0;  // where it really happened: decides between competing failures
  Position at;                   // where it is shown
  ItemSet expected;
  ReasonSet reasons;
  Unexpected unexpected = Unexpected::None;
  DescriptionId description = 0;
  std::uint32_t descriptionWidth = 0;  // a description keeps its own width
  std::uint32_t width =
      0;  // caret width without an unexpected item; for raw input the width wanted
  bool insideToken = false;  // lies past the first character of a token
  // The lines of a message failure, shared: failures are copied often and rarely carry these.
  std::shared_ptr<const std::vector<std::string>> messages;
};

// The failure that survives when two alternatives failed without consuming input; `a` comes from
// the earlier alternative.
Failure merge(const Failure& a, const Failure& b);
// The same, leaving the result in `a`.
void mergeInto(Failure& a, const Failure& b);

}  // namespace velk::parsing
