#include "codegen/Stack.h"

#include <algorithm>
#include <utility>

#include "codegen/sizeExtensions.h"
#include "support/Failure.h"
#include "support/record.h"
#include "support/table.h"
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

[[gnu::always_inline]] inline std::size_t Stack::namedAt(const Var& var) const {
  return table::probe(named_, VarHash{}(var),
                      [&var](const Named& entry) { return !entry.used || entry.var == var; });
}

const Stack::Named* Stack::findNamed(const Var& var) const {
  if (named_.empty()) return nullptr;
  const Named& entry = named_[namedAt(var)];
  return entry.used ? &entry : nullptr;
}

// Keeps an entry already there, like a map's emplace.
void Stack::addNamed(const Var& var, std::size_t slot) {
  table::makeRoom(named_, namedCount_, 16, Named::isUsed, Named::hashOf);
  Named& entry = named_[namedAt(var)];
  if (entry.used) return;
  entry = Named{var, slot, true};
  ++namedCount_;
}

void Stack::removeNamed(const Var& var) {
  const Named* found = findNamed(var);
  if (found == nullptr) return;
  table::remove(named_, static_cast<std::size_t>(found - named_.data()), Named::isUsed,
                Named::hashOf);
  --namedCount_;
}

void Stack::throw_(const std::string& what) {
  throw UnexpectedFailure("stack model: " + what);
}

void Stack::add(Slot slot) {
  // The size before insertion is both the new slot's index and its distance in slots: the third
  // slot gets offset 16.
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

// The last size listed ends up on top.
Operation Stack::reserve(const std::vector<Size>& sizes) {
  for (Size size : sizes)
    add(Slot{{size, 0}, false, {}});
  return Subtract(RSP, ImmediateVal{static_cast<std::int32_t>(sizes.size()) * elemBytes});
}

Operation Stack::push(const microVelk::Ident& ident, Src src) {
  return push(keyOf(ident), sizeExtensions::size(ident.ty()), std::move(src));
}

Operation Stack::reserve(const microVelk::Ident& ident) {
  return reserve(keyOf(ident), sizeExtensions::size(ident.ty()));
}

Operation Stack::pop(Dest dest) {
  removeNewest();
  return Pop(std::move(dest));
}

Operation Stack::drop(std::size_t n) {
  // Checked before anything is removed, so the message shows the whole record.
  if (n > size()) throw_("cannot drop " + std::to_string(n) + " slots from " + toString());
  for (std::size_t i = 0; i < n; ++i)
    removeNewest();
  // Unlike pop, add overwrites the flags, so a conditional jump on an earlier comparison cannot
  // follow it.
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

// The slot keeps its offset but loses any name, so a variable held there can no longer be found.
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
