// The six runtime-error handlers every generated program carries. A runtime check is a comparison
// and a conditional jump to the shared handler of its kind; the handler prints its fixed message
// (two of them with the offending value) through printf and ends the program with status 255.
// The handlers' messages enter the string pool when the handlers are generated.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "codegen/LabelGenerator.h"
#include "codegen/Lines.h"
#include "codegen/assemblyIR.h"

namespace velk {

class RuntimeError {
 public:
  enum class Case {
    ZeroDivError,
    BadChrError,
    NullPtrError,
    OverflowError,
    OutOfBoundsError,
    OutOfMemoryError
  };

  static const RuntimeError ZeroDivError;
  static const RuntimeError BadChrError;
  static const RuntimeError NullPtrError;
  static const RuntimeError OverflowError;
  static const RuntimeError OutOfBoundsError;
  static const RuntimeError OutOfMemoryError;

  // Every handler, in the order of the output and of their messages' registration.
  static const std::array<RuntimeError, 6>& all();
  // The exit value the handlers load (division by zero loads -1, which also ends with 255).
  static constexpr std::int32_t errorExitCode = 255;

  Case kind() const { return case_; }
  // The handler's name; its label is ".L." followed by it.
  std::string_view name() const;
  assemblyIR::Label label() const;
  // The handler as the target of a jump.
  assemblyIR::LabelArg target() const { return {label()}; }
  // The printf format of the message, also its text in the string pool.
  std::u16string_view errStr() const;
  // The case name, "ZeroDivError" and so on.
  std::string_view toString() const;

  // The whole handler: its label definition, then its body.
  assemblyIR::Lines generate(assemblyIR::LineStore& store, LabelGenerator& labels) const;
  // The body: fetch the offending value where it has one, align, print the message, exit.
  assemblyIR::Lines generateHandler(assemblyIR::LineStore& store, LabelGenerator& labels) const;
  // The message's label in the pool, registering the message on first use.
  assemblyIR::LabelArg getErrLabel(LabelGenerator& labels) const;

  friend bool operator==(RuntimeError a, RuntimeError b) { return a.case_ == b.case_; }

 private:
  constexpr explicit RuntimeError(Case c) : case_(c) {}
  Case case_;
};

inline constexpr RuntimeError RuntimeError::ZeroDivError{Case::ZeroDivError};
inline constexpr RuntimeError RuntimeError::BadChrError{Case::BadChrError};
inline constexpr RuntimeError RuntimeError::NullPtrError{Case::NullPtrError};
inline constexpr RuntimeError RuntimeError::OverflowError{Case::OverflowError};
inline constexpr RuntimeError RuntimeError::OutOfBoundsError{Case::OutOfBoundsError};
inline constexpr RuntimeError RuntimeError::OutOfMemoryError{Case::OutOfMemoryError};

}  // namespace velk
