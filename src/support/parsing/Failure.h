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

// The column after a tab at `column`: the next one of the form 4k+1.
constexpr std::uint32_t columnAfterTab(std::uint32_t column) {
  return ((column + 3) & ~std::uint32_t{3}) | 1;
}

// What a failure says could have been accepted.
enum class ItemKind : std::uint8_t {
  Raw,         // a literal text, shown quoted (or by its name when it begins with white space)
  Label,       // a name, shown unchanged
  EndOfInput,  // the end of the input
};

using ItemId = std::uint32_t;
using ReasonId = std::uint32_t;
using DescriptionId = std::uint32_t;

// A set of interned ids. The first 128 sit in place; the rest, which only a process that builds
// many grammars reaches, in a shared word array. Those arrays are interned too and never change,
// so a set copies as plain bits and a pointer, and equal sets hold the same pointer.
class IdSet {
 public:
  void set(std::uint32_t id) {
    if (id < inlineIds) {
      low_.set(id);
    } else {
      high_ = withBit(high_, id - inlineIds);
    }
  }
  bool test(std::uint32_t id) const {
    if (id < inlineIds) return low_.test(id);
    const std::size_t word = (id - inlineIds) / 64;
    return high_ != nullptr && word < high_->size() &&
           (((*high_)[word] >> ((id - inlineIds) % 64)) & 1) != 0;
  }
  // An interned array always holds a bit, so no array means no ids above the first 128.
  bool none() const { return low_.none() && high_ == nullptr; }
  void reset() {
    low_.reset();
    high_ = nullptr;
  }
  IdSet& operator|=(const IdSet& other) {
    low_ |= other.low_;
    if (other.high_ != nullptr && other.high_ != high_) high_ = united(high_, other.high_);
    return *this;
  }
  // One past the greatest id the set may hold, to walk it in order.
  std::uint32_t bound() const {
    return inlineIds + (high_ == nullptr ? 0 : static_cast<std::uint32_t>(64 * high_->size()));
  }
  friend bool operator==(const IdSet&, const IdSet&) = default;

 private:
  static constexpr std::uint32_t inlineIds = 128;
  // Words of ids from 128 up, the last one not zero.
  using Words = std::vector<std::uint64_t>;
  static const Words* withBit(const Words* words, std::uint32_t bit);
  static const Words* united(const Words* a, const Words* b);

  std::bitset<inlineIds> low_;
  const Words* high_ = nullptr;
};
using ItemSet = IdSet;
using ReasonSet = IdSet;

// Interning: the same (kind, text) always yields the same id, in every grammar of the process.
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

// Leaves in `a` the failure that survives when two alternatives failed without consuming input;
// `a` comes from the earlier alternative.
void mergeInto(Failure& a, const Failure& b);

}  // namespace velk::parsing
