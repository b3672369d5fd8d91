#include "codegen/assemblyIR.h"

#include <atomic>
#include <deque>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <utility>

#include "codegen/Lines.h"
#include "semantics/microVelk.h"

namespace velk::assemblyIR {

namespace {

// Every name of a named label, once, for the life of the process. Names are only added; an
// entry is read without the lock, from blocks that never move, listed in a directory that is
// zero before the program starts (its pages cost nothing until used).
constexpr int blockBits = 10;
constexpr std::size_t blockSize = std::size_t{1} << blockBits;
constexpr std::size_t blockCount = std::size_t{1} << (Label::payloadBits - blockBits);
// Plain pointers, so the directory is zero-initialised data with no constructor to run; every
// access goes through an atomic reference.
constinit std::string_view* labelBlocks[blockCount]{};

std::atomic_ref<std::string_view*> blockOf(std::uint32_t number) {
  return std::atomic_ref<std::string_view*>(labelBlocks[number >> blockBits]);
}

class LabelNames {
 public:
  // Never destroyed: the names live as long as the process, and freeing them one by one at its
  // end would only cost time.
  static LabelNames& instance() {
    static LabelNames* const names = new LabelNames;
    return *names;
  }

  std::uint32_t intern(std::string_view name) {
    const std::lock_guard lock(mutex_);
    if (auto found = index_.find(name); found != index_.end()) return found->second;
    const auto number = static_cast<std::uint32_t>(index_.size());
    if (number >> blockBits >= blockCount) throw UnexpectedFailure("too many label names");
    const std::atomic_ref<std::string_view*> block = blockOf(number);
    if (block.load(std::memory_order_relaxed) == nullptr)
      block.store(new std::string_view[blockSize], std::memory_order_release);
    const std::string_view stored = texts_.emplace_back(name);
    block.load(std::memory_order_relaxed)[number & (blockSize - 1)] = stored;
    index_.emplace(stored, number);
    return number;
  }

  std::string_view name(std::uint32_t number) const {
    return blockOf(number).load(std::memory_order_acquire)[number & (blockSize - 1)];
  }

 private:
  std::mutex mutex_;
  std::deque<std::string> texts_;
  std::unordered_map<std::string_view, std::uint32_t> index_;
};

// The number written in `digits` when they are a number's usual decimal form and it fits.
std::optional<std::uint32_t> canonicalNumber(std::string_view digits) {
  if (digits.empty() || digits.size() > 10 || (digits.size() > 1 && digits[0] == '0'))
    return std::nullopt;
  std::uint64_t value = 0;
  for (const char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<std::uint64_t>(c - '0');
  }
  if (value > Label::payloadMask) return std::nullopt;
  return static_cast<std::uint32_t>(value);
}

// The text of one operand, cut from the line of an instruction that has only it.
std::string operandText(const Operand& op) {
  const std::string line = toString(Operation{mnemonics::of(mnemonics::Push), {op}});
  return line.substr(mnemonics::of(mnemonics::Push).size() + 2);
}

}  // namespace

Label::Label(Kind kind, std::uint32_t payload) {
  if (payload > payloadMask) throw UnexpectedFailure("too many labels");
  bits_ = static_cast<std::uint32_t>(kind) << payloadBits | payload;
}

Label::Label(std::string_view name) {
  constexpr std::string_view local = ".L";
  constexpr std::string_view constant = ".L.str";
  if (name.starts_with(constant)) {
    if (auto number = canonicalNumber(name.substr(constant.size()))) {
      *this = Label(Kind::Constant, *number);
      return;
    }
  }
  if (name.starts_with(local)) {
    if (auto number = canonicalNumber(name.substr(local.size()))) {
      *this = Label(Kind::Local, *number);
      return;
    }
  }
  *this = Label(Kind::Named, LabelNames::instance().intern(name));
}

std::string_view Label::name() const {
  return LabelNames::instance().name(payload());
}

void Label::appendTo(std::string& out) const {
  switch (kind()) {
    case Kind::Local:
      out += ".L";
      out += std::to_string(payload());
      return;
    case Kind::Constant:
      out += ".L.str";
      out += std::to_string(payload());
      return;
    case Kind::Named:
      out += name();
      return;
  }
}

std::string Label::text() const {
  std::string out;
  appendTo(out);
  return out;
}

std::string toString(Label label) {
  return label.text();
}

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
  return operandText(reg);
}

std::string toString(const MemLocation& mem) {
  return operandText(mem);
}

std::string toString(const ImmediateVal& imm) {
  return operandText(imm);
}

std::string toString(const LabelArg& label) {
  return label.name.text();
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

MemLocation Operand::mem() const {
  MemLocation::Offset offset = std::int32_t{0};
  if (labelOffset())
    offset = LabelArg(Label::fromBits(x_));
  else
    offset = static_cast<std::int32_t>(x_);
  std::optional<Size> size;
  if (prefix() != 0) size = static_cast<Size>(prefix() - 1);
  return MemLocation(registerOf(a_), offset, {registerOf(b_), y_}, size);
}

std::string toString(const Operand& op) {
  return operandText(op);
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

void Operands::throwTooMany() {
  throw UnexpectedFailure("an instruction takes at most three operands");
}

mnemonics::Code mnemonics::codeOfText(std::string_view ins) {
  for (std::size_t code = 0; code < count; ++code)
    if (of(code) == ins) return static_cast<Code>(code);
  return count;
}

std::string toString(const Operation& op) {
  return toString(AsmLine(op));
}

std::string Comment::text() const {
  return statement != nullptr ? microVelk::toString(statement) : comment;
}

std::string toString(const Comment& comment) {
  return toString(AsmLine(comment));
}

std::string toString(const Directive& directive) {
  return toString(AsmLine(directive));
}

void appendText(std::string& out, const AsmLine& line) {
  detail::appendLineText(out, line);
}

std::string toString(const AsmLine& line) {
  std::string out;
  appendText(out, line);
  return out;
}

std::ostream& operator<<(std::ostream& out, const AsmLine& line) {
  const std::string text = toString(line);
  return out.write(text.data(), static_cast<std::streamsize>(text.size()));
}

}  // namespace velk::assemblyIR
