// The compile-time model of the machine stack of one piece of generated code (the main program or
// one user function). Every value lives in an 8-byte slot addressed relative to rsp; the model
// records the slots oldest first, with the width of the value each holds and, for a variable, its
// name. Each operation that moves rsp changes the record and returns the instruction that makes the
// same change on the machine, so record and machine stay in step as long as the lines are emitted
// in the order the operations were called.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "codegen/Lines.h"
#include "codegen/assemblyIR.h"
#include "semantics/microVelk.h"

namespace velk {

class Stack {
 public:
  // A named slot's key: a variable or parameter, told apart from shadowed namesakes by its number.
  // The name is viewed, not copied: it lives in the typed program (or is a literal).
  struct Var {
    std::string_view name;
    std::int32_t uid;
    // Names are mostly views of one shared text: equal addresses settle it without reading it.
    friend bool operator==(const Var& a, const Var& b) {
      return a.uid == b.uid && a.name.size() == b.name.size() &&
             (a.name.data() == b.name.data() || a.name == b.name);
    }
  };

  // One slot: the width of its value and its distance in bytes from the oldest slot.
  struct StackValue {
    assemblyIR::Size size;
    std::int32_t offset;
  };

  // The stack pointer, base of every operand the model makes.
  static constexpr assemblyIR::Register RSP{assemblyIR::Size::Q64, assemblyIR::RegName::SP};
  // The size of every slot, whatever the width of its value.
  static constexpr std::int32_t elemBytes = 8;

  // and rsp, -16: aligns the machine stack before a call into the C library. The model does not
  // follow; the frame pointer or a saved copy brings rsp back.
  static assemblyIR::Operation align() {
    return assemblyIR::And(RSP, assemblyIR::ImmediateVal{-16});
  }

  // Adds a slot on top and returns `push src`.
  assemblyIR::Operation push(const Var& var, assemblyIR::Size size, assemblyIR::Src src);
  assemblyIR::Operation push(assemblyIR::Size size, assemblyIR::Src src);
  // Adds slots without writing them and returns `sub rsp, 8n` (also for n = 0).
  assemblyIR::Operation reserve(const Var& var, assemblyIR::Size size);
  assemblyIR::Operation reserve(const std::vector<assemblyIR::Size>& sizes);
  // Removes the newest slot and returns `pop dest`.
  assemblyIR::Operation pop(assemblyIR::Dest dest);
  // Removes the n newest slots and returns `add rsp, 8n` (also for n = 0).
  assemblyIR::Operation drop(std::size_t n);

  // The same for a variable of the typed program: its slot takes the width of its type.
  static Var keyOf(const microVelk::Ident& ident) { return Var{ident.name(), ident.uid}; }
  assemblyIR::Operation push(const microVelk::Ident& ident, assemblyIR::Src src);
  assemblyIR::Operation reserve(const microVelk::Ident& ident);
  assemblyIR::MemLocation accessVar(const microVelk::Ident& ident) const {
    return accessVar(keyOf(ident));
  }
  bool contains(const microVelk::Ident& ident) const { return contains(keyOf(ident)); }

  // Runs `step`, then removes every slot it added; its lines are followed by the one drop line.
  template <typename Step>
  assemblyIR::Lines withScope(Step&& step) {
    const std::size_t before = size();
    assemblyIR::Lines lines = std::invoke(std::forward<Step>(step));
    if (size() < before) throw_("a scope removed slots it did not add");
    lines.append(drop(size() - before));
    return lines;
  }

  // The variable's slot as [rsp + distance], with the slot's width as prefix.
  assemblyIR::MemLocation accessVar(const Var& var) const;
  // The newest slot as [rsp], with its width as prefix.
  assemblyIR::MemLocation head() const;

  // The width of the newest slot's value; the stack must not be empty.
  assemblyIR::Size newestSize() const;
  // Replaces the newest slot by an unnamed one of width `size`, without a line: the same record
  // as drop(1) followed by reserve({size}).
  void replaceNewest(assemblyIR::Size size);

  std::size_t size() const { return slots_.size(); }
  std::int64_t sizeBytes() const { return static_cast<std::int64_t>(size()) * elemBytes; }
  bool contains(const Var& var) const { return findNamed(var) != nullptr; }

  // Whether both models record the same slots, names and widths.
  bool sameSlots(const Stack& other) const;

  // The record, oldest first, for diagnostics only.
  std::string toString() const;

 private:
  struct VarHash {
    std::size_t operator()(const Var& var) const;
  };
  struct Slot {
    StackValue value;
    bool named;
    Var var;  // meaningful only when named
  };

  void add(Slot slot);
  void removeNewest();
  [[noreturn]] static void throw_(const std::string& what);

  // Slots leave only from the newest end, so a vector in insertion order and an index of the
  // named slots give constant-time lookup, addition and removal.
  std::vector<Slot> slots_;
  // The index of the named slots: open addressing with linear probing, at most half full
  // (support/table.h).
  struct Named {
    Var var;
    std::size_t slot = 0;
    bool used = false;
    static bool isUsed(const Named& entry) { return entry.used; }
    static std::size_t hashOf(const Named& entry) { return VarHash{}(entry.var); }
  };
  // The entry of `var`, or the empty one where it belongs.
  std::size_t namedAt(const Var& var) const;
  const Named* findNamed(const Var& var) const;
  void addNamed(const Var& var, std::size_t slot);
  void removeNamed(const Var& var);
  std::vector<Named> named_;
  std::size_t namedCount_ = 0;
};

}  // namespace velk
