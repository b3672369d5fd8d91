// Every label of the output but "main": numbered local labels for branches and loops, labels
// derived from the names of user functions, built-in functions and runtime-error handlers, and the
// labels of the read-only string constants. One LabelGenerator serves a whole program, so its
// numbers run across the main program and all functions in generation order. The pool is emitted
// once, at the end, in the iteration order of a chained hash table (see generateConstants).
// A piece of the program generated apart from the rest (a stretch of the main program or a run
// of functions, on whichever thread takes it) takes its labels from a generator of its own,
// `forPiece`, which the program's generator then adopts in generation order: the piece's labels
// land, when written, where one generator going through the pieces in turn would have put them.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "codegen/Lines.h"
#include "codegen/assemblyIR.h"
#include "semantics/microVelk.h"

namespace velk {

class LabelGenerator {
 public:
  // Character code to the escape text an ".asciz" string writes for it: the source language's own
  // escapes, each a backslash and its letter.
  static const std::map<char16_t, std::u16string>& escapedCharsMapping();

  // A string constant's text as the contents of an ".asciz" directive (UTF-8). Only the characters
  // of escapedCharsMapping are escaped; a NUL before a digit is written "\000" so that the
  // assembler does not read the digit as part of the escape.
  static std::string escaped(std::u16string_view text);

  // The next numbered local label: ".L0", ".L1", ...
  assemblyIR::Label getLabel();
  // A user function's label: "velk_" followed by its name (its number plays no part).
  assemblyIR::Label getLabel(const microVelk::Ident& func) const;
  static assemblyIR::Label functionLabel(std::string_view name);
  // A built-in function's label: "_" followed by its name.
  assemblyIR::Label getLabel(const microVelk::Builtin& builtin) const;
  // The label of a call target of either kind.
  assemblyIR::Label getLabel(microVelk::CallTarget target) const;

  // The definition and the operand of those labels.
  assemblyIR::LabelDef getLabelDef(const microVelk::Ident& func) const { return {getLabel(func)}; }
  assemblyIR::LabelDef getLabelDef(const microVelk::Builtin& b) const { return {getLabel(b)}; }
  assemblyIR::LabelArg getLabelArg(const microVelk::Ident& func) const { return {getLabel(func)}; }
  assemblyIR::LabelArg getLabelArg(const microVelk::Builtin& b) const { return {getLabel(b)}; }
  assemblyIR::LabelArg getLabelArg(microVelk::CallTarget target) const {
    return {getLabel(target)};
  }

  // Registers `text` (the characters the generated program sees) as a string constant unless the
  // pool holds it already, and returns its label: ".L.str" k, or with a handler's name
  // ".L." name ".str" k, k being the pool's size at the first registration. A text keeps the label
  // it got first, whatever form a later registration asks for.
  assemblyIR::LabelArg getLabelArg(std::u16string_view text);
  assemblyIR::LabelArg getLabelArg(std::u16string_view text, std::string_view name);

  // A generator for a piece generated apart: its local labels count from 0 like any other's, and
  // each text it registers gets the constant label of its number among them, whatever form was
  // asked for, until `adopt` tells where they land.
  static LabelGenerator forPiece();
  // Takes in the labels of a piece generated after everything this generator handed out so far:
  // its local labels follow this generator's, and its texts are registered here in its order.
  // Returns where the piece's labels land.
  assemblyIR::Relocation adopt(const LabelGenerator& piece);

  // The whole pool: for each entry its label definition and its ".asciz" line.
  assemblyIR::Lines generateConstants(assemblyIR::LineStore& store) const;

  // The number of the last local label handed out; -1 before the first. Kept as the named view
  // of the counter; generation only asks for the next label (getLabel).
  std::int32_t labelVal() const { return labelVal_; }

 private:
  struct Entry {
    std::u16string text;
    assemblyIR::Label label;
    std::string name;  // a piece's: the form asked for first
  };
  struct TextHash {
    using is_transparent = void;
    std::size_t operator()(std::u16string_view text) const {
      return std::hash<std::u16string_view>{}(text);
    }
  };
  using TextMap = std::unordered_map<std::u16string, std::size_t, TextHash, std::equal_to<>>;
  struct NameHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view name) const {
      return std::hash<std::string_view>{}(name);
    }
  };
  using NameMap = std::unordered_map<std::string, std::size_t, NameHash, std::equal_to<>>;

  assemblyIR::LabelArg registerText(std::u16string_view text, std::string_view name);

  bool piece_ = false;
  std::int32_t labelVal_ = -1;
  std::vector<Entry> strings_;  // in order of registration
  TextMap index_;
  // The labels of the user functions named so far, in the order of `functionLabels_`.
  mutable NameMap functions_;
  mutable std::vector<assemblyIR::Label> functionLabels_;
};

}  // namespace velk
