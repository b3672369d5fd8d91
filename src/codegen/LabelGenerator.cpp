/*
 * Hands out the labels that generated assembly refers to and collects the string constants behind
 * some of them. Local labels come from a counter, function labels from a cache keyed by name, and
 * both text forms of getLabelArg meet in registerText, which keeps strings_ and index_ in step. A
 * piece's generator takes the same calls and is then passed to adopt, whose numbering depends on
 * the order of adoption. generateConstants reads the pool as it stands, so texts registered after
 * it are not in its result.
 */
#include "codegen/LabelGenerator.h"

#include <algorithm>
#include <array>

#include "parsing/tokens.h"
#include "support/Failure.h"
#include "support/text.h"

namespace velk {

using namespace assemblyIR;

const std::map<char16_t, std::u16string>& LabelGenerator::escapedCharsMapping() {
  // The lexer's table read backwards: each code is written as a backslash and its letter.
  static const std::map<char16_t, std::u16string> mapping = [] {
    std::map<char16_t, std::u16string> table;
    for (const tokens::EscapedChar& e : tokens::escapedChars)
      table.emplace(static_cast<char16_t>(e.code),
                    std::u16string{u'\\', static_cast<char16_t>(e.key)});
    return table;
  }();
  return mapping;
}

std::string LabelGenerator::escaped(std::u16string_view text) {
  const auto& mapping = escapedCharsMapping();
  std::u16string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    auto found = mapping.find(c);
    if (found == mapping.end()) {
      // The assembler reads up to three octal digits after a backslash, so NUL followed by '7'
      // written as "\07" would become the single character 7. Three zeros use up the escape and
      // leave the digit as text.
      out += c;
    } else if (c == 0 && i + 1 < text.size() && text[i + 1] >= u'0' && text[i + 1] <= u'9') {
      out += u"\\000";
    } else {
      out += found->second;
    }
  }
  return text::encodeUtf8(out);
}

Label LabelGenerator::getLabel() {
  return Label::local(static_cast<std::uint32_t>(++labelVal_));
}

// Looks the name up in functions_, which holds positions in functionLabels_, and builds the label
// only on a miss. Although const, it writes both mutable members, so two threads must not call it
// on one generator at the same time.
Label LabelGenerator::getLabel(const microVelk::Ident& func) const {
  const std::string_view name = func.name();
  if (auto found = functions_.find(name); found != functions_.end())
    return functionLabels_[found->second];
  const Label label = functionLabel(name);
  // The size is the position the label is about to take, so this has to come before the push_back.
  functions_.emplace(std::string(name), functionLabels_.size());
  functionLabels_.push_back(label);
  return label;
}

Label LabelGenerator::functionLabel(std::string_view name) {
  return Label("velk_" + std::string(name));
}

Label LabelGenerator::getLabel(const microVelk::Builtin& builtin) const {
  using Which = microVelk::Builtin::Which;
  // The local(0) values only fill the slots until the loop stores each built-in's label at the
  // index of its `which`.
  static const std::array<Label, 6> labels = [] {
    std::array<Label, 6> all{Label::local(0), Label::local(0), Label::local(0),
                             Label::local(0), Label::local(0), Label::local(0)};
    for (const microVelk::Builtin* b :
         {&microVelk::Builtin::Read, &microVelk::Builtin::Printf, &microVelk::Builtin::Exit,
          &microVelk::Builtin::Free, &microVelk::Builtin::Malloc,
          &microVelk::Builtin::PrintCharArray})
      all[static_cast<std::size_t>(b->which)] = Label("_" + std::string(b->name));
    return all;
  }();
  // Ties the enumerator to the last of the six slots: if its value shifts, the build stops here
  // instead of indexing past the array.
  static_assert(static_cast<std::size_t>(Which::PrintCharArray) == 5);
  return labels[static_cast<std::size_t>(builtin.which)];
}

Label LabelGenerator::getLabel(microVelk::CallTarget target) const {
  if (const auto* func = target.tryAs<microVelk::Ident>()) return getLabel(*func);
  return getLabel(*target.as<microVelk::Builtin>());
}

LabelArg LabelGenerator::getLabelArg(std::u16string_view text) {
  return registerText(text, "");
}

LabelArg LabelGenerator::getLabelArg(std::u16string_view text, std::string_view name) {
  return registerText(text, name);
}

// Both maps grow together: index_ gives the position in strings_ of each distinct text. With two
// texts pooled, a new one named "oops" gets the internal label "oops.str2" in a program's
// generator. In a piece it gets constant 2, and the entry keeps "oops" so that adopt can ask for
// that form again.
LabelArg LabelGenerator::registerText(std::u16string_view text, std::string_view name) {
  if (auto found = index_.find(text); found != index_.end())
    return LabelArg{strings_[found->second].label};
  const auto k = static_cast<std::uint32_t>(strings_.size());
  const Label label = name.empty() || piece_
                          ? Label::constant(k)
                          : Label::internal(std::string(name) + ".str" + std::to_string(k));
  index_.emplace(std::u16string(text), strings_.size());
  strings_.push_back(Entry{std::u16string(text), label, piece_ ? std::string(name) : ""});
  return LabelArg{label};
}

LabelGenerator LabelGenerator::forPiece() {
  LabelGenerator labels;
  labels.piece_ = true;
  return labels;
}

// Appends the piece's numbers to this generator's. If labelVal_ is 4 and the piece used 0 to 2,
// localBase becomes 5 and labelVal_ becomes 7; a piece without local labels has -1 and leaves the
// counter alone. Element i of constants is the name that the piece's text i has here, which may be
// an older label if the text was already pooled.
Relocation LabelGenerator::adopt(const LabelGenerator& piece) {
  Relocation relocation;
  // Summed in 64 bits so that the limit is tested before anything can overflow, and before any
  // member changes.
  const std::int64_t last = std::int64_t{labelVal_} + piece.labelVal_ + 1;
  if (last > std::int64_t{Label::payloadMask}) throw UnexpectedFailure("too many labels");
  relocation.localBase = static_cast<std::uint32_t>(labelVal_ + 1);
  labelVal_ = static_cast<std::int32_t>(last);
  relocation.constants.reserve(piece.strings_.size());
  for (const Entry& entry : piece.strings_)
    relocation.constants.push_back(registerText(entry.text, entry.name).name);
  return relocation;
}

namespace {

// The 31-polynomial hash of the UTF-16 units, with its high half folded into the low half.
std::uint32_t spreadHash(std::u16string_view text) {
  // Unsigned arithmetic wraps, which the hash relies on. For "ab" it gives 31 * 97 + 98 = 3105,
  // whose high half is zero, so with 16 buckets the text falls into bucket 3105 & 15 = 1.
  std::uint32_t h = 0;
  for (char16_t unit : text)
    h = 31 * h + unit;
  return h ^ (h >> 16);
}

}  // namespace

// The entries come out as a table of chained buckets would iterate them: 16 buckets, doubled while
// the entries reach three quarters of the count, bucket h & (count - 1), each chain ordered by h as
// a signed number and then by registration. Sorting by that key gives the same order directly.
Lines LabelGenerator::generateConstants(LineStore& store) const {
  const std::size_t n = strings_.size();
  std::size_t buckets = 16;
  // Eleven entries stay at 16 buckets (44 < 48), while twelve reach 48 and double it to 32. The
  // count stays a power of two, which the mask below needs.
  while (4 * n >= 3 * buckets)
    buckets *= 2;
  struct Key {
    std::uint32_t bucket;
    std::int32_t hash;
    std::size_t order;
  };
  std::vector<Key> keys;
  keys.reserve(n);
  for (std::size_t i = 0; i < n; ++i) {
    const std::uint32_t h = spreadHash(strings_[i].text);
    keys.push_back(
        Key{static_cast<std::uint32_t>(h & (buckets - 1)), static_cast<std::int32_t>(h), i});
  }
  std::sort(keys.begin(), keys.end(), [](const Key& a, const Key& b) {
    if (a.bucket != b.bucket) return a.bucket < b.bucket;
    if (a.hash != b.hash) return a.hash < b.hash;
    // Registration order settles equal hashes; std::sort is not stable, so without it the output
    // order of such texts would be unspecified.
    return a.order < b.order;
  });
  Lines lines(store);
  for (const Key& key : keys) {
    const Entry& entry = strings_[key.order];
    lines.append(LabelDef{entry.label});
    lines.append(Directive::Asciz{escaped(entry.text)});
  }
  return lines;
}

}  // namespace velk
