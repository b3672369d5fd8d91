#include "codegen/RuntimeError.h"

#include "codegen/asmGenerator.h"

namespace velk {

using namespace assemblyIR;

const Chain<RuntimeError>& RuntimeError::all() {
  static const Chain<RuntimeError> cases{ZeroDivError,  BadChrError,      NullPtrError,
                                         OverflowError, OutOfBoundsError, OutOfMemoryError};
  return cases;
}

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

Lines RuntimeError::generate(LabelGenerator& labels) const {
  Lines lines = Lines::of(labels.getLabelDef(*this));
  return lines + generateHandler(labels);
}

LabelArg RuntimeError::getErrLabel(LabelGenerator& labels) const {
  return labels.getLabelArg(errStr(), name());
}

Lines RuntimeError::generateHandler(LabelGenerator& labels) const {
  Lines lines;
  // The offending value is fetched before the alignment moves rsp away from it.
  if (case_ == Case::BadChrError) lines.append(Pop(RSI));
  if (case_ == Case::OutOfBoundsError) lines.append(Move(RSI, RCX));
  lines.append(asmGenerator::stackAlign());
  lines.append(Load(RDI, MemLocation(RIP, getErrLabel(labels))));
  lines.append(Call(CLibFunc::PrintF));
  const std::int32_t status = case_ == Case::ZeroDivError ? -1 : errorExitCode;
  lines.append(Move(RDI, ImmediateVal{status}));
  lines.append(Call(CLibFunc::Exit));
  return lines;
}

}  // namespace velk
