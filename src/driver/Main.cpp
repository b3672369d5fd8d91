#include "driver/Main.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <iterator>
#include <memory>
#include <new>
#include <span>
#include <system_error>
#include <utility>

#include "codegen/asmGenerator.h"
#include "driver/writer.h"
#include "parsing/parser.h"
#include "semantics/renamer.h"
#include "semantics/typeChecker.h"
#include "support/Failure.h"
#include "support/bigStack.h"
#include "support/files.h"
#include "support/options.h"
#include "support/parallel.h"
#include "support/text.h"

namespace velk {

namespace {

// Constants, not strings: nothing that can fail to allocate runs before main.
constexpr std::string_view sourceExtension = ".velk";

bool endsWith(std::string_view text, std::string_view suffix) {
  return text.size() >= suffix.size() &&
         text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

constexpr std::string_view notRegular = "File must be a regular file";

// The checks on the file argument, in order; the first one broken gives the message. They look
// at the path only; the file is opened, and checked again, once the command line is accepted.
std::optional<std::string> validateSourceFile(const std::string& arg) {
  const std::filesystem::path path(arg);
  if (!files::exists(path)) return "File does not exist";
  if (!files::isRegularFile(path)) return std::string(notRegular);
  if (!endsWith(files::baseName(path), sourceExtension)) return "File must have .velk extension";
  return std::nullopt;
}

// The line of an unexpected failure; the file names in it may hold any bytes.
std::string diagnostic(const std::filesystem::path& file, const std::string& reason) {
  return text::validUtf8("velk-compiler: " + file.string() + ": " + reason) + "\n";
}

// The diagnostic of running out of memory, from its start made while memory was still there
// (empty before the file is known): written without allocating anything.
void tellOutOfMemory(std::ostream& err, const std::string& start) {
  err << (start.empty() ? "velk-compiler: " : start.c_str()) << "out of memory\n";
  err.flush();
}

// The diagnostic of an unexpected failure; when even building it runs out of memory, that is
// said instead.
void tellFailure(std::ostream& err, const std::optional<std::filesystem::path>& file,
                 const std::string& start, std::string_view kind, const char* what) {
  try {
    const std::string reason = std::string(kind) + what;
    err << (file ? diagnostic(*file, reason) : "velk-compiler: " + reason + "\n");
    err.flush();
  } catch (const std::bad_alloc&) {
    tellOutOfMemory(err, start);
  }
}

// Everything one run allocates that outlives its front end, held together so that it can be dropped
// or parked as one. The front end's own memory (the decoded source, the syntax tree) lives in
// arenas of the pool that die when the typed program is complete; the line stores take their
// blocks again.
struct RunMemory {
  // Declared first, so that it dies after everything holding its blocks.
  BlockPool pool;
  // The typed program, with the names and texts it holds.
  Arena typed{&pool};
  std::optional<assemblyIR::Listing> lines;
  RunMemory* parkedNext = nullptr;
};

bool keepMemory = false;
// The runs parked so far, each linked to the one before: parking allocates nothing, so it also
// works while a run unwinds for want of memory.
std::atomic<RunMemory*> parkedRuns{nullptr};

// Frees a run's memory, or parks it where the end of the process reclaims it. The parking list
// stays reachable, so leak checkers do not count it.
struct ReleaseRun {
  void operator()(RunMemory* run) const {
    if (!keepMemory) {
      delete run;
      return;
    }
    run->parkedNext = parkedRuns.load(std::memory_order_relaxed);
    while (!parkedRuns.compare_exchange_weak(run->parkedNext, run, std::memory_order_release,
                                             std::memory_order_relaxed)) {
    }
  }
};

// The description of the command line: "velk-compiler", --help/-h and the required <file>.
const options::Description& cliParser() {
  static const options::Description description{
      "velk-compiler",
      "help",
      'h',
      "Prints this help message",
      {"<file>", "Input VELK source file", validateSourceFile},
  };
  return description;
}

// Scans the arguments and prints the queued usage, errors and hint. Returns the source file as
// written (not yet resolved or opened), or the exit status when the process ends here (0 after
// help, 1 when rejected).
std::variant<std::filesystem::path, int> parseCommandLine(const std::vector<std::string>& args,
                                                          std::ostream& out, std::ostream& err) {
  options::Outcome outcome = options::scan(cliParser(), args);
  options::flush(outcome.queued, out, err);
  switch (outcome.kind) {
    case options::Outcome::Kind::Help:
      // A usage text that never arrived is no success.
      if (!out) {
        err << "velk-compiler: cannot write the usage to standard output\n";
        err.flush();
        return Main::unexpectedFailure;
      }
      return Main::success;
    case options::Outcome::Kind::Rejected:
      // A rejected command line is a failure of the run, not a success.
      return Main::unexpectedFailure;
    case options::Outcome::Kind::Accepted:
      return std::filesystem::path(outcome.value);
  }
  return Main::unexpectedFailure;
}

}  // namespace

void Main::keepMemoryUntilExit() {
  keepMemory = true;
}

std::filesystem::path Main::outputFileFor(const std::filesystem::path& fileAsWritten) {
  std::string name = files::baseName(fileAsWritten);
  if (endsWith(name, sourceExtension)) name.resize(name.size() - sourceExtension.size());
  return std::filesystem::path(name + ".s");
}

int Main::main(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  std::optional<std::filesystem::path> file;
  // The start of the diagnostic line, made as soon as the file is known, so that saying that
  // memory ran out needs none.
  std::string diagnosticStart;
  try {
    std::variant<std::filesystem::path, int> parsed = parseCommandLine(args, out, err);
    if (const int* status = std::get_if<int>(&parsed)) return *status;
    file = std::get<std::filesystem::path>(parsed);
    diagnosticStart = text::validUtf8("velk-compiler: " + file->string() + ": ");

    const std::filesystem::path output = outputFileFor(*file);
    const files::InputFile source(*file);
    if (!source.isRegular()) {
      // Swapped for a FIFO, a device or a directory since the command line was checked.
      options::flush(options::reject(cliParser(), std::string(notRegular)).queued, out, err);
      return unexpectedFailure;
    }
    // The reports go to standard output as they are made: a failure while reporting leaves the
    // reports written so far there, and its diagnostic on standard error. The source's size
    // bounds how deeply it can nest, and so the stack it may need.
    const int status = bigStack::run([&] { return compile(source, output, out); },
                                     bigStack::sizeFor(source.size()));
    out.flush();
    if (!out) throw UnexpectedFailure("cannot write the reports to standard output");
    return status;
  } catch (const UnexpectedFailure& failure) {
    tellFailure(err, file, diagnosticStart, "", failure.what());
  } catch (const std::bad_alloc&) {
    tellOutOfMemory(err, diagnosticStart);
  } catch (const std::exception& failure) {
    tellFailure(err, file, diagnosticStart, "internal failure: ", failure.what());
  }
  return unexpectedFailure;
}

int Main::compile(const std::filesystem::path& sourcePath,
                  std::optional<std::filesystem::path> output, std::ostream& reports) {
  const files::InputFile source(sourcePath);
  return compile(source, output ? *output : sourcePath.parent_path() / outputFileFor(sourcePath),
                 reports);
}

int Main::compile(const files::InputFile& source, const std::filesystem::path& output,
                  std::ostream& reports) {
  const std::unique_ptr<RunMemory, ReleaseRun> run(new RunMemory);
  std::variant<const microVelk::Program*, int> result;
  {
    // The bytes live through the front end, for the reports; the line stores then take their
    // blocks.
    Arena bytes(&run->pool);
    result = frontendOfBytes(source.readAll(bytes), run->typed, reports);
  }
  if (const int* status = std::get_if<int>(&result)) return *status;

  // The output file is touched only once generation has succeeded.
  const microVelk::Program& program = *std::get<const microVelk::Program*>(result);
  run->lines = backend(program, &run->pool);
  asmGenerator::writeWithin(program, *run->lines, [&] { writer::writeFile(*run->lines, output); });
  return success;
}

std::variant<const microVelk::Program*, int> Main::frontend(std::u16string_view source,
                                                            Arena& arena, std::ostream& reports) {
  // The syntax tree lives while the typed program is made and the reports are printed; its
  // blocks then go back to where the typed program's come from.
  Arena syntax(arena.pool());
  // A syntax error is the one message and a newline; nothing further runs.
  parser::ParseResult parsed = parser::parse(source, syntax);
  if (const std::string* message = std::get_if<std::string>(&parsed)) {
    reports << *message << '\n';
    return syntaxError;
  }
  return analyse(std::get<const ast::Program*>(parsed), source, arena, reports);
}

namespace {

// The semantic analysis of one program a part at a time: each function declared, then renamed and
// checked right away, in declaration order, and the main body last. While nothing has been
// collected, the blocks of the syntax tree before a checked function go back (an error points into
// the tree, so after the first one everything stays for the reports). The errors come out in the
// order of an analysis of the whole program: the declarations', the rest of the renamer's, then
// the checker's.
class Analysis {
 public:
  explicit Analysis(Arena& typed)
      : renaming_(declarationErrors_, renamingErrors_),
        context_{renaming_.tables(), checkingErrors_},
        checking_(context_, typed) {}

  void declare(const ast::FuncDecl* func) { renaming_.declare(func); }
  // Whether every function of `calls` is declared.
  bool declared(std::span<const ast::Ident* const> calls) const {
    return std::all_of(calls.begin(), calls.end(),
                       [&](const ast::Ident* name) { return renaming_.declared(name); });
  }
  // Renames and checks `func`, whose nodes lie in `tree` in reading order when it is given; `next`
  // is the function checked after it, if already known.
  void check(const ast::FuncDecl* func, Arena* tree, const ast::FuncDecl* next = nullptr) {
    renaming_.function(func, next);
    checking_.function(func);
    // Its variables are never asked again: the tables keep those of one function at a time.
    renaming_.forgetVariables();
    checking_.forgetVariables();
    if (tree != nullptr && clean()) tree->releaseBefore(func);
  }
  const microVelk::Program* finish(const ast::Stmts& main) {
    renaming_.main(main);
    return checking_.main(main);
  }

  bool numberedAsDeclaredFirst() const { return renaming_.numberedAsDeclaredFirst(); }
  bool clean() const {
    return declarationErrors_.empty() && renamingErrors_.empty() && checkingErrors_.empty();
  }
  std::vector<Error> errors() {
    std::vector<Error> all = std::move(declarationErrors_);
    for (std::vector<Error>* more : {&renamingErrors_, &checkingErrors_})
      all.insert(all.end(), std::make_move_iterator(more->begin()),
                 std::make_move_iterator(more->end()));
    return all;
  }

 private:
  std::vector<Error> declarationErrors_;
  std::vector<Error> renamingErrors_;
  std::vector<Error> checkingErrors_;
  renamer::Renaming renaming_;
  const typeChecker::TypeCheckerCtx context_;  // the checker holds on to it
  typeChecker::Checking checking_;
};

}  // namespace

std::variant<const microVelk::Program*, int> Main::frontendOfBytes(std::string_view bytes,
                                                                   Arena& arena,
                                                                   std::ostream& reports) {
  auto decoded = [bytes, again = std::u16string()]() mutable {
    return std::u16string_view(again = text::decodeUtf8(bytes));
  };
  // The names' texts live through the analysis; the nodes may go earlier.
  Arena names(arena.pool());
  Arena syntax(arena.pool());
  bool readDirectly = false;
  {
    // Each function is analysed as soon as it is read and every function it calls is declared
    // (one that calls a later one waits, and so do all after it, until the reading is done): its
    // nodes are still in the caches, and the blocks it took go back for the next functions, so
    // the whole tree never stands in memory at once. The typed program grows in an arena of its
    // own until it is known to be the one an analysis of the whole program gives.
    Arena typed(arena.pool());
    Analysis analysis(typed);
    std::vector<const ast::FuncDecl*> waiting;
    // A function too deeply nested for the analysis' stack fails it, but a syntax error further
    // on must still be the report: the analysis stops, and is done again once the program is
    // known to be well formed.
    bool failed = false;
    const parser::FunctionRead onFunction = [&](const ast::FuncDecl* func,
                                                std::span<const ast::Ident* const> calls) {
      if (failed) return;
      try {
        analysis.declare(func);
        if (waiting.empty() && analysis.declared(calls)) {
          analysis.check(func, &syntax);
        } else {
          waiting.push_back(func);
        }
      } catch (const UnexpectedFailure&) {
        failed = true;
      }
    };
    const ast::Program* program = parser::readBytesDirectly(bytes, syntax, names, onFunction);
    readDirectly = program != nullptr;
    // A body that took the first number of a name which a function declared after it has makes
    // that name numbered otherwise than by an analysis of the whole program, the one that counts:
    // the program is then read and analysed again, whole.
    if (readDirectly && !failed && analysis.numberedAsDeclaredFirst()) {
      for (std::size_t k = 0; k < waiting.size(); ++k)
        analysis.check(waiting[k], &syntax, k + 1 < waiting.size() ? waiting[k + 1] : nullptr);
      const microVelk::Program* result = analysis.finish(program->main);
      if (!analysis.clean())
        return reportErrors(analysis.errors(), text::LineIndex(decoded()), reports);
      arena.adopt(typed);
      return result;
    }
    // What was analysed goes before anything is read again.
  }
  syntax.clear();
  names.clear();
  if (readDirectly) {
    bool inOrder = false;
    const parser::ParseResult again = parser::parseBytes(bytes, syntax, &names, &inOrder);
    return analyse(std::get<const ast::Program*>(again), decoded, arena, reports,
                   inOrder ? &syntax : nullptr);
  }
  // The direct reading gave up: the grammar reads the program, and words the error if there is
  // one. A syntax error is the one message and a newline; nothing further runs.
  const parser::ParseResult parsed = parser::readBytesByGrammar(bytes, syntax);
  if (const std::string* message = std::get_if<std::string>(&parsed)) {
    reports << *message << '\n';
    return syntaxError;
  }
  return analyse(std::get<const ast::Program*>(parsed), decoded, arena, reports);
}

std::variant<const microVelk::Program*, int> Main::analyse(const ast::Program* program,
                                                           std::u16string_view source, Arena& arena,
                                                           std::ostream& reports) {
  return analyse(
      program, [source] { return source; }, arena, reports);
}

std::variant<const microVelk::Program*, int> Main::analyse(
    const ast::Program* program, const std::function<std::u16string_view()>& source, Arena& arena,
    std::ostream& reports, Arena* tree) {
  Analysis analysis(arena);
  const std::vector<const ast::FuncDecl*>& funcs = program->funcs;
  for (const ast::FuncDecl* func : funcs)
    analysis.declare(func);
  for (std::size_t k = 0; k < funcs.size(); ++k)
    analysis.check(funcs[k], tree, k + 1 < funcs.size() ? funcs[k + 1] : nullptr);
  const microVelk::Program* typed = analysis.finish(program->main);
  if (analysis.clean()) return typed;
  return reportErrors(analysis.errors(), text::LineIndex(source()), reports);
}

int Main::reportErrors(const std::vector<Error>& errors, const text::LineIndex& source,
                       std::ostream& reports) {
  printReports(errors, source, reports);
  const bool internal = std::any_of(errors.begin(), errors.end(),
                                    [](const Error& error) { return error.isInternal(); });
  return internal ? semanticInternalError : semanticErrors;
}

assemblyIR::Listing Main::backend(const microVelk::Program& program, BlockPool* pool) {
  return asmGenerator::generateAsm(program, parallel::defaultThreads(),
                                   asmGenerator::maxCommentBytes, pool);
}

}  // namespace velk
