/*
 * Generates the handlers for fatal run-time errors: a label followed by code that prints a message
 * and ends the program. The handler's code goes into the given LineStore, while its message is
 * registered with the LabelGenerator and appears in the output once that generator's constants are
 * emitted.
 */
#include "codegen/RuntimeError.h"

#include <string>

#include "codegen/Stack.h"

namespace velk {

using namespace assemblyIR;

const std::array<RuntimeError, 6>& RuntimeError::all() {
  static constexpr std::array<RuntimeError, 6> cases{
      ZeroDivError, BadChrError, NullPtrError, OverflowError, OutOfBoundsError, OutOfMemoryError};
  return cases;
}

Label RuntimeError::label() const {
  // Built once, on the first call. The array is indexed by the kind's numeric value, so each kind
  // must be below the array's size, whatever its place in all().
  static const std::array<Label, 6> labels = [] {
    std::array<Label, 6> all{Label::local(0), Label::local(0), Label::local(0),
                             Label::local(0), Label::local(0), Label::local(0)};
    for (const RuntimeError& e : RuntimeError::all())
      all[static_cast<std::size_t>(e.kind())] = Label(".L." + std::string(e.name()));
    return all;
  }();
  return labels[static_cast<std::size_t>(case_)];
}

// Serves both the handler's label and its message's: ".L.errDivZero" and, as the first constant of
// a program's generator, ".L.errDivZero.str0".
std::string_view RuntimeError::name() const {
  switch (case_) {
    case Case::ZeroDivError:
      return "errDivZero";
    case Case::BadChrError:
      return "errBadChr";
    case Case::NullPtrError:
      return "errNullPtr";
    case Case::OverflowError:
      return "errOverflow";
    case Case::OutOfBoundsError:
      return "errOutOfBounds";
    case Case::OutOfMemoryError:
      return "errOutOfMemory";
  }
  return "";
}

// These are printf formats. A "%d" needs its value in RSI, so a text with one needs a matching
// step in generateHandler.
std::u16string_view RuntimeError::errStr() const {
  switch (case_) {
    case Case::ZeroDivError:
      return u"fatal error: division or modulo by zero";
    case Case::BadChrError:
      return u"fatal error: int %d is not an ASCII character 0-127";
    case Case::NullPtrError:
      return u"fatal error: null pair dereferenced or freed";
    case Case::OverflowError:
      return u"fatal error: integer overflow or underflow occurred";
    case Case::OutOfBoundsError:
      return u"fatal error: array index %d out of bounds";
    case Case::OutOfMemoryError:
      return u"fatal error: out of memory";
  }
  return u"";
}

std::string_view RuntimeError::toString() const {
  switch (case_) {
    case Case::ZeroDivError:
      return "ZeroDivError";
    case Case::BadChrError:
      return "BadChrError";
    case Case::NullPtrError:
      return "NullPtrError";
    case Case::OverflowError:
      return "OverflowError";
    case Case::OutOfBoundsError:
      return "OutOfBoundsError";
    case Case::OutOfMemoryError:
      return "OutOfMemoryError";
  }
  return "";
}

Lines RuntimeError::generate(LineStore& store, LabelGenerator& labels) const {
  // The label comes first in the result whichever operand is written to the store first.
  return Lines(store, LabelDef{label()}) + generateHandler(store, labels);
}

LabelArg RuntimeError::getErrLabel(LabelGenerator& labels) const {
  return labels.getLabelArg(errStr(), name());
}

Lines RuntimeError::generateHandler(LineStore& store, LabelGenerator& labels) const {
  Lines lines(store);
  // The offending value is fetched before the alignment moves rsp away from it.
  if (case_ == Case::BadChrError) lines.append(Pop(RSI));
  if (case_ == Case::OutOfBoundsError) lines.append(Move(RSI, RCX));
  lines.append(Stack::align());
  // The format is printf's first argument, passed in RDI under the System V convention; RSI
  // already holds the second where there is one.
  lines.append(Load(RDI, MemLocation(RIP, getErrLabel(labels))));
  lines.append(Call(CLibFunc::PrintF));
  // Exit statuses keep their low eight bits on POSIX systems, so -1 is seen as 255.
  const std::int32_t status = case_ == Case::ZeroDivError ? -1 : errorExitCode;
  lines.append(Move(RDI, ImmediateVal{status}));
  // exit does not return, so the handler needs neither a `ret` nor the old stack pointer.
  lines.append(Call(CLibFunc::Exit));
  return lines;
}

}  // namespace velk
