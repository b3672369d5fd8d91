// Writing the generated lines to the output file, whole or not at all. The text goes into a
// fresh temporary file beside the output and is renamed over it only once the last byte is
// written, so the name shows either an earlier file or a complete result of this run, whatever
// fails, whichever signal ends the process, and however many compilers write it at once. The text
// goes out in pieces of about half a megabyte, each with one write call, and is made on several
// threads at once for a large output.
#pragma once

#include <cstdint>
#include <filesystem>
#include <ostream>
#include <string_view>

#include "codegen/Lines.h"
#include "support/parallel.h"

namespace velk::writer {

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
  // `first`, then `second`, with one call where the system takes them whole.
  void write(std::string_view first, std::string_view second);
  void finish();

 private:
  void createTemporary();
  void reserveFor(std::size_t bytes);
  void replaceTarget();
  void release();  // of the signal handler's hold on the temporary file
  void discard();
  [[noreturn]] void fail(int error);

  std::filesystem::path file_;       // as given, for the messages
  std::filesystem::path target_;     // what is replaced: the file, or where its links lead
  std::filesystem::path temporary_;  // empty when written in place
  int fd_ = -1;
  std::uint64_t written_ = 0;   // bytes of text in the file
  std::uint64_t reserved_ = 0;  // bytes of the file's room on the disk reserved ahead
  bool reserving_ = false;      // room is reserved ahead, until the file system refuses
  bool ownsPending_ = false;    // the temporary file is the one a signal removes
  bool finished_ = false;
};

// The text of every line of the listing, each followed by one newline, handed to `sink` in
// order in pieces of about a megabyte; stops early once the sink refuses a piece. With more than
// one thread, stretches of the text are made on up to `threads` threads at once, a few ahead of
// the one being handed on, which the calling thread hands on. A statement comment's text form is
// made here; the exception of one that cannot be made passes on.
void writeText(const assemblyIR::Listing& listing, const assemblyIR::TextSink& sink,
               unsigned threads);

// The text into a stream, on the calling thread; stops early once the stream has failed.
void writeTo(const assemblyIR::Listing& listing, std::ostream& out);

// Writes the listing to `file`, all or nothing (see OutputFile): a line whose text cannot be
// made (its exception passes on) leaves no file either.
void writeFile(const assemblyIR::Listing& listing, const std::filesystem::path& file,
               unsigned threads = parallel::defaultThreads());

}  // namespace velk::writer
