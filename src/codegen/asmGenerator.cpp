#include "codegen/asmGenerator.h"

#include <string>
#include <utility>
#include <vector>

#include "codegen/RuntimeError.h"
#include "parsing/lexer.h"
#include "support/Failure.h"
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

std::uint64_t commentBytes(const microVelk::Program& program) {
  const microVelk::StatementTexts texts = microVelk::statementTexts(program);
  // "# " and a newline per comment, and "# " again after each line feed inside the text.
  return texts.size.bytes + 2 * texts.size.lineFeeds + 3 * texts.count;
}

Lines generateAsm(const microVelk::Program& program) {
  if (const std::uint64_t bytes = commentBytes(program); bytes > maxCommentBytes) {
    throw UnexpectedFailure(
        "the assembly would exceed 2 GiB: the comment of each statement repeats the statements "
        "nested in it, and together they take " +
        std::to_string(bytes) + " bytes");
  }
  // Pieces are generated in this order, which numbers every local label and string constant:
  // main program, built-in functions, handlers, user functions; the pool comes last, once
  // every constant is known, though it stands near the top of the file.
  const LineStore::Session session;
  const TranslationScope scope(program);
  LabelGenerator labels;
  Stack stack;
  Lines mainLabel = Lines::of(LabelDef{"main"});
  Lines prologue = funcPrologue(stack);
  // Main's declarations keep their slots until the epilogue restores rsp.
  Lines statements;
  for (const microVelk::Stmt& stmt : program.stmts)
    statements += generateStmt(stmt, stack, labels);
  Lines status = Lines::of(Xor(RAX, RAX));
  Lines epilogue = funcEpilogue();
  Lines builtins = generateBuiltInFuncs(stack, labels);
  Lines handlers;
  for (const RuntimeError& error : RuntimeError::all())
    handlers += error.generate(labels);
  Lines functions;
  for (const microVelk::FuncDecl* func : program.funcs)
    functions += generateUserFunc(*func, labels);
  functions += scope.helpers();
  Lines body =
      concatAll(mainLabel, {prologue, statements, status, epilogue, builtins, handlers, functions});

  Lines head{Directive::IntelSyntax{}, Directive::Global{"main"}, Directive::RoData{}};
  return concatAll(head, {labels.generateConstants(), Lines::of(Directive::Text{}), body});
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
