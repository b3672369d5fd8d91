#include "codegen/Stack.h"

#include <algorithm>
#include <utility>

#include "codegen/sizeExtensions.h"
#include "support/Failure.h"
#include "support/record.h"
#include "support/text.h"

namespace velk {

using namespace assemblyIR;

// FNV-1a over the bytes and the number: names are short, and this runs at every variable access.
std::size_t Stack::VarHash::operator()(const Var& var) const {
  std::uint64_t h = 14695981039346656037u ^ static_cast<std::uint32_t>(var.uid);
  for (const char unit : var.name)
    h = (h ^ static_cast<unsigned char>(unit)) * 1099511628211u;
  return static_cast<std::size_t>(h ^ (h >> 29));
}

const Stack::Named* Stack::findNamed(const Var& var) const {
  if (named_.empty()) return nullptr;
  const std::size_t mask = named_.size() - 1;
  for (std::size_t i = VarHash{}(var)&mask;; i = (i + 1) & mask) {
    const Named& entry = named_[i];
    if (!entry.used) return nullptr;
    if (entry.var == var) return &entry;
  }
}

// Keeps an entry already there, like a map's emplace.
void Stack::addNamed(const Var& var, std::size_t slot) {
  if (2 * (namedCount_ + 1) > named_.size()) {
    std::vector<Named> old = std::move(named_);
    named_.assign(std::max<std::size_t>(16, 2 * old.size()), Named{{}, 0, false});
    namedCount_ = 0;
    for (const Named& entry : old)
      if (entry.used) addNamed(entry.var, entry.slot);
  }
  const std::size_t mask = named_.size() - 1;
  for (std::size_t i = VarHash{}(var)&mask;; i = (i + 1) & mask) {
    Named& entry = named_[i];
    if (entry.used && entry.var == var) return;
    if (!entry.used) {
      entry = Named{var, slot, true};
      ++namedCount_;
      return;
    }
  }
}

// Deletes by shifting later entries of the probe run back, so no marker of removal is needed.
void Stack::removeNamed(const Var& var) {
  Named* hole = const_cast<Named*>(findNamed(var));
  if (hole == nullptr) return;
  const std::size_t mask = named_.size() - 1;
  std::size_t i = static_cast<std::size_t>(hole - named_.data());
  named_[i].used = false;
  --namedCount_;
  for (std::size_t j = (i + 1) & mask; named_[j].used; j = (j + 1) & mask) {
    const std::size_t home = VarHash{}(named_[j].var) & mask;
    // The entry at j may fill the hole at i when its home is not within (i, j].
    const bool between = i <= j ? (home > i && home <= j) : (home > i || home <= j);
    if (!between) {
      named_[i] = named_[j];
      named_[j].used = false;
      i = j;
    }
  }
}

void Stack::throw_(const std::string& what) {
  throw UnexpectedFailure("stack model: " + what);
}

void Stack::add(Slot slot) {
  slot.value.offset = static_cast<std::int32_t>(size()) * elemBytes;
  if (slot.named) addNamed(slot.var, size());
  slots_.push_back(std::move(slot));
}

bool Stack::sameSlots(const Stack& other) const {
  return std::equal(slots_.begin(), slots_.end(), other.slots_.begin(), other.slots_.end(),
                    [](const Slot& a, const Slot& b) {
                      return a.value.size == b.value.size && a.value.offset == b.value.offset &&
                             a.named == b.named && (!a.named || a.var == b.var);
                    });
}

void Stack::removeNewest() {
  if (slots_.empty()) throw_("no slot to remove");
  if (slots_.back().named) removeNamed(slots_.back().var);
  slots_.pop_back();
}

Operation Stack::push(const Var& var, Size size, Src src) {
  add(Slot{{size, 0}, true, var});
  return Push(std::move(src));
}

Operation Stack::push(Size size, Src src) {
  add(Slot{{size, 0}, false, {}});
  return Push(std::move(src));
}

Operation Stack::reserve(const Var& var, Size size) {
  add(Slot{{size, 0}, true, var});
  return Subtract(RSP, ImmediateVal{elemBytes});
}

Operation Stack::reserve(const std::vector<Size>& sizes) {
  for (Size size : sizes)
    add(Slot{{size, 0}, false, {}});
  return Subtract(RSP, ImmediateVal{static_cast<std::int32_t>(sizes.size()) * elemBytes});
}

Operation Stack::push(const microVelk::Ident& ident, Src src) {
  return push(keyOf(ident), sizeExtensions::size(ident.ty), std::move(src));
}

Operation Stack::reserve(const microVelk::Ident& ident) {
  return reserve(keyOf(ident), sizeExtensions::size(ident.ty));
}

Operation Stack::pop(Dest dest) {
  removeNewest();
  return Pop(std::move(dest));
}

Operation Stack::drop(std::size_t n) {
  if (n > size()) throw_("cannot drop " + std::to_string(n) + " slots from " + toString());
  for (std::size_t i = 0; i < n; ++i)
    removeNewest();
  return Add(RSP, ImmediateVal{static_cast<std::int32_t>(n) * elemBytes});
}

MemLocation Stack::accessVar(const Var& var) const {
  const Named* found = findNamed(var);
  if (found == nullptr)
    throw_("variable " + std::string(var.name) + " (" + std::to_string(var.uid) + ") has no slot");
  const StackValue& value = slots_[found->slot].value;
  const std::int32_t distance =
      static_cast<std::int32_t>(size()) * elemBytes - (value.offset + elemBytes);
  return MemLocation(RSP, distance, {RAX, 0}, value.size);
}

Size Stack::newestSize() const {
  if (slots_.empty()) throw_("no slot on top of an empty stack");
  return slots_.back().value.size;
}

void Stack::replaceNewest(Size size) {
  removeNewest();
  add(Slot{{size, 0}, false, {}});
}

MemLocation Stack::head() const {
  if (slots_.empty()) throw_("no slot on top of an empty stack");
  return MemLocation(RSP, 0, {RAX, 0}, slots_.back().value.size);
}

std::string Stack::toString() const {
  std::string text = "Stack(";
  for (std::size_t i = 0; i < slots_.size(); ++i) {
    if (i != 0) text += ", ";
    const Slot& slot = slots_[i];
    text += slot.named ? std::string(slot.var.name) + "#" + std::to_string(slot.var.uid)
                       : std::to_string(i);
    text += "@" + std::to_string(slot.value.offset);
  }
  return text + ")";
}

}  // namespace velk
