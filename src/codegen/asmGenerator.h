// The code generator: turns the typed program into the whole output file as one sequence of
// assembly lines. Pieces are generated in a fixed order (main program, built-in functions,
// handlers, user functions, string pool last) that differs from their order in the file; that
// order decides every number inside a label. Every generation routine takes the current Stack and
// the generation's Context by reference.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "codegen/LabelGenerator.h"
#include "codegen/Lines.h"
#include "codegen/Stack.h"
#include "codegen/assemblyIR.h"
#include "semantics/microVelk.h"
#include "support/parallel.h"

namespace velk::asmGenerator {

// A run of output lines; routines return one and their results are joined in output order.
using Lines = assemblyIR::Lines;

// The registers of the first six arguments of every generated call, in order.
inline constexpr std::array<assemblyIR::RegName, 6> argRegs{
    assemblyIR::RegName::DI, assemblyIR::RegName::SI, assemblyIR::RegName::DX,
    assemblyIR::RegName::CX, assemblyIR::RegName::R8, assemblyIR::RegName::R9};

// What the translation needs of the whole program: the user functions by name and number, with
// their labels and which of their parameters are strings. Made once per program; every thread
// of the generation reads it.
class ProgramFacts {
 public:
  explicit ProgramFacts(const microVelk::Program& program);
  ~ProgramFacts();
  ProgramFacts(const ProgramFacts&) = delete;
  ProgramFacts& operator=(const ProgramFacts&) = delete;

  // The user functions by name and number, with their facts (a table of translateStmt.cpp).
  class UserFunctions;
  const UserFunctions& functions() const { return *functions_; }

 private:
  std::unique_ptr<UserFunctions> functions_;
};

// What every generation routine works with besides the stack model: the store its lines go to,
// its labels and string constants, and what it knows of the program. One context serves one
// piece of the program at a time, on one thread.
struct Context {
  assemblyIR::LineStore& store;
  LabelGenerator& labels;
  const ProgramFacts* program = nullptr;          // none for a piece translated on its own
  const microVelk::FuncDecl* function = nullptr;  // whose body is being translated
  bool converts = false;                          // a char array was converted to a string

  // A run of the lines listed, in this context's store.
  template <typename... Items>
  Lines lines(Items&&... items) const {
    if constexpr (sizeof...(Items) == 0)
      return Lines(store);
    else
      return Lines(store, std::forward<Items>(items)...);
  }
};

// push rbp / mov rbp, rsp; records the saved rbp as a slot of `stack`.
Lines funcPrologue(Stack& stack, assemblyIR::LineStore& store);
// mov rsp, rbp / pop rbp / ret
Lines funcEpilogue(assemblyIR::LineStore& store);
// `first` followed by each of `rest` in order.
Lines concatAll(Lines first, const std::vector<Lines>& rest);

// The most bytes of statement comments that one output file may hold: 2 GiB, counted as the text
// is made (see assemblyIR::CommentBudget), so that no pass over the program precedes it. The
// comment of a statement repeats every statement nested in it, so their total grows with the size
// of a program times its nesting depth; the rest of the output grows with the program alone.
// Nesting `if` statements about 11,000 deep reaches the bound, while a million-line program of
// ordinary depth stays near 100 MB in all. A flat program reaches it only through text of its own:
// a string literal of 154 million characters, each shown in the comment as `CharLiter(c), `.
inline constexpr std::uint64_t maxCommentBytes = std::uint64_t{1} << 31;

// The whole output file of a program that passed every check of the front end, generated in
// pieces on up to `threads` threads; the result is the same for any number. Throws
// UnexpectedFailure on an inconsistency inside generation (a variable without a slot, say). Its
// statement comments are bound to `commentBound` (a smaller one than maxCommentBytes only in
// tests) wherever its text is made: see writeWithin. The lines' chunks come from `pool` when given.
assemblyIR::Listing generateAsm(const microVelk::Program& program,
                                unsigned threads = parallel::defaultThreads(),
                                std::uint64_t commentBound = maxCommentBytes,
                                BlockPool* pool = nullptr);

// Throws the UnexpectedFailure of statement comments of `program` beyond `bound`, naming what
// makes them large (the repetition of nested statements when the comments would fit without it,
// else the statements' own texts) and the bytes they take: counted in one pass over the program,
// made only once the bound is known to be broken.
[[noreturn]] void commentsTooLarge(const microVelk::Program& program, std::uint64_t bound);

// Runs `write`, which makes the text of `listing`, the listing of `program`; comments beyond the
// listing's bound end it with the failure of commentsTooLarge instead, so whoever writes the file
// never keeps it.
template <typename Write>
void writeWithin(const microVelk::Program& program, const assemblyIR::Listing& listing,
                 Write write) {
  try {
    write();
  } catch (const assemblyIR::CommentsTooLarge&) {
    commentsTooLarge(program, listing.commentBound());
  }
}

// The six wrappers through which generated code reaches the C library, in their fixed order:
// _exit, _printf, _printCharArray, _malloc, _free, _read.
Lines generateBuiltInFuncs(Stack& stack, Context& cx);
// The built-in's label, the prologue, `body` and the epilogue.
Lines wrapBuiltinFunc(const microVelk::Builtin& target, Lines body, Stack& stack, Context& cx);

// The translation of the typed program (translate*.cpp). Each routine emits its lines through
// `stack`, the model of the code being generated, and takes labels and string constants from
// its context's `labels`, in output order.

// The lines that leave the value of `expr` in one new slot on top of the stack, recorded with the
// width of the expression's type; a bool or char slot is masked to its low byte.
Lines evalExprOntoStack(microVelk::Expr expr, Stack& stack, Context& cx);
// and <dest>, 255 for a byte and and <dest>, 65535 for a word: clears dest above `size`. Kept
// as the named routine; generation appends the same line to the run it is building instead.
Lines zeroRest(assemblyIR::Dest dest, assemblyIR::Size size, Context& cx);
// Compares `reg` (the left operand) with the top slot (the right one) and replaces that slot by
// the byte 1 or 0.
Lines generateComparison(const assemblyIR::Register& reg, assemblyIR::Cond cond, Stack& stack,
                         Context& cx);
// One statement behind the comment of its typed form.
Lines generateStmt(microVelk::Stmt stmt, Stack& stack, Context& cx);
// What generateStmt leaves changed in the model after a statement, without making its lines: a
// statement takes back every slot it adds, but for the slot of a variable it declares.
void declaredSlots(microVelk::Stmt stmt, Stack& stack);
// Evaluates the arguments, passes them by the calling convention and calls; the result is in rax
// and the model is left as found.
Lines generateCall(const microVelk::Call& call, Stack& stack, Context& cx);
// A user function with its own stack model: label, prologue, parameters in slots, body.
Lines generateUserFunc(const microVelk::FuncDecl& func, Context& cx);

// A char array that stands where a string is required (a declaration, assignment, argument or
// return of string type, an element of a string array literal) is copied into fresh
// zero-terminated text by one routine, emitted after the user functions by the programs that use
// it (a context that emitted a conversion says so).

// When `got` is a char array and `wanted` the string type: pop rdi / call the conversion / push
// rax, replacing the block on top by its text. Otherwise nothing.
Lines convertForPlace(types::SemType wanted, types::SemType got, Stack& stack, Context& cx);
// The conversion routine.
Lines conversionRoutine(assemblyIR::LineStore& store);

}  // namespace velk::asmGenerator
