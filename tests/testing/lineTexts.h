// Generated lines as the output file holds them, for tests that look at what a routine emitted:
// the text is made by the writer, the way the compiler writes it.
#pragma once

#include <string>
#include <vector>

#include "codegen/Lines.h"

namespace velk::test {

// The whole text, each line followed by a newline.
std::string writtenText(const assemblyIR::Listing& listing);
std::string writtenText(const assemblyIR::Lines& lines);

// The text cut at its newlines, one string per printed line (a comment of several lines gives
// several), without the newlines.
std::vector<std::string> lineTexts(const assemblyIR::Listing& listing);
std::vector<std::string> lineTexts(const assemblyIR::Lines& lines);

}  // namespace velk::test
