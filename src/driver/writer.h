// Writing the generated lines to the output file. The file is created only when there is
// something complete to write; a write that fails part-way removes the partial file, so a
// truncated assembly file is never left behind as if it were a result.
#pragma once

#include <filesystem>
#include <fstream>
#include <ostream>

#include "support/Chain.h"

namespace velk::writer {

// Writes each line's text form followed by one newline, in order; stops early once the stream
// has failed, since nothing more would reach it.
template <typename Line>
void writeTo(const Chain<Line>& lines, std::ostream& out) {
  for (const Line& line : lines) {
    out << line << '\n';
    if (!out) return;
  }
}

// Creates (or empties) `file` for writing; throws UnexpectedFailure naming the reason.
std::ofstream create(const std::filesystem::path& file);

// Completes the writing of `file` through `out`: flushes and closes it, and if any write failed
// removes the file and throws UnexpectedFailure naming the reason.
void finish(std::ofstream& out, const std::filesystem::path& file);

// Writes the lines to a freshly created `file`, all or nothing.
template <typename Line>
void writeFile(const Chain<Line>& lines, const std::filesystem::path& file) {
  std::ofstream out = create(file);
  writeTo(lines, out);
  finish(out, file);
}

}  // namespace velk::writer
