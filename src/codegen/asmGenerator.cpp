#include "codegen/asmGenerator.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "codegen/RuntimeError.h"
#include "support/Failure.h"
#include "support/parallel.h"

namespace velk::asmGenerator {

using namespace assemblyIR;

namespace {

const Register& rsp() {
  return Stack::RSP;
}

}  // namespace

Lines funcPrologue(Stack& stack, LineStore& store) {
  Operation push = stack.push(Size::Q64, RBP);
  return Lines(store, std::move(push), Move(RBP, rsp()));
}

Lines funcEpilogue(LineStore& store) {
  return Lines(store, Move(rsp(), RBP), Pop(RBP), Return());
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
  bool converts = false;  // emitted a conversion of a char array to a string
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

Lines generatePiece(Piece& piece, const Piece* following, const microVelk::Program& program,
                    Context& cx) {
  switch (piece.part) {
    case Piece::Part::MainStatements: {
      Stack stack = piece.start;
      Lines lines = cx.lines();
      for (std::size_t i = piece.first; i < piece.last; ++i)
        lines += generateStmt(program.stmts[i], stack, cx);
      if (following == nullptr || !stack.sameSlots(following->start))
        throw UnexpectedFailure(
            "the stack model of the main program is out of step after "
            "statement " +
            std::to_string(piece.last) + " (" + std::to_string(stack.size()) + " slots)");
      return lines;
    }
    case Piece::Part::MainEnd: {
      Lines lines = cx.lines(Xor(RAX, RAX));
      lines += funcEpilogue(cx.store);
      Stack stack = piece.start;
      lines += generateBuiltInFuncs(stack, cx);
      for (const RuntimeError& error : RuntimeError::all())
        lines += error.generate(cx.store, cx.labels);
      return lines;
    }
    case Piece::Part::Functions: {
      Lines lines = cx.lines();
      for (std::size_t k = piece.first; k < piece.last; ++k)
        lines += generateUserFunc(*program.funcs[k], cx);
      return lines;
    }
  }
  return {};
}

// Generates every piece, on up to `threads` threads, each with a store of its own;
// a piece's failure is kept with it. Returns the stores.
std::vector<std::unique_ptr<LineStore>> generatePieces(std::vector<Piece>& pieces,
                                                       const microVelk::Program& program,
                                                       const ProgramFacts& facts, unsigned threads,
                                                       BlockPool* pool) {
  const std::size_t count = pieces.size();
  const auto workers = static_cast<unsigned>(std::min<std::size_t>(threads, count));
  std::vector<std::unique_ptr<LineStore>> stores;
  for (unsigned k = 0; k < std::max(workers, 1u); ++k)
    stores.push_back(std::make_unique<LineStore>(pool));
  std::atomic<std::size_t> next{0};
  parallel::onThreads(workers, [&](unsigned worker) {
    for (std::size_t k; (k = next++) < count;) {
      Piece& piece = pieces[k];
      try {
        Context cx{*stores[worker], piece.labels, &facts};
        piece.lines = generatePiece(piece, k + 1 < count ? &pieces[k + 1] : nullptr, program, cx);
        piece.converts = cx.converts;
      } catch (...) {
        piece.failure = std::current_exception();
      }
    }
  });
  return stores;
}

// The first failure of the pieces in the order of a program generated in one go.
void checkPieces(const std::vector<Piece>& pieces) {
  for (const Piece& piece : pieces)
    if (piece.failure) std::rethrow_exception(piece.failure);
}

}  // namespace

void commentsTooLarge(const microVelk::Program& program, std::uint64_t bound) {
  const microVelk::StatementTexts texts = microVelk::statementTexts(program);
  if (bytesOf(texts) <= bound)
    throw UnexpectedFailure("the statement comments were counted beyond their bound, but take " +
                            std::to_string(bytesOf(texts)) + " bytes");
  tooLarge(texts, bound);
}

Listing generateAsm(const microVelk::Program& program, unsigned threads, std::uint64_t commentBound,
                    BlockPool* pool) {
  // The pieces in output order, which is also the order that numbers every local label and
  // string constant: the main program in stretches of statements, its end with the built-in
  // functions and the handlers, then the user functions in runs. Threads take pieces in this
  // order; once all are made, the program's generator adopts each piece's in turn, and the
  // relocation it gives moves the piece's labels when the text is written, to where one generator
  // going through the pieces in turn would have put them.
  const ProgramFacts facts(program);
  auto store = std::make_unique<LineStore>(pool);
  Stack stack;
  Lines head(*store, Directive::IntelSyntax{}, Directive::Global{"main"}, Directive::RoData{});
  // Main's declarations keep their slots until the epilogue restores rsp.
  Lines mainStart = Lines(*store, LabelDef{"main"}) + funcPrologue(stack, *store);
  std::vector<Piece> pieces = mainPieces(program, std::move(stack));
  addFunctionPieces(pieces, program);
  std::vector<std::unique_ptr<LineStore>> stores =
      generatePieces(pieces, program, facts, threads, pool);
  checkPieces(pieces);

  LabelGenerator labels;
  std::vector<Relocation> relocations;
  relocations.reserve(pieces.size());
  for (const Piece& piece : pieces)
    relocations.push_back(labels.adopt(piece.labels));

  Listing listing;
  listing.boundComments(commentBound);
  // The pool comes first in the file, though it is complete only now.
  listing.add(std::move(head) + labels.generateConstants(*store) +
              Lines(*store, Directive::Text{}) + mainStart);
  bool converts = false;
  for (std::size_t k = 0; k < pieces.size(); ++k) {
    listing.add(std::move(pieces[k].lines), std::move(relocations[k]));
    converts = converts || pieces[k].converts;
  }
  if (converts) listing.add(conversionRoutine(*store));
  listing.keep(std::move(store));
  for (std::unique_ptr<LineStore>& mine : stores)
    listing.keep(std::move(mine));
  return listing;
}

Lines wrapBuiltinFunc(const microVelk::Builtin& target, Lines body, Stack& stack, Context& cx) {
  Lines label = cx.lines(cx.labels.getLabelDef(target));
  Lines prologue = funcPrologue(stack, cx.store);
  return concatAll(label, {prologue, body, funcEpilogue(cx.store)});
}

Lines generateBuiltInFuncs(Stack& stack, Context& cx) {
  using microVelk::Builtin;
  const Register esi(Size::D32, RegName::SI);
  const LabelArg nullPtr = RuntimeError::NullPtrError.target();
  const LabelArg outOfMemory = RuntimeError::OutOfMemoryError.target();

  Lines exit =
      wrapBuiltinFunc(Builtin::Exit, cx.lines(Stack::align(), Call(CLibFunc::Exit)), stack, cx);
  // fflush(NULL) after every print, so output is complete whenever the program ends.
  Lines printf = wrapBuiltinFunc(
      Builtin::Printf,
      cx.lines(Stack::align(), Call(CLibFunc::PrintF), Xor(RDI, RDI), Call(CLibFunc::Fflush)),
      stack, cx);
  // A char array reached through an erased pair type can be null: test before reading its length.
  Lines printCharArray = wrapBuiltinFunc(
      Builtin::PrintCharArray,
      cx.lines(Stack::align(), Compare(RSI, ImmediateVal{0}), Jump(nullPtr, Cond::Equal),
               Load(RDX, MemLocation(RSI, 4)), Move(esi, MemLocation(RSI, 0, {RAX, 0}, Size::D32)),
               Call(CLibFunc::PrintF), Xor(RDI, RDI), Call(CLibFunc::Fflush)),
      stack, cx);
  Lines malloc =
      wrapBuiltinFunc(Builtin::Malloc,
                      cx.lines(Stack::align(), Call(CLibFunc::Malloc),
                               Compare(RAX, ImmediateVal{0}), Jump(outOfMemory, Cond::Equal)),
                      stack, cx);
  Lines free = wrapBuiltinFunc(Builtin::Free,
                               cx.lines(Stack::align(), Compare(RDI, ImmediateVal{0}),
                                        Jump(nullPtr, Cond::Equal), Call(CLibFunc::Free)),
                               stack, cx);
  // scanf writes into an 8-byte cell that starts as the current value, so a failed conversion
  // leaves the variable as it was; the extra 8 bytes keep the call aligned.
  Lines read = wrapBuiltinFunc(Builtin::Read,
                               cx.lines(Stack::align(), Subtract(rsp(), ImmediateVal{8}), Push(RSI),
                                        Load(RSI, MemLocation(rsp(), 0, {RAX, 0}, Size::Q64)),
                                        Call(CLibFunc::Scanf), Pop(RAX)),
                               stack, cx);
  return concatAll(exit, {printf, printCharArray, malloc, free, read});
}

}  // namespace velk::asmGenerator
