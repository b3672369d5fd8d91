// Writing the generated lines to the output file, whole or not at all. The text goes into a
// fresh temporary file beside the output and is renamed over it only once the last byte is
// written, so the name shows either an earlier file or a complete result of this run, whatever
// fails, whichever signal ends the process, and however many compilers write it at once. The text
// goes out in pieces of about a megabyte, each with one write call.
#pragma once

#include <cstddef>
#include <filesystem>
#include <ostream>
#include <sstream>
#include <string>
#include <string_view>
#include <type_traits>

#include "codegen/Lines.h"
#include "support/Chain.h"
#include "support/parallel.h"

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

// Each line's text followed by one newline, handed to `sink` in pieces; stops once it refuses.
template <typename Line, typename Sink>
void writeLines(const Chain<Line>& lines, Sink&& sink) {
  constexpr std::size_t chunk = std::size_t{1} << 16;
  std::string buffer;
  buffer.reserve(2 * chunk);
  for (const Line& line : lines) {
    appendLine(buffer, line);
    buffer += '\n';
    if (buffer.size() >= chunk) {
      if (!sink(std::string_view(buffer))) return;
      buffer.clear();
    }
  }
  if (!buffer.empty()) sink(std::string_view(buffer));
}

}  // namespace detail

// A file being written, all or nothing. A regular file (or a name that is free) is replaced: the
// text goes into a temporary file in the same directory, renamed over it by `finish`; a name that
// is a symbolic link stays one, and the file at the end of its links is replaced. Anything else
// (a FIFO, a device) is written in place, as it cannot be replaced. Unless `finish` succeeds, the
// temporary file is removed when this is dropped, and so it is when SIGINT, SIGTERM, SIGHUP or
// SIGPIPE ends the process meanwhile; what stood at the name before is never touched. SIGXFSZ is
// ignored from then on, so that a file beyond the size limit is a write error. Failures are
// UnexpectedFailures naming the file as given and the reason.
class OutputFile {
 public:
  explicit OutputFile(std::filesystem::path file);
  ~OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  void write(std::string_view text);
  void finish();

 private:
  void createTemporary();
  void release();  // of the signal handler's hold on the temporary file
  void discard();
  [[noreturn]] void fail(int error);

  std::filesystem::path file_;       // as given, for the messages
  std::filesystem::path target_;     // what is replaced: the file, or where its links lead
  std::filesystem::path temporary_;  // empty when written in place
  int fd_ = -1;
  bool ownsPending_ = false;  // the temporary file is the one a signal removes
  bool finished_ = false;
};

// Writes each line's text form followed by one newline, in order; stops early once the stream
// has failed, since nothing more would reach it. The text goes out in chunks of many lines: a
// stream call per line costs more than building the line.
template <typename Line>
void writeTo(const Chain<Line>& lines, std::ostream& out) {
  detail::writeLines(lines, [&](std::string_view piece) {
    out.write(piece.data(), static_cast<std::streamsize>(piece.size()));
    return static_cast<bool>(out);
  });
}
void writeTo(const assemblyIR::Listing& listing, std::ostream& out);

// Writes the lines to `file`, all or nothing (see OutputFile): a line whose text cannot be made
// (its exception passes on) leaves no file either.
template <typename Line>
void writeFile(const Chain<Line>& lines, const std::filesystem::path& file) {
  OutputFile out(file);
  detail::writeLines(lines, [&](std::string_view piece) {
    out.write(piece);
    return true;
  });
  out.finish();
}
// A listing's text is made on up to `threads` threads and written in order.
void writeFile(const assemblyIR::Listing& listing, const std::filesystem::path& file,
               unsigned threads = parallel::defaultThreads());

}  // namespace velk::writer
