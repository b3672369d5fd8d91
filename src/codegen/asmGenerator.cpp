#include "codegen/asmGenerator.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "codegen/RuntimeError.h"
#include "parsing/lexer.h"
#include "support/Failure.h"
#include "support/parallel.h"
#include "support/text.h"

namespace velk::asmGenerator {

using namespace assemblyIR;

namespace {

const Register& rsp() {
  return Stack::RSP;
}

}  // namespace

const std::map<char16_t, std::u16string>& escapedCharsMapping() {
  // The lexer's table read backwards: each code is written as a backslash and its letter.
  static const std::map<char16_t, std::u16string> mapping = [] {
    std::map<char16_t, std::u16string> table;
    for (const lexer::EscapedChar& e : lexer::escapedChars)
      table.emplace(static_cast<char16_t>(e.code),
                    std::u16string{u'\\', static_cast<char16_t>(e.key)});
    return table;
  }();
  return mapping;
}

std::string escaped(std::u16string_view text) {
  const auto& mapping = escapedCharsMapping();
  std::u16string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    auto found = mapping.find(c);
    if (found == mapping.end()) {
      out += c;
    } else if (c == 0 && i + 1 < text.size() && text[i + 1] >= u'0' && text[i + 1] <= u'9') {
      out += u"\\000";
    } else {
      out += found->second;
    }
  }
  return text::encodeUtf8(out);
}

Lines funcPrologue(Stack& stack) {
  Operation push = stack.push(Size::Q64, RBP);
  return Lines{std::move(push), Move(RBP, rsp())};
}

Lines funcEpilogue() {
  return Lines{Move(rsp(), RBP), Pop(RBP), Return()};
}

Operation stackAlign() {
  return And(rsp(), ImmediateVal{-16});
}

Lines concatAll(Lines first, const std::vector<Lines>& rest) {
  for (const Lines& lines : rest)
    first += lines;
  return first;
}

namespace {

// "# " and a newline per comment, and "# " again after each line feed inside the text.
std::uint64_t bytesOf(std::uint64_t count, const microVelk::TextSize& size) {
  return size.bytes + 2 * size.lineFeeds + 3 * count;
}
std::uint64_t bytesOf(const microVelk::StatementTexts& texts) {
  return bytesOf(texts.count, texts.size);
}

// Comments too large for `bound`, named by their cause: the repetition of nested statements
// when the comments would fit without it (deep nesting), else the statements' own texts (a long
// string literal, whose comment lists every character, say).
[[noreturn]] void tooLarge(const microVelk::StatementTexts& texts, std::uint64_t bound) {
  const bool nesting = bytesOf(texts.outermostCount, texts.outermostSize) <= bound;
  throw UnexpectedFailure(
      std::string("the assembly would exceed 2 GiB: the comment of each statement ") +
      (nesting ? "repeats the statements nested in it"
               : "spells out its typed form, a string literal character by character") +
      ", and together they take " + std::to_string(bytesOf(texts)) + " bytes");
}

// A piece of the program generated on its own, on whichever thread takes it, with labels of its
// own: a stretch of the main program's statements, the end of the main program (with the
// built-in functions and the handlers), or a run of user functions.
struct Piece {
  enum class Part : std::uint8_t { MainStatements, MainEnd, Functions };
  Piece(Part which, std::size_t from, std::size_t to, Stack model = {})
      : part(which), first(from), last(to), start(std::move(model)) {}

  Part part;
  std::size_t first = 0;  // the first main statement or function
  std::size_t last = 0;   // after the last one
  Stack start;            // the model a main piece starts from; generation works on a copy
  Lines lines;
  LabelGenerator labels = LabelGenerator::forPiece();
  microVelk::StatementTexts comments;
  std::exception_ptr measureFailure;
  std::exception_ptr failure;
};

// The main program's pieces. A statement of main takes back the slots it adds but for a declared
// variable's, so the model each stretch starts from is known without generating anything (each
// piece checks that it ends where the next begins). A stretch holds at least as many statements
// as the model has slots, so copying the models costs no more than the statements do.
std::vector<Piece> mainPieces(const microVelk::Program& program, Stack stack) {
  constexpr std::size_t least = 2048;
  std::vector<Piece> pieces;
  const std::size_t count = program.stmts.size();
  std::size_t first = 0;
  Stack start = stack;
  for (std::size_t i = 0; i < count; ++i) {
    if (i - first >= least && i - first >= stack.size()) {
      pieces.emplace_back(Piece::Part::MainStatements, first, i, std::move(start));
      start = stack;
      first = i;
    }
    declaredSlots(program.stmts[i], stack);
  }
  pieces.emplace_back(Piece::Part::MainStatements, first, count, std::move(start));
  pieces.emplace_back(Piece::Part::MainEnd, count, count, std::move(stack));
  return pieces;
}

// The functions in runs of at least this many statements of their bodies' outer level (or to the
// last function), so that small functions do not each cost a piece.
constexpr std::size_t functionRunStatements = 256;

void addFunctionPieces(std::vector<Piece>& pieces, const microVelk::Program& program) {
  std::size_t first = 0;
  std::size_t statements = 0;
  for (std::size_t k = 0; k < program.funcs.size(); ++k) {
    statements += program.funcs[k]->body.size() + 1;
    if (statements >= functionRunStatements || k + 1 == program.funcs.size()) {
      pieces.emplace_back(Piece::Part::Functions, first, k + 1);
      first = k + 1;
      statements = 0;
    }
  }
}

// The statement comments of the piece.
microVelk::StatementTexts commentsOf(const Piece& piece, const microVelk::Program& program) {
  microVelk::StatementTexts texts;
  switch (piece.part) {
    case Piece::Part::MainStatements:
      texts = microVelk::statementTexts(std::span<const microVelk::Stmt>(program.stmts)
                                            .subspan(piece.first, piece.last - piece.first));
      break;
    case Piece::Part::MainEnd:
      break;
    case Piece::Part::Functions:
      for (std::size_t k = piece.first; k < piece.last; ++k)
        texts += microVelk::statementTexts(program.funcs[k]->body);
      break;
  }
  return texts;
}

Lines generatePiece(Piece& piece, const Piece* following, const microVelk::Program& program) {
  switch (piece.part) {
    case Piece::Part::MainStatements: {
      Stack stack = piece.start;
      Lines lines;
      for (std::size_t i = piece.first; i < piece.last; ++i)
        lines += generateStmt(program.stmts[i], stack, piece.labels);
      if (following == nullptr || !stack.sameSlots(following->start))
        throw UnexpectedFailure(
            "the stack model of the main program is out of step after "
            "statement " +
            std::to_string(piece.last) + " (" + std::to_string(stack.size()) + " slots)");
      return lines;
    }
    case Piece::Part::MainEnd: {
      Lines lines{Xor(RAX, RAX)};
      lines += funcEpilogue();
      Stack stack = piece.start;
      lines += generateBuiltInFuncs(stack, piece.labels);
      for (const RuntimeError& error : RuntimeError::all())
        lines += error.generate(piece.labels);
      return lines;
    }
    case Piece::Part::Functions: {
      Lines lines;
      for (std::size_t k = piece.first; k < piece.last; ++k)
        lines += generateUserFunc(*program.funcs[k], piece.labels);
      return lines;
    }
  }
  return {};
}

}  // namespace

std::uint64_t commentBytes(const microVelk::Program& program) {
  return bytesOf(microVelk::statementTexts(program));
}

Listing generateAsm(const microVelk::Program& program, unsigned threads,
                    std::uint64_t commentBound) {
  // The pieces in output order, which is also the order that numbers every local label and
  // string constant: the main program in stretches of statements, its end with the built-in
  // functions and the handlers, then the user functions in runs. Threads take pieces in this order;
  // once all are made, each piece's labels are renumbered to follow the ones before it, as one
  // generator going through the pieces in turn would have numbered them.
  const TranslationScope scope(program);
  const LineStore::Session session;
  Stack stack;
  Lines head = Lines{Directive::IntelSyntax{}, Directive::Global{"main"}, Directive::RoData{}};
  // Main's declarations keep their slots until the epilogue restores rsp.
  Lines mainStart = Lines::of(LabelDef{"main"}) + funcPrologue(stack);
  std::vector<Piece> pieces = mainPieces(program, std::move(stack));
  addFunctionPieces(pieces, program);

  const std::size_t count = pieces.size();
  std::atomic<std::size_t> next{0};
  parallel::onThreads(static_cast<unsigned>(std::min<std::size_t>(threads, count)), [&](unsigned) {
    const LineStore::Session mine;
    const TranslationScope::OnThread joined(scope);
    for (std::size_t k; (k = next++) < count;) {
      Piece& piece = pieces[k];
      try {
        piece.comments = commentsOf(piece, program);
      } catch (...) {
        piece.measureFailure = std::current_exception();
        continue;
      }
      try {
        piece.lines = generatePiece(piece, k + 1 < count ? &pieces[k + 1] : nullptr, program);
      } catch (...) {
        piece.failure = std::current_exception();
      }
    }
  });
  // Failures in the order of a program generated in one go: measuring came first.
  microVelk::StatementTexts comments;
  for (const Piece& piece : pieces) {
    if (piece.measureFailure) std::rethrow_exception(piece.measureFailure);
    comments += piece.comments;
  }
  if (bytesOf(comments) > commentBound) tooLarge(comments, commentBound);
  for (const Piece& piece : pieces)
    if (piece.failure) std::rethrow_exception(piece.failure);

  LabelGenerator labels;
  std::vector<Relocation> relocations(count);
  for (std::size_t k = 0; k < count; ++k)
    relocations[k] = labels.adopt(pieces[k].labels);
  next = 0;
  parallel::onThreads(static_cast<unsigned>(std::min<std::size_t>(threads, count)), [&](unsigned) {
    for (std::size_t k; (k = next++) < count;)
      relocate(pieces[k].lines, relocations[k]);
  });

  Listing listing;
  // The pool comes first in the file, though it is complete only now.
  listing.add(std::move(head) + labels.generateConstants() + Lines::of(Directive::Text{}) +
              mainStart);
  for (Piece& piece : pieces)
    listing.add(std::move(piece.lines));
  listing.add(scope.helpers());
  return listing;
}

Lines wrapBuiltinFunc(const microVelk::Builtin& target, Lines body, Stack& stack,
                      LabelGenerator& labels) {
  Lines label = Lines::of(labels.getLabelDef(target));
  Lines prologue = funcPrologue(stack);
  return concatAll(label, {prologue, body, funcEpilogue()});
}

Lines generateBuiltInFuncs(Stack& stack, LabelGenerator& labels) {
  using microVelk::Builtin;
  const Register esi(Size::D32, RegName::SI);
  const LabelArg nullPtr = labels.getLabelArg(RuntimeError::NullPtrError);
  const LabelArg outOfMemory = labels.getLabelArg(RuntimeError::OutOfMemoryError);

  Lines exit = wrapBuiltinFunc(Builtin::Exit, {stackAlign(), Call(CLibFunc::Exit)}, stack, labels);
  // fflush(NULL) after every print, so output is complete whenever the program ends.
  Lines printf = wrapBuiltinFunc(
      Builtin::Printf,
      {stackAlign(), Call(CLibFunc::PrintF), Xor(RDI, RDI), Call(CLibFunc::Fflush)}, stack, labels);
  // A char array reached through an erased pair type can be null: test before reading its length.
  Lines printCharArray = wrapBuiltinFunc(
      Builtin::PrintCharArray,
      {stackAlign(), Compare(RSI, ImmediateVal{0}), Jump(nullPtr, Cond::Equal),
       Load(RDX, MemLocation(RSI, 4)), Move(esi, MemLocation(RSI, 0, {RAX, 0}, Size::D32)),
       Call(CLibFunc::PrintF), Xor(RDI, RDI), Call(CLibFunc::Fflush)},
      stack, labels);
  Lines malloc = wrapBuiltinFunc(Builtin::Malloc,
                                 {stackAlign(), Call(CLibFunc::Malloc),
                                  Compare(RAX, ImmediateVal{0}), Jump(outOfMemory, Cond::Equal)},
                                 stack, labels);
  Lines free = wrapBuiltinFunc(Builtin::Free,
                               {stackAlign(), Compare(RDI, ImmediateVal{0}),
                                Jump(nullPtr, Cond::Equal), Call(CLibFunc::Free)},
                               stack, labels);
  // scanf writes into an 8-byte cell that starts as the current value, so a failed conversion
  // leaves the variable as it was; the extra 8 bytes keep the call aligned.
  Lines read = wrapBuiltinFunc(
      Builtin::Read,
      {stackAlign(), Subtract(rsp(), ImmediateVal{8}), Push(RSI),
       Load(RSI, MemLocation(rsp(), 0, {RAX, 0}, Size::Q64)), Call(CLibFunc::Scanf), Pop(RAX)},
      stack, labels);
  return concatAll(exit, {printf, printCharArray, malloc, free, read});
}

}  // namespace velk::asmGenerator
