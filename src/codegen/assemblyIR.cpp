#include "codegen/assemblyIR.h"

#include <array>
#include <utility>

#include "semantics/microVelk.h"

namespace velk::assemblyIR {

namespace {

template <class... Fs>
struct overloaded : Fs... {
  using Fs::operator()...;
};
template <class... Fs>
overloaded(Fs...) -> overloaded<Fs...>;

struct ClassicTexts {
  std::string_view base;
  std::string_view byte;
};

ClassicTexts classicTexts(RegName name) {
  switch (name) {
    case RegName::AX:
      return {"ax", "al"};
    case RegName::BX:
      return {"bx", "bl"};
    case RegName::CX:
      return {"cx", "cl"};
    case RegName::DX:
      return {"dx", "dl"};
    case RegName::SI:
      return {"si", "sil"};
    case RegName::DI:
      return {"di", "dil"};
    case RegName::SP:
      return {"sp", "spl"};
    case RegName::BP:
      return {"bp", "bpl"};
    case RegName::IP:
      return {"ip", ""};
    case RegName::R8:
    case RegName::R9:
    case RegName::R10:
    case RegName::R11:
    case RegName::R12:
    case RegName::R13:
    case RegName::R14:
    case RegName::R15:
      break;
  }
  return {"", ""};
}

// The number of a numbered family (8 to 15), or 0 for a classic one.
int familyNumber(RegName name) {
  switch (name) {
    case RegName::R8:
      return 8;
    case RegName::R9:
      return 9;
    case RegName::R10:
      return 10;
    case RegName::R11:
      return 11;
    case RegName::R12:
      return 12;
    case RegName::R13:
      return 13;
    case RegName::R14:
      return 14;
    case RegName::R15:
      return 15;
    case RegName::AX:
    case RegName::BX:
    case RegName::CX:
    case RegName::DX:
    case RegName::SI:
    case RegName::DI:
    case RegName::SP:
    case RegName::BP:
    case RegName::IP:
      break;
  }
  return 0;
}

void appendNumber(std::string& out, std::int32_t value) {
  char digits[12];
  std::size_t n = 0;
  // Through a wider type, so the most negative value has a magnitude too.
  std::int64_t magnitude = value;
  if (magnitude < 0) magnitude = -magnitude;
  do {
    digits[n++] = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  if (value < 0) out += '-';
  while (n > 0)
    out += digits[--n];
}

void tradToString(std::string& out, Size size, ClassicTexts texts) {
  switch (size) {
    case Size::Q64:
      out += 'r';
      out += texts.base;
      return;
    case Size::D32:
      out += 'e';
      out += texts.base;
      return;
    case Size::W16:
      out += texts.base;
      return;
    case Size::B8:
      out += texts.byte;
      return;
  }
}

void newToString(std::string& out, Size size, int number) {
  out += 'r';
  appendNumber(out, number);
  switch (size) {
    case Size::Q64:
      break;
    case Size::D32:
      out += 'd';
      break;
    case Size::W16:
      out += 'w';
      break;
    case Size::B8:
      out += 'b';
      break;
  }
}

void appendRegister(std::string& out, const Register& reg) {
  const int number = familyNumber(reg.name);
  if (number == 0)
    tradToString(out, reg.size, classicTexts(reg.name));
  else
    newToString(out, reg.size, number);
}

void appendMem(std::string& out, const MemLocation& mem) {
  if (mem.opSize) out += toString(*mem.opSize);
  out += '[';
  appendRegister(out, mem.base);
  if (mem.scaledIndex.scale != 0) {
    out += " + ";
    appendRegister(out, mem.scaledIndex.index);
    out += " * ";
    appendNumber(out, mem.scaledIndex.scale);
  }
  if (const auto* label = std::get_if<LabelArg>(&mem.offset)) {
    out += " + ";
    out += label->name;
  } else if (const std::int32_t offset = std::get<std::int32_t>(mem.offset); offset != 0) {
    out += " + ";
    appendNumber(out, offset);
  }
  out += ']';
}

void appendOperand(std::string& out, const Operand& op) {
  std::visit(overloaded{[&](const Register& r) { appendRegister(out, r); },
                        [&](const MemLocation& m) { appendMem(out, m); },
                        [&](const ImmediateVal& i) { appendNumber(out, i.value); },
                        [&](const LabelArg& l) { out += l.name; },
                        [&](CLibFunc f) { out += toString(f); }},
             op);
}

void appendComment(std::string& out, const std::string& text) {
  // Pieces after the last non-empty one give no line.
  std::size_t end = text.size();
  while (end > 0 && text[end - 1] == '\n')
    --end;
  if (end == 0 && !text.empty()) return;
  out += "# ";
  // Copied a line at a time: the comments of nested statements make up most of a deep program's
  // output.
  const std::string_view kept = std::string_view(text).substr(0, end);
  for (std::size_t from = 0;;) {
    const std::size_t lineFeed = kept.find('\n', from);
    if (lineFeed == std::string_view::npos) {
      out += kept.substr(from);
      return;
    }
    out += kept.substr(from, lineFeed + 1 - from);
    out += "# ";
    from = lineFeed + 1;
  }
}

void appendDirective(std::string& out, const Directive& directive) {
  std::visit(overloaded{[&](const Directive::IntelSyntax&) { out += ".intel_syntax noprefix"; },
                        [&](const Directive::Text&) { out += ".text"; },
                        [&](const Directive::RoData&) { out += ".section .rodata"; },
                        [&](const Directive::Global& g) {
                          out += ".globl ";
                          out += g.name;
                        },
                        [&](const Directive::Asciz& a) {
                          out += "\t.asciz \"";
                          out += a.string;
                          out += '"';
                        }},
             directive.v);
}

void appendOperation(std::string& out, const Operation& op) {
  out += '\t';
  out += op.ins;
  out += ' ';
  for (std::size_t i = 0; i < op.ops.size(); ++i) {
    if (i != 0) out += ", ";
    appendOperand(out, op.ops[i]);
  }
}

template <typename T, typename Append>
std::string textOf(const T& value, Append append) {
  std::string out;
  append(out, value);
  return out;
}

Operation binary(std::string_view ins, Dest op1, Src op2) {
  return Operation{ins, {op1.operand(), op2.operand()}};
}

// The mnemonic of a jump or set-on-condition: its prefix followed by the condition's text.
std::string_view conditional(bool jump, Cond condition) {
  static const auto mnemonics = [] {
    std::array<std::array<std::string, 8>, 2> table;
    for (std::size_t c = 0; c < 8; ++c) {
      table[0][c] = "set" + std::string(toString(static_cast<Cond>(c)));
      table[1][c] = "j" + std::string(toString(static_cast<Cond>(c)));
    }
    return table;
  }();
  return mnemonics[jump ? 1 : 0][static_cast<std::size_t>(condition)];
}

}  // namespace

int toInt(Size size) {
  switch (size) {
    case Size::Q64:
      return 8;
    case Size::D32:
      return 4;
    case Size::W16:
      return 2;
    case Size::B8:
      return 1;
  }
  return 0;
}

std::string_view toString(Size size) {
  switch (size) {
    case Size::Q64:
      return "qword ptr ";
    case Size::D32:
      return "dword ptr ";
    case Size::W16:
      return "word ptr ";
    case Size::B8:
      return "byte ptr ";
  }
  return "";
}

std::string_view toString(RegName name) {
  switch (name) {
    case RegName::AX:
      return "AX";
    case RegName::BX:
      return "BX";
    case RegName::CX:
      return "CX";
    case RegName::DX:
      return "DX";
    case RegName::SI:
      return "SI";
    case RegName::DI:
      return "DI";
    case RegName::SP:
      return "SP";
    case RegName::BP:
      return "BP";
    case RegName::IP:
      return "IP";
    case RegName::R8:
      return "R8";
    case RegName::R9:
      return "R9";
    case RegName::R10:
      return "R10";
    case RegName::R11:
      return "R11";
    case RegName::R12:
      return "R12";
    case RegName::R13:
      return "R13";
    case RegName::R14:
      return "R14";
    case RegName::R15:
      return "R15";
  }
  return "";
}

std::string toString(const Register& reg) {
  return textOf(reg, appendRegister);
}

std::string toString(const MemLocation& mem) {
  return textOf(mem, appendMem);
}

std::string toString(const ImmediateVal& imm) {
  return textOf(imm.value, appendNumber);
}

std::string toString(CLibFunc func) {
  std::string_view name;
  switch (func) {
    case CLibFunc::Scanf:
      name = "scanf";
      break;
    case CLibFunc::Fflush:
      name = "fflush";
      break;
    case CLibFunc::Exit:
      name = "exit";
      break;
    case CLibFunc::PrintF:
      name = "printf";
      break;
    case CLibFunc::Malloc:
      name = "malloc";
      break;
    case CLibFunc::Free:
      name = "free";
      break;
  }
  return std::string(name) + "@plt";
}

std::string toString(const Operand& op) {
  return textOf(op, appendOperand);
}

Operand Dest::operand() const {
  return std::visit([](const auto& o) -> Operand { return o; }, op);
}

Operand Src::operand() const {
  return std::visit([](const auto& o) -> Operand { return o; }, op);
}

std::string_view toString(Cond cond) {
  switch (cond) {
    case Cond::Equal:
      return "e";
    case Cond::NotEqual:
      return "ne";
    case Cond::Greater:
      return "g";
    case Cond::GreaterEqual:
      return "ge";
    case Cond::Less:
      return "l";
    case Cond::LessEqual:
      return "le";
    case Cond::Overflow:
      return "o";
    case Cond::Always:
      return "mp";
  }
  return "";
}

std::string toString(const Operation& op) {
  return textOf(op, appendOperation);
}

Operation Add(Dest op1, Src op2) {
  return binary("add", std::move(op1), std::move(op2));
}
Operation Subtract(Dest op1, Src op2) {
  return binary("sub", std::move(op1), std::move(op2));
}
Operation Multiply(std::vector<Operand> ops) {
  return Operation{"imul", std::move(ops)};
}
Operation Divide(Dest op1) {
  return Operation{"idiv", {op1.operand()}};
}
Operation And(Dest op1, Src op2) {
  return binary("and", std::move(op1), std::move(op2));
}
Operation Or(Dest op1, Src op2) {
  return binary("or", std::move(op1), std::move(op2));
}
Operation Xor(Dest op1, Src op2) {
  return binary("xor", std::move(op1), std::move(op2));
}
Operation Compare(Dest op1, Src op2) {
  return binary("cmp", std::move(op1), std::move(op2));
}
Operation CDQ() {
  return Operation{"cdq", {}};
}
Operation Push(Src op1) {
  return Operation{"push", {op1.operand()}};
}
Operation Pop(Dest op1) {
  return Operation{"pop", {op1.operand()}};
}
Operation Move(Dest op1, Src op2) {
  return binary("mov", std::move(op1), std::move(op2));
}
Operation Load(Register op1, MemLocation op2) {
  return Operation{"lea ", {op1, std::move(op2)}};
}
Operation Call(LabelArg op1) {
  return Operation{"call", {std::move(op1)}};
}
Operation Call(CLibFunc op1) {
  return Operation{"call", {op1}};
}
Operation Return() {
  return Operation{"ret", {}};
}
Operation Jump(LabelArg op1, Cond condition) {
  return Operation{conditional(true, condition), {std::move(op1)}};
}
Operation Set(Dest op1, Cond condition) {
  return Operation{conditional(false, condition), {op1.operand()}};
}

std::string Comment::text() const {
  return statement != nullptr ? microVelk::toString(statement) : comment;
}

std::string toString(const Comment& comment) {
  return textOf(comment.text(), appendComment);
}

std::string toString(const Directive& directive) {
  return textOf(directive, appendDirective);
}

void appendText(std::string& out, const AsmLine& line) {
  std::visit(overloaded{[&](const Operation& op) { appendOperation(out, op); },
                        [&](const Comment& c) {
                          if (c.statement == nullptr) return appendComment(out, c.comment);
                          // One buffer serves every statement's text form.
                          thread_local std::string form;
                          form.clear();
                          microVelk::appendText(form, c.statement);
                          appendComment(out, form);
                        },
                        [&](const LabelDef& l) {
                          out += l.name;
                          out += ':';
                        },
                        [&](const Directive& d) { appendDirective(out, d); }},
             line.v);
}

std::string toString(const AsmLine& line) {
  return textOf(line, appendText);
}

// The writer prints millions of lines: one buffer serves them all.
std::ostream& operator<<(std::ostream& out, const AsmLine& line) {
  thread_local std::string buffer;
  buffer.clear();
  appendText(buffer, line);
  return out.write(buffer.data(), static_cast<std::streamsize>(buffer.size()));
}

}  // namespace velk::assemblyIR
