#include "codegen/RuntimeError.h"

#include <string>

#include "codegen/Stack.h"

namespace velk {

using namespace assemblyIR;

namespace {

// One row per handler, in the order of the cases: the case name, the handler's name and the
// printf format of its message.
struct Row {
  RuntimeError::Case kind;
  std::string_view caseName;
  std::string_view name;
  std::u16string_view message;
};
using Case = RuntimeError::Case;
constexpr std::array<Row, 6> rows{{
    {Case::ZeroDivError, "ZeroDivError", "errDivZero", u"fatal error: division or modulo by zero"},
    {Case::BadChrError, "BadChrError", "errBadChr",
     u"fatal error: int %d is not an ASCII character 0-127"},
    {Case::NullPtrError, "NullPtrError", "errNullPtr",
     u"fatal error: null pair dereferenced or freed"},
    {Case::OverflowError, "OverflowError", "errOverflow",
     u"fatal error: integer overflow or underflow occurred"},
    {Case::OutOfBoundsError, "OutOfBoundsError", "errOutOfBounds",
     u"fatal error: array index %d out of bounds"},
    {Case::OutOfMemoryError, "OutOfMemoryError", "errOutOfMemory", u"fatal error: out of memory"},
}};
constexpr bool inCaseOrder() {
  for (std::size_t i = 0; i < rows.size(); ++i)
    if (static_cast<std::size_t>(rows[i].kind) != i) return false;
  return true;
}
static_assert(inCaseOrder(), "the rows of the handlers follow the order of their cases");

const Row& rowOf(Case c) {
  return rows[static_cast<std::size_t>(c)];
}

}  // namespace

const std::array<RuntimeError, 6>& RuntimeError::all() {
  static constexpr std::array<RuntimeError, 6> cases{
      ZeroDivError, BadChrError, NullPtrError, OverflowError, OutOfBoundsError, OutOfMemoryError};
  return cases;
}

Label RuntimeError::label() const {
  static const std::array<Label, 6> labels = [] {
    std::array<Label, 6> all{Label::local(0), Label::local(0), Label::local(0),
                             Label::local(0), Label::local(0), Label::local(0)};
    for (const RuntimeError& e : RuntimeError::all())
      all[static_cast<std::size_t>(e.kind())] = Label::internal(e.name());
    return all;
  }();
  return labels[static_cast<std::size_t>(case_)];
}

std::string_view RuntimeError::name() const {
  return rowOf(case_).name;
}

std::u16string_view RuntimeError::errStr() const {
  return rowOf(case_).message;
}

std::string_view RuntimeError::toString() const {
  return rowOf(case_).caseName;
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
