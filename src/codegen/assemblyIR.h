// The assembly the code generator produces, as values: one `AsmLine` per output item (an
// instruction, a label definition, a directive or a comment) and the operands of instructions.
// The text form of these values is, character for character, the output file: GNU assembler,
// Intel syntax without register prefixes. Nothing here checks that an instruction can be encoded;
// the code that builds instructions is responsible for that.
#pragma once

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "support/Failure.h"

namespace velk::microVelk {
struct Node;
}

namespace velk::assemblyIR {

// The width of a register or of a memory access.
enum class Size : std::uint8_t { Q64, D32, W16, B8 };

// Width in bytes: 8, 4, 2, 1.
int toInt(Size size);
// The width prefix of a memory operand: "qword ptr ", "dword ptr ", "word ptr ", "byte ptr ".
std::string_view toString(Size size);

// The register families; `Size` picks the machine register of a family (AX: rax, eax, ax, al).
enum class RegName : std::uint8_t {
  AX,
  BX,
  CX,
  DX,
  SI,
  DI,
  SP,
  BP,
  IP,
  R8,
  R9,
  R10,
  R11,
  R12,
  R13,
  R14,
  R15
};

// The family's case name; registers print through `Register`, never through this.
std::string_view toString(RegName name);

// A machine register: a width and a family. The byte register of IP does not exist.
struct Register {
  Size size;
  RegName name;

  // Throws UnexpectedFailure for (B8, IP).
  constexpr Register(Size s, RegName n) : size(s), name(n) {
    if (s == Size::B8 && n == RegName::IP)
      throw UnexpectedFailure("Cannot have 8 bit register for IP");
  }

  friend bool operator==(const Register&, const Register&) = default;
};

std::string toString(const Register& reg);

// A label used as an operand: the target of a jump or call, or a displacement relative to rip.
struct LabelArg {
  std::string name;

  friend bool operator==(const LabelArg&, const LabelArg&) = default;
};

// A memory operand: [base + index * scale + offset], with an optional width prefix. A scale of 0
// means no index, whatever the index register; an offset of the integer 0 is not printed.
struct MemLocation {
  using Offset = std::variant<std::int32_t, LabelArg>;
  struct ScaledIndex {
    Register index;
    std::int32_t scale;
    friend bool operator==(const ScaledIndex&, const ScaledIndex&) = default;
  };

  // Declared widest first to keep the operand small; built in the order base, offset,
  // scaledIndex, opSize.
  Offset offset;
  Register base;
  std::optional<Size> opSize;
  ScaledIndex scaledIndex;

  explicit MemLocation(Register b, Offset off = std::int32_t{0},
                       ScaledIndex index = {Register(Size::Q64, RegName::AX), 0},
                       std::optional<Size> size = std::nullopt)
      : offset(std::move(off)), base(b), opSize(size), scaledIndex(index) {}

  // The same address accessed with another width prefix (or none).
  MemLocation withSize(std::optional<Size> size) const {
    MemLocation copy = *this;
    copy.opSize = size;
    return copy;
  }

  friend bool operator==(const MemLocation&, const MemLocation&) = default;
};

std::string toString(const MemLocation& mem);

// A 32-bit signed immediate, printed in decimal.
struct ImmediateVal {
  std::int32_t value;

  friend bool operator==(const ImmediateVal&, const ImmediateVal&) = default;
};

std::string toString(const ImmediateVal& imm);
inline const std::string& toString(const LabelArg& label) {
  return label.name;
}

// The C library routines that generated code calls, always through the procedure linkage table.
enum class CLibFunc : std::uint8_t { Scanf, Fflush, Exit, PrintF, Malloc, Free };

// "scanf@plt", "printf@plt", ...
std::string toString(CLibFunc func);

// Any operand of an instruction.
using Operand = std::variant<Register, MemLocation, ImmediateVal, LabelArg, CLibFunc>;

std::string toString(const Operand& op);

// An operand that may be written: a register or a memory location.
struct Dest {
  std::variant<Register, MemLocation> op;
  Dest(Register r) : op(r) {}
  Dest(MemLocation m) : op(std::move(m)) {}
  Operand operand() const;
};

// An operand that may be read: an immediate, a register or a memory location.
struct Src {
  std::variant<ImmediateVal, Register, MemLocation> op;
  Src(ImmediateVal i) : op(i) {}
  Src(Register r) : op(r) {}
  Src(MemLocation m) : op(std::move(m)) {}
  Operand operand() const;
};

// The condition suffix of a conditional jump or set-on-condition.
enum class Cond : std::uint8_t {
  Equal,
  NotEqual,
  Greater,
  GreaterEqual,
  Less,
  LessEqual,
  Overflow,
  Always
};

// "e", "ne", "g", "ge", "l", "le", "o", and "mp" for the unconditional jump.
std::string_view toString(Cond cond);

// One instruction: the mnemonic exactly as printed and the operands in Intel order (destination
// first). The instruction kinds below are its named constructors.
struct Operation {
  std::string_view ins;  // one of the fixed mnemonics, which live as long as the program
  std::vector<Operand> ops;

  friend bool operator==(const Operation&, const Operation&) = default;
};

// A tab, the mnemonic, one blank and the operands joined by ", " (so "ret " ends in a blank).
std::string toString(const Operation& op);

Operation Add(Dest op1, Src op2);
Operation Subtract(Dest op1, Src op2);
Operation Multiply(std::vector<Operand> ops);
Operation Divide(Dest op1);
Operation And(Dest op1, Src op2);
Operation Or(Dest op1, Src op2);
Operation Xor(Dest op1, Src op2);
Operation Compare(Dest op1, Src op2);
Operation CDQ();
Operation Push(Src op1);
Operation Pop(Dest op1);
Operation Move(Dest op1, Src op2);
// "lea " with its own blank: the line reads lea, two blanks, then the operands.
Operation Load(Register op1, MemLocation op2);
Operation Call(LabelArg op1);
Operation Call(CLibFunc op1);
Operation Return();
Operation Jump(LabelArg op1, Cond condition);
Operation Set(Dest op1, Cond condition);

// Free text before a statement's code. Printed as one "# " line per piece between newlines,
// without the empty pieces at its end. A statement's comment holds the statement itself and its
// text form is made only when the line is printed: the form of a statement repeats every
// statement nested in it, so the texts of all comments together can be far larger than the
// program, while the statements are already there.
struct Comment {
  std::string comment;  // UTF-8; used when `statement` is null
  const microVelk::Node* statement = nullptr;

  static Comment of(const microVelk::Node* statement) { return Comment{{}, statement}; }

  // The free text, or the statement's text form.
  std::string text() const;

  friend bool operator==(const Comment& a, const Comment& b) { return a.text() == b.text(); }
};

std::string toString(const Comment& comment);

// Defines the label `name` at this point: "name:".
struct LabelDef {
  std::string name;

  friend bool operator==(const LabelDef&, const LabelDef&) = default;
};

// An assembler directive.
struct Directive {
  struct IntelSyntax {
    friend bool operator==(const IntelSyntax&, const IntelSyntax&) = default;
  };
  struct Text {
    friend bool operator==(const Text&, const Text&) = default;
  };
  struct RoData {
    friend bool operator==(const RoData&, const RoData&) = default;
  };
  struct Global {
    std::string name;
    friend bool operator==(const Global&, const Global&) = default;
  };
  // A zero-terminated string constant; `string` is already escaped for the assembler.
  struct Asciz {
    std::string string;  // UTF-8
    friend bool operator==(const Asciz&, const Asciz&) = default;
  };

  std::variant<IntelSyntax, Text, RoData, Global, Asciz> v;

  friend bool operator==(const Directive&, const Directive&) = default;
};

std::string toString(const Directive& directive);

// One item of output.
struct AsmLine {
  std::variant<Operation, Comment, LabelDef, Directive> v;

  AsmLine(Operation op) : v(std::move(op)) {}
  AsmLine(Comment c) : v(std::move(c)) {}
  AsmLine(LabelDef l) : v(std::move(l)) {}
  AsmLine(Directive d) : v(std::move(d)) {}
  AsmLine(Directive::IntelSyntax d) : v(Directive{d}) {}
  AsmLine(Directive::Text d) : v(Directive{d}) {}
  AsmLine(Directive::RoData d) : v(Directive{d}) {}
  AsmLine(Directive::Global d) : v(Directive{std::move(d)}) {}
  AsmLine(Directive::Asciz d) : v(Directive{std::move(d)}) {}

  friend bool operator==(const AsmLine&, const AsmLine&) = default;
};

// The item's text without the newline the writer adds after it.
std::string toString(const AsmLine& line);
void appendText(std::string& out, const AsmLine& line);
std::ostream& operator<<(std::ostream& out, const AsmLine& line);

// The register constants shared by the whole code generator.
inline namespace commonRegisters {
inline constexpr Register RAX{Size::Q64, RegName::AX};
inline constexpr Register EAX{Size::D32, RegName::AX};
inline constexpr Register RDI{Size::Q64, RegName::DI};
inline constexpr Register RIP{Size::Q64, RegName::IP};
inline constexpr Register RBP{Size::Q64, RegName::BP};
inline constexpr Register RSI{Size::Q64, RegName::SI};
inline constexpr Register RDX{Size::Q64, RegName::DX};
inline constexpr Register RCX{Size::Q64, RegName::CX};
inline constexpr Register ECX{Size::D32, RegName::CX};
}  // namespace commonRegisters

}  // namespace velk::assemblyIR
