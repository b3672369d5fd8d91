// The driver: accepts or rejects the command line, runs the stages over one source file, decides
// what goes to standard output, standard error and the output file, and returns the exit status.
// User errors (syntax and semantic) are values printed here; only an UnexpectedFailure stops a
// run abruptly, and it becomes one diagnostic on standard error and status 1.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "codegen/Lines.h"
#include "codegen/assemblyIR.h"
#include "driver/Error.h"
#include "semantics/microVelk.h"
#include "support/arena.h"
#include "support/files.h"
#include "support/text.h"
#include "syntax/ast.h"

namespace velk {

class Main {
 public:
  // The exit statuses of a run.
  static constexpr int success = 0;
  static constexpr int unexpectedFailure = 1;
  static constexpr int syntaxError = 100;
  static constexpr int semanticErrors = 200;
  static constexpr int semanticInternalError = 201;

  // The whole process: the arguments without the program name, and the two standard streams.
  // Returns the exit status.
  static int main(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

  // The output file of a source argument: its last name component without one trailing ".velk",
  // followed by ".s", in the working directory.
  static std::filesystem::path outputFileFor(const std::filesystem::path& fileAsWritten);

  // Compiles the source file at `sourcePath` (absolute) into `output` (by default beside the
  // source) and prints the syntax or semantic reports on `reports`. Returns 0, 100, 200 or 201;
  // throws UnexpectedFailure when the input cannot be read or the output cannot be written.
  static int compile(const std::filesystem::path& sourcePath,
                     std::optional<std::filesystem::path> output, std::ostream& reports);
  // The same over a source already opened; only a regular file is read.
  static int compile(const files::InputFile& source, const std::filesystem::path& output,
                     std::ostream& reports);

  // Parses, renames and type-checks the decoded source: the typed program (its nodes in
  // `arena`) when it is free of errors, otherwise the exit status after every report has been
  // printed on `reports`. The syntax tree lives in an arena of its own, of `arena`'s pool, that
  // dies on return: the typed program holds nothing of it.
  static std::variant<const microVelk::Program*, int> frontend(std::u16string_view source,
                                                               Arena& arena, std::ostream& reports);

  // The front end as the compiler runs it, from the source's bytes: an ASCII source is read as it
  // is, another one's decoded text lives only while it is parsed (the syntax tree holds copies of
  // its names) and the typed program takes its blocks; a report decodes the bytes again. Each
  // function is renamed and checked as soon as it is read and the functions it calls are
  // declared, and its blocks go back at once, while no error has been collected; the result is
  // the one `analyse` gives for the whole tree.
  static std::variant<const microVelk::Program*, int> frontendOfBytes(std::string_view bytes,
                                                                      Arena& arena,
                                                                      std::ostream& reports);

  // The semantic half of the front end, over a parsed program: makes the run's error collector,
  // renames, then always type-checks, so errors of both stages appear in one run. The typed
  // program (its nodes in `arena`) when nothing was collected, else the status after every report.
  static std::variant<const microVelk::Program*, int> analyse(const ast::Program* program,
                                                              std::u16string_view source,
                                                              Arena& arena, std::ostream& reports);
  // The same where `source` gives the decoded source, called only when there is a report. When
  // `tree` is given it holds the program's nodes in reading order (`parser::parseDirect`): while
  // nothing has been collected, the blocks of each function are given back once it is checked.
  static std::variant<const microVelk::Program*, int> analyse(
      const ast::Program* program, const std::function<std::u16string_view()>& source, Arena& arena,
      std::ostream& reports, Arena* tree = nullptr);

  // Prints the report of every collected error in order, then returns the status: 201 when one
  // of them is an internal error, else 200. The collector must not be empty.
  static int reportErrors(const std::vector<Error>& errors, const text::LineIndex& source,
                          std::ostream& reports);

  // Generates the output lines of a typed program; their chunks come from `pool` when given.
  static assemblyIR::Listing backend(const microVelk::Program& program, BlockPool* pool = nullptr);

  // For the executable, whose process ends right after the run: a run's memory (the tree, the
  // typed program, the output lines: millions of small objects on a large program) is left for
  // the end of the process to reclaim at once instead of being freed piece by piece. Off by
  // default, so that in-process callers get every byte back.
  static void keepMemoryUntilExit();
};

}  // namespace velk
