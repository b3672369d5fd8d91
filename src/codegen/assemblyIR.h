// The assembly the code generator produces, as values: one `AsmLine` per output item (an
// instruction, a label definition, a directive or a comment) and the operands of instructions.
// The text form of these values is, character for character, the output file: GNU assembler,
// Intel syntax without register prefixes. Nothing here checks that an instruction can be encoded;
// the code that builds instructions is responsible for that. Every value is small and holds no
// heap memory on the paths a large program takes (labels are one word, operands sit in place), so
// that millions of them are cheap to make; codegen/Lines.h keeps them compactly. The text is
// rendered straight into a buffer (`LineRenderer`), for a value here as for a stored record.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

#include "support/Failure.h"

namespace velk::microVelk {
struct Node;
struct NestedStatement;
}  // namespace velk::microVelk

namespace velk::assemblyIR {

// The width of a register or of a memory access.
enum class Size : std::uint8_t { Q64, D32, W16, B8 };

// Width in bytes: 8, 4, 2, 1.
int toInt(Size size);
// The width prefix of a memory operand: "qword ptr ", "dword ptr ", "word ptr ", "byte ptr ".
constexpr std::string_view toString(Size size) {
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

// A label's name in 32 bits. The local labels of a LabelGenerator (".L" and a number) and the
// string constants' plain labels (".L.str" and a number) are their number; every other name is
// its index in the process's table of label names, which holds each name once and for good.
// Equal names give equal labels.
class Label {
 public:
  // The label of this name; a local or constant label written out is recognised as one.
  explicit Label(std::string_view name);
  static Label local(std::uint32_t number) { return Label(Kind::Local, number); }
  static Label constant(std::uint32_t number) { return Label(Kind::Constant, number); }
  // A label the code generator names for itself (a handler, a routine's loop): ".L." and `name`.
  static Label internal(std::string_view name);

  // How labels begin: the numbered local ones, the numbered string constants, and the internal
  // ones.
  static constexpr std::string_view localPrefix = ".L";
  static constexpr std::string_view constantPrefix = ".L.str";
  static constexpr std::string_view internalPrefix = ".L.";

  std::string text() const;
  void appendTo(std::string& out) const;

  // The 32 bits, for compact storage, and back.
  std::uint32_t bits() const { return bits_; }
  static Label fromBits(std::uint32_t bits) {
    Label label;
    label.bits_ = bits;
    return label;
  }

  enum class Kind : std::uint8_t { Named, Local, Constant };
  Kind kind() const { return static_cast<Kind>(bits_ >> payloadBits); }
  // The number of a local or constant label, the table index of a named one.
  std::uint32_t payload() const { return bits_ & payloadMask; }
  // The text of a named label; it lives as long as the process.
  std::string_view name() const;

  static constexpr int payloadBits = 30;
  static constexpr std::uint32_t payloadMask = (std::uint32_t{1} << payloadBits) - 1;

  friend bool operator==(Label, Label) = default;
  // Whether the label's text is `text`.
  friend bool operator==(Label label, std::string_view text) { return label.text() == text; }
  friend std::ostream& operator<<(std::ostream& out, Label label) { return out << label.text(); }

 private:
  Label() = default;
  Label(Kind kind, std::uint32_t payload);
  std::uint32_t bits_ = 0;
};

std::string toString(Label label);

// A label used as an operand: the target of a jump or call, or a displacement relative to rip.
struct LabelArg {
  Label name;

  LabelArg(Label label) : name(label) {}
  LabelArg(std::string_view text) : name(text) {}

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
      : offset(off), base(b), opSize(size), scaledIndex(index) {}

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
std::string toString(const LabelArg& label);

// The C library routines that generated code calls, always through the procedure linkage table.
enum class CLibFunc : std::uint8_t { Scanf, Fflush, Exit, PrintF, Malloc, Free };

// "scanf@plt", "printf@plt", ...
std::string toString(CLibFunc func);

// Any operand of an instruction, packed into 12 bytes that copy as plain data: a kind and the
// fields of that kind (a register's code, a memory operand's registers, width prefix, scale and
// offset, an immediate's value, a label's bits, a routine's number).
class Operand {
 public:
  enum class Kind : std::uint8_t { Register, Memory, Immediate, Label, Library };

  Operand(Register r) : Operand(Kind::Register, code(r), 0) {}
  Operand(const MemLocation& m)
      : kind_(Kind::Memory), a_(code(m.base)), b_(code(m.scaledIndex.index)) {
    const bool label = std::visit(
        [this](const auto& offset) {
          if constexpr (std::is_same_v<std::decay_t<decltype(offset)>, LabelArg>) {
            x_ = offset.name.bits();
            return true;
          } else {
            x_ = static_cast<std::uint32_t>(offset);
            return false;
          }
        },
        m.offset);
    c_ = static_cast<std::uint8_t>((m.opSize ? 1 + static_cast<unsigned>(*m.opSize) : 0) << 1 |
                                   (label ? 1 : 0));
    y_ = m.scaledIndex.scale;
  }
  Operand(ImmediateVal i) : Operand(Kind::Immediate, 0, static_cast<std::uint32_t>(i.value)) {}
  Operand(LabelArg l) : Operand(Kind::Label, 0, l.name.bits()) {}
  Operand(CLibFunc f) : Operand(Kind::Library, static_cast<std::uint8_t>(f), 0) {}
  // An operand of another kind than memory from its packed fields (see below).
  Operand(Kind kind, std::uint8_t code, std::uint32_t bits)
      : kind_(kind), a_(code), b_(0), c_(0), x_(bits), y_(0) {}

  // A memory operand from its packed fields (see below).
  static Operand packedMemory(std::uint8_t base, std::uint8_t index, unsigned prefix,
                              bool labelOffset, std::uint32_t offsetBits, std::int32_t scale) {
    Operand op;
    op.kind_ = Kind::Memory;
    op.a_ = base;
    op.b_ = index;
    op.c_ = static_cast<std::uint8_t>(prefix << 1 | (labelOffset ? 1 : 0));
    op.x_ = offsetBits;
    op.y_ = scale;
    return op;
  }

  Kind kind() const { return kind_; }
  MemLocation mem() const;
  ImmediateVal imm() const { return {static_cast<std::int32_t>(x_)}; }
  LabelArg label() const { return LabelArg(Label::fromBits(x_)); }
  CLibFunc lib() const { return static_cast<CLibFunc>(a_); }

  // The packed fields of a memory operand: base and index register codes, the width prefix (0
  // for none, else 1 plus the width), whether the offset is a label, the offset (a number or a
  // label's bits) and the scale.
  std::uint8_t baseCode() const { return a_; }
  std::uint8_t indexCode() const { return b_; }
  unsigned prefix() const { return c_ >> 1; }
  bool labelOffset() const { return (c_ & 1) != 0; }
  std::uint32_t offsetBits() const { return x_; }
  std::int32_t scale() const { return y_; }
  // A register's code: its width times 32 plus its family.
  static std::uint8_t code(Register r) {
    return static_cast<std::uint8_t>(static_cast<unsigned>(r.size) << 5 |
                                     static_cast<unsigned>(r.name));
  }
  static Register registerOf(std::uint8_t code) {
    return Register(static_cast<Size>(code >> 5), static_cast<RegName>(code & 31));
  }

  friend bool operator==(const Operand& a, const Operand& b) {
    return a.kind_ == b.kind_ && a.a_ == b.a_ && a.b_ == b.b_ && a.c_ == b.c_ && a.x_ == b.x_ &&
           a.y_ == b.y_;
  }

 private:
  friend class Operands;
  // Unset: an operand slot of Operands beyond its size.
  Operand() = default;

  Kind kind_;
  std::uint8_t a_;
  std::uint8_t b_;
  std::uint8_t c_;
  std::uint32_t x_;
  std::int32_t y_;
};

std::string toString(const Operand& op);

// An operand that may be written: a register or a memory location.
struct Dest {
  Operand op;
  Dest(Register r) : op(r) {}
  Dest(const MemLocation& m) : op(m) {}
  const Operand& operand() const { return op; }
};

// An operand that may be read: an immediate, a register or a memory location.
struct Src {
  Operand op;
  Src(ImmediateVal i) : op(i) {}
  Src(Register r) : op(r) {}
  Src(const MemLocation& m) : op(m) {}
  const Operand& operand() const { return op; }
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

// The operands of one instruction, held in place: at most three (imul takes the most).
class Operands {
 public:
  static constexpr std::size_t capacity = 3;

  Operands() {}
  // Throws UnexpectedFailure for more than `capacity` operands.
  Operands(std::initializer_list<Operand> ops) {
    if (ops.size() > capacity) throwTooMany();
    for (const Operand& op : ops)
      items_[size_++] = op;
  }

  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  const Operand& operator[](std::size_t i) const { return items_[i]; }
  const Operand* begin() const { return items_; }
  const Operand* end() const { return items_ + size_; }
  void push_back(const Operand& op) {
    if (size_ == capacity) throwTooMany();
    items_[size_++] = op;
  }
  void clear() { size_ = 0; }

  friend bool operator==(const Operands& a, const Operands& b) {
    if (a.size_ != b.size_) return false;
    for (std::size_t i = 0; i < a.size_; ++i)
      if (!(a.items_[i] == b.items_[i])) return false;
    return true;
  }

 private:
  [[noreturn]] static void throwTooMany();

  Operand items_[capacity];
  std::uint8_t size_ = 0;
};

// The mnemonics, each known by its code. The set-on-condition ones follow the conditions' order
// but for the last, `Always`, which has no set form; the jumps follow it in full.
namespace mnemonics {
inline constexpr char text[] =
    "add\0sub\0imul\0idiv\0and\0or\0xor\0cmp\0cdq\0push\0pop\0mov\0lea \0call\0ret\0"
    "sete\0setne\0setg\0setge\0setl\0setle\0seto\0"
    "je\0jne\0jg\0jge\0jl\0jle\0jo\0jmp";
enum Code : std::uint8_t {
  Add,
  Sub,
  Imul,
  Idiv,
  And,
  Or,
  Xor,
  Cmp,
  Cdq,
  Push,
  Pop,
  Mov,
  Lea,
  Call,
  Ret,
  SetFirst,
  JumpFirst = SetFirst + static_cast<unsigned>(Cond::Always),
  count = JumpFirst + static_cast<unsigned>(Cond::Always) + 1
};
struct Table {
  std::array<std::uint16_t, count> offset{};
  std::array<std::uint8_t, count> length{};
};
inline constexpr Table table = [] {
  Table t;
  std::size_t at = 0;
  for (std::size_t code = 0; code < count; ++code) {
    t.offset[code] = static_cast<std::uint16_t>(at);
    std::size_t n = 0;
    while (text[at + n] != '\0')
      ++n;
    t.length[code] = static_cast<std::uint8_t>(n);
    at += n + 1;
  }
  return t;
}();
inline constexpr std::string_view of(std::size_t code) {
  return {text + table.offset[code], table.length[code]};
}
}  // namespace mnemonics

// One instruction: the mnemonic's code and the operands in Intel order (destination first). The
// instruction kinds below are its named constructors.
struct Operation {
  mnemonics::Code code;
  Operands ops;

  friend bool operator==(const Operation& a, const Operation& b) {
    return a.code == b.code && a.ops == b.ops;
  }
};

// A tab, the mnemonic, one blank and the operands joined by ", " (so "ret " ends in a blank).
std::string toString(const Operation& op);

namespace detail {
inline Operation fixed(mnemonics::Code code, Operands ops) {
  return Operation{code, ops};
}
inline Operation binary(mnemonics::Code code, const Dest& op1, const Src& op2) {
  return fixed(code, {op1.operand(), op2.operand()});
}
}  // namespace detail

inline Operation Add(Dest op1, Src op2) {
  return detail::binary(mnemonics::Add, op1, op2);
}
inline Operation Subtract(Dest op1, Src op2) {
  return detail::binary(mnemonics::Sub, op1, op2);
}
inline Operation Multiply(Operands ops) {
  return detail::fixed(mnemonics::Imul, ops);
}
inline Operation Divide(Dest op1) {
  return detail::fixed(mnemonics::Idiv, {op1.operand()});
}
inline Operation And(Dest op1, Src op2) {
  return detail::binary(mnemonics::And, op1, op2);
}
inline Operation Or(Dest op1, Src op2) {
  return detail::binary(mnemonics::Or, op1, op2);
}
inline Operation Xor(Dest op1, Src op2) {
  return detail::binary(mnemonics::Xor, op1, op2);
}
inline Operation Compare(Dest op1, Src op2) {
  return detail::binary(mnemonics::Cmp, op1, op2);
}
inline Operation CDQ() {
  return detail::fixed(mnemonics::Cdq, {});
}
inline Operation Push(Src op1) {
  return detail::fixed(mnemonics::Push, {op1.operand()});
}
inline Operation Pop(Dest op1) {
  return detail::fixed(mnemonics::Pop, {op1.operand()});
}
inline Operation Move(Dest op1, Src op2) {
  return detail::binary(mnemonics::Mov, op1, op2);
}
// "lea " with its own blank: the line reads lea, two blanks, then the operands.
inline Operation Load(Register op1, MemLocation op2) {
  return detail::fixed(mnemonics::Lea, {op1, op2});
}
inline Operation Call(LabelArg op1) {
  return detail::fixed(mnemonics::Call, {op1});
}
inline Operation Call(CLibFunc op1) {
  return detail::fixed(mnemonics::Call, {op1});
}
inline Operation Return() {
  return detail::fixed(mnemonics::Ret, {});
}
inline Operation Jump(LabelArg op1, Cond condition) {
  return detail::fixed(
      static_cast<mnemonics::Code>(mnemonics::JumpFirst + static_cast<unsigned>(condition)), {op1});
}
// Throws UnexpectedFailure for Cond::Always, which has no set form.
inline Operation Set(Dest op1, Cond condition) {
  if (condition == Cond::Always) throw UnexpectedFailure("set-on-condition needs a condition");
  return detail::fixed(
      static_cast<mnemonics::Code>(mnemonics::SetFirst + static_cast<unsigned>(condition)),
      {op1.operand()});
}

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
  Label name;

  LabelDef(Label label) : name(label) {}
  LabelDef(std::string_view text) : name(text) {}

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
  AsmLine(LabelDef l) : v(l) {}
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

// ---- Rendering the text form.

// Receives the text in pieces; returns false to stop the writing.
using TextSink = std::function<bool(std::string_view)>;

// The buffer that lines are rendered into through a cursor. With a sink, the text is handed on
// whenever the buffer fills; without one, the buffer grows to hold all of it.
class TextBuffer {
 public:
  // A buffer of `size` bytes (a fresh one when `buffer` is null).
  TextBuffer(const TextSink* sink, std::size_t size, std::unique_ptr<char[]> buffer = nullptr);

  char* start() { return data_.get(); }

  // At least `n` bytes of room from `p` on; earlier text may have been handed on.
  char* room(char* p, std::size_t n) {
    if (static_cast<std::size_t>(data_.get() + size_ - p) >= n) return p;
    return flush(p, n);
  }
  // Hands on the text before `p` (or, without a sink, grows the buffer); returns where the text
  // goes on, with room for `n` bytes.
  char* flush(char* p, std::size_t n = 0);
  // Copies `text` from `p` on, through as many pieces as it takes.
  char* put(char* p, std::string_view text);

  // Whether the sink refused a piece.
  bool stopped() const { return stopped_; }
  std::string_view text(const char* p) const {
    return {data_.get(), static_cast<std::size_t>(p - data_.get())};
  }
  std::size_t capacity() const { return size_; }
  std::unique_ptr<char[]> release() { return std::move(data_); }

 private:
  void grow(std::size_t size, std::size_t keep);

  const TextSink* sink_;
  std::size_t size_;
  std::unique_ptr<char[]> data_;
  bool stopped_ = false;
};

// Where the labels of a piece generated with labels of its own land among the program's: its
// local label k becomes local label `localBase` + k, its constant label k `constants[k]`.
struct Relocation {
  std::uint32_t localBase = 0;
  std::vector<Label> constants;

  // Throws UnexpectedFailure for a constant label beyond `constants`.
  Label moved(Label label) const;
};

// One line as the renderer reads it: the fields of an AsmLine, its texts viewed.
struct LineView {
  enum class Kind : std::uint8_t {
    Instruction,
    Comment,
    LabelDef,
    IntelSyntax,
    Text,
    RoData,
    Global,
    Asciz
  };

  Kind kind = Kind::Instruction;
  mnemonics::Code code = mnemonics::Add;  // an instruction's mnemonic
  Operands ops;
  // A free comment, the name of Global, the string of Asciz.
  std::string_view text;
  const microVelk::Node* statement = nullptr;  // a statement's comment
  Label label = Label::fromBits(0);            // a label definition
};

LineView viewOf(const AsmLine& line);

// The statement comments of one writing of an output went beyond the bound it was made with.
// Thrown while the text is made, so before the file is complete; asmGenerator names the cause and
// the size.
struct CommentsTooLarge : UnexpectedFailure {
  CommentsTooLarge() : UnexpectedFailure("the statement comments exceed their bound") {}
};

// The bytes of statement comments that one writing of an output may take ("# ", the text with
// "# " after each line feed, and the newline), shared by the renderers that make its text on
// several threads. Each renderer counts on its own and adds its count every megabyte or so and
// when it is done, so the last one to add sees the total.
class CommentBudget {
 public:
  explicit CommentBudget(std::uint64_t bound) : bound_(bound) {}
  CommentBudget(const CommentBudget&) = delete;
  CommentBudget& operator=(const CommentBudget&) = delete;

  // What is left of the bound besides what the renderers have added.
  std::uint64_t left() const {
    const std::uint64_t used = used_.load(std::memory_order_relaxed);
    return used >= bound_ ? 0 : bound_ - used;
  }
  // Adds one renderer's count; throws CommentsTooLarge once the total is beyond the bound.
  void add(std::uint64_t bytes) {
    if (used_.fetch_add(bytes, std::memory_order_relaxed) + bytes > bound_)
      throw CommentsTooLarge();
  }

 private:
  const std::uint64_t bound_;
  std::atomic<std::uint64_t> used_{0};
};

// Renders lines one after another. The comment of a statement repeats the comments of the
// statements nested in it, which follow it in order: their texts are cut from the outermost one's.
// With a budget, the statement comments are counted against it as they are made, and a comment
// beyond it (or a text form that would be) stops the rendering with CommentsTooLarge.
class LineRenderer {
 public:
  explicit LineRenderer(TextBuffer& out, CommentBudget* budget = nullptr);
  ~LineRenderer();
  LineRenderer(const LineRenderer&) = delete;
  LineRenderer& operator=(const LineRenderer&) = delete;

  // The line's text without its newline, from `p` on; returns the end.
  char* render(char* p, const LineView& line);
  // Labels of the lines rendered from now on are moved by `relocation` when there is one.
  void relocateBy(const Relocation* relocation) { relocation_ = relocation; }
  // Adds the comments counted to the budget, once every line is rendered.
  void finish();

 private:
  std::string_view statementText(const microVelk::Node* statement);
  void count(std::string_view comment);
  char* putLabel(char* p, Label label);
  char* putOperand(char* p, const Operand& op);
  char* putComment(char* p, std::string_view text);

  TextBuffer& out_;
  CommentBudget* budget_;
  std::uint64_t counted_ = 0;  // the bytes of the statement comments rendered, not yet added
  const Relocation* relocation_ = nullptr;
  // The text form of the last statement made afresh, and where the statements nested in it lie.
  std::string form_;
  std::vector<microVelk::NestedStatement> nested_;
  std::size_t next_ = 0;
};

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
