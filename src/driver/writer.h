// Writing the generated lines to the output file. The file is created only when there is
// something complete to write; a write that fails part-way removes the partial file, so a
// truncated assembly file is never left behind as if it were a result.
#pragma once

#include <cstddef>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <sstream>
#include <string>
#include <string_view>
#include <system_error>
#include <type_traits>

#include "support/Chain.h"

namespace velk::writer {

namespace detail {

// Appends the line's text form: through `appendText` where its type has one (the assembly
// lines), as itself for text, and through its stream output otherwise.
template <typename Line>
void appendLine(std::string& out, const Line& line) {
  if constexpr (requires { appendText(out, line); }) {
    appendText(out, line);
  } else if constexpr (std::is_convertible_v<const Line&, std::string_view>) {
    out += std::string_view(line);
  } else {
    std::ostringstream text;
    text << line;
    out += text.str();
  }
}

}  // namespace detail

// Writes each line's text form followed by one newline, in order; stops early once the stream
// has failed, since nothing more would reach it. The text goes out in chunks of many lines: a
// stream call per line costs more than building the line.
template <typename Line>
void writeTo(const Chain<Line>& lines, std::ostream& out) {
  constexpr std::size_t chunk = std::size_t{1} << 16;
  std::string buffer;
  buffer.reserve(2 * chunk);
  const auto flush = [&] {
    out.write(buffer.data(), static_cast<std::streamsize>(buffer.size()));
    buffer.clear();
  };
  for (const Line& line : lines) {
    detail::appendLine(buffer, line);
    buffer += '\n';
    if (buffer.size() >= chunk) {
      flush();
      if (!out) return;
    }
  }
  if (!buffer.empty()) flush();
}

// Creates (or empties) `file` for writing; throws UnexpectedFailure naming the reason.
std::ofstream create(const std::filesystem::path& file);

// Completes the writing of `file` through `out`: flushes and closes it, and if any write failed
// removes the file and throws UnexpectedFailure naming the reason.
void finish(std::ofstream& out, const std::filesystem::path& file);

// Writes the lines to a freshly created `file`, all or nothing: a line whose text cannot be made
// (its exception passes on) also removes the file.
template <typename Line>
void writeFile(const Chain<Line>& lines, const std::filesystem::path& file) {
  std::ofstream out = create(file);
  try {
    writeTo(lines, out);
  } catch (...) {
    out.close();
    std::error_code ignored;
    std::filesystem::remove(file, ignored);
    throw;
  }
  finish(out, file);
}

}  // namespace velk::writer
