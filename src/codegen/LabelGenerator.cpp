#include "codegen/LabelGenerator.h"

#include <algorithm>
#include <numeric>

#include "codegen/RuntimeError.h"
#include "codegen/asmGenerator.h"
#include "support/text.h"

namespace velk {

using namespace assemblyIR;

std::string LabelGenerator::getLabel() {
  return ".L" + std::to_string(++labelVal_);
}

std::string LabelGenerator::getLabel(const RuntimeError& error) const {
  return ".L." + std::string(error.name());
}

std::string LabelGenerator::getLabel(const microVelk::Ident& func) const {
  return "velk_" + text::encodeUtf8(func.name);
}

std::string LabelGenerator::getLabel(const microVelk::Builtin& builtin) const {
  return "_" + std::string(builtin.name);
}

std::string LabelGenerator::getLabel(microVelk::CallTarget target) const {
  if (const auto* func = target.tryAs<microVelk::Ident>()) return getLabel(*func);
  return getLabel(*target.as<microVelk::Builtin>());
}

LabelArg LabelGenerator::getLabelArg(std::u16string_view text) {
  return registerText(text, "");
}

LabelArg LabelGenerator::getLabelArg(std::u16string_view text, std::string_view name) {
  return registerText(text, name);
}

LabelArg LabelGenerator::registerText(std::u16string_view text, std::string_view name) {
  std::u16string key(text);
  auto found = index_.find(key);
  if (found != index_.end()) return LabelArg{strings_[found->second].label};
  const std::string k = std::to_string(strings_.size());
  std::string label = name.empty() ? ".L.str" + k : ".L." + std::string(name) + ".str" + k;
  index_.emplace(key, strings_.size());
  strings_.push_back(Entry{std::move(key), label});
  return LabelArg{std::move(label)};
}

namespace {

// The 31-polynomial hash of the UTF-16 units, with its high half folded into the low half.
std::uint32_t spreadHash(std::u16string_view text) {
  std::uint32_t h = 0;
  for (char16_t unit : text)
    h = 31 * h + unit;
  return h ^ (h >> 16);
}

}  // namespace

// The entries come out as a table of chained buckets would iterate them: 16 buckets, doubled while
// the entries reach three quarters of the count, bucket h & (count - 1), each chain ordered by h as
// a signed number and then by registration. Sorting by that key gives the same order directly.
Chain<AsmLine> LabelGenerator::generateConstants() const {
  const std::size_t n = strings_.size();
  std::size_t buckets = 16;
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
    return a.order < b.order;
  });
  std::vector<AsmLine> lines;
  lines.reserve(2 * n);
  for (const Key& key : keys) {
    const Entry& entry = strings_[key.order];
    lines.emplace_back(LabelDef{entry.label});
    lines.emplace_back(Directive::Asciz{asmGenerator::escaped(entry.text)});
  }
  return Chain<AsmLine>(std::move(lines));
}

}  // namespace velk
