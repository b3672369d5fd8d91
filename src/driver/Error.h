// The reports of semantic errors (semantics/Error): what the driver prints, once type checking is
// over, for every error the stages recorded, in order.
#pragma once

#include <ostream>
#include <vector>

#include "semantics/Error.h"
#include "support/text.h"

namespace velk {

// Prints the report of every error, in order. A report is "Semantic error:", the position line,
// the message lines and the four-line excerpt of `source` (the decoded text that was parsed),
// each line ending in "\n". The reports are written as they are rendered, through a buffer of a
// fixed size; throws UnexpectedFailure when `out` does not take them.
void printReports(const std::vector<Error>& errors, const text::LineIndex& source,
                  std::ostream& out);

}  // namespace velk
