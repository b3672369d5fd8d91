#include "codegen/assemblyIR.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <deque>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <utility>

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

// ---- The fixed texts of the output, in short pieces copied whole.

struct ShortText {
  char text[16];
  std::uint8_t size;
};

ShortText shortText(std::string_view s) {
  ShortText t{};
  std::memcpy(t.text, s.data(), s.size());
  t.size = static_cast<std::uint8_t>(s.size());
  return t;
}

// rax, eax, ax, al for the classic families (in the order of RegName up to IP), r8, r8d, r8w,
// r8b for the numbered ones.
std::string registerName(Register reg) {
  static constexpr std::string_view classic[] = {"ax", "bx", "cx", "dx", "si",
                                                 "di", "sp", "bp", "ip"};
  static constexpr std::string_view classicByte[] = {"al",  "bl",  "cl",  "dl", "sil",
                                                     "dil", "spl", "bpl", ""};
  static constexpr std::string_view numberedSuffix[] = {"", "d", "w", "b"};
  const auto family = static_cast<std::size_t>(reg.name);
  const auto size = static_cast<std::size_t>(reg.size);
  if (reg.name > RegName::IP)
    return "r" + std::to_string(8 + family - static_cast<std::size_t>(RegName::R8)) +
           std::string(numberedSuffix[size]);
  switch (reg.size) {
    case Size::Q64:
      return "r" + std::string(classic[family]);
    case Size::D32:
      return "e" + std::string(classic[family]);
    case Size::W16:
      return std::string(classic[family]);
    case Size::B8:
      break;
  }
  return std::string(classicByte[family]);
}

std::string_view libraryName(CLibFunc func) {
  switch (func) {
    case CLibFunc::Scanf:
      return "scanf@plt";
    case CLibFunc::Fflush:
      return "fflush@plt";
    case CLibFunc::Exit:
      return "exit@plt";
    case CLibFunc::PrintF:
      return "printf@plt";
    case CLibFunc::Malloc:
      return "malloc@plt";
    case CLibFunc::Free:
      return "free@plt";
  }
  return "";
}

struct Texts {
  std::array<ShortText, 128> registers{};                  // by Operand::code
  std::array<ShortText, mnemonics::count> instructions{};  // "\t", the mnemonic and a blank
  std::array<ShortText, 5> prefixes{};                     // none, then each width's prefix
  std::array<ShortText, 6> library{};
};

const Texts& makeTexts() {
  static const Texts t = [] {
    Texts all;
    for (unsigned size = 0; size < 4; ++size)
      for (unsigned name = 0; name <= static_cast<unsigned>(RegName::R15); ++name) {
        const auto s = static_cast<Size>(size);
        const auto n = static_cast<RegName>(name);
        if (s == Size::B8 && n == RegName::IP) continue;
        all.registers[Operand::code(Register(s, n))] = shortText(registerName(Register(s, n)));
      }
    for (std::size_t code = 0; code < mnemonics::count; ++code)
      all.instructions[code] = shortText("\t" + std::string(mnemonics::of(code)) + " ");
    for (unsigned size = 0; size < 4; ++size)
      all.prefixes[size + 1] = shortText(toString(static_cast<Size>(size)));
    for (unsigned lib = 0; lib < 6; ++lib)
      all.library[lib] = shortText(libraryName(static_cast<CLibFunc>(lib)));
    return all;
  }();
  return t;
}

// Made before main runs, so that rendering reads the tables without a guard.
const Texts& texts = makeTexts();

char* putShort(char* p, const ShortText& t) {
  std::memcpy(p, t.text, sizeof t.text);
  return p + t.size;
}

char* putText(char* p, std::string_view s) {
  std::memcpy(p, s.data(), s.size());
  return p + s.size();
}

char* putNumber(char* p, std::int64_t value) {
  // Most numbers of the output are small: offsets, sizes, masks.
  if (value >= 0 && value < 10) {
    *p = static_cast<char>('0' + value);
    return p + 1;
  }
  if (value >= 10 && value < 100) {
    p[0] = static_cast<char>('0' + value / 10);
    p[1] = static_cast<char>('0' + value % 10);
    return p + 2;
  }
  std::uint64_t magnitude = value < 0 ? std::uint64_t{0} - static_cast<std::uint64_t>(value)
                                      : static_cast<std::uint64_t>(value);
  if (value < 0) *p++ = '-';
  char digits[20];
  std::size_t n = 0;
  do {
    digits[n++] = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  while (n > 0)
    *p++ = digits[--n];
  return p;
}

// Room that every line's text fits in, but for named labels and the texts a line holds.
constexpr std::size_t lineRoom = 256;

// The text of one operand.
std::string operandText(const Operand& op) {
  const Operation push = detail::fixed(mnemonics::Push, {op});
  return toString(push).substr(mnemonics::of(mnemonics::Push).size() + 2);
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
  return std::string(libraryName(func));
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

std::string Comment::text() const {
  return statement != nullptr ? microVelk::toString(statement) : comment;
}

std::string toString(const Operation& op) {
  return toString(AsmLine(op));
}

std::string toString(const Comment& comment) {
  return toString(AsmLine(comment));
}

std::string toString(const Directive& directive) {
  return toString(AsmLine(directive));
}

void appendText(std::string& out, const AsmLine& line) {
  TextBuffer buffer(nullptr, 512);
  LineRenderer renderer(buffer);
  out += buffer.text(renderer.render(buffer.start(), viewOf(line)));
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

// ---- Rendering.

TextBuffer::TextBuffer(const TextSink* sink, std::size_t size, std::unique_ptr<char[]> buffer)
    : sink_(sink),
      size_(size),
      data_(buffer != nullptr ? std::move(buffer) : std::make_unique_for_overwrite<char[]>(size)) {}

char* TextBuffer::flush(char* p, std::size_t n) {
  const std::size_t used = static_cast<std::size_t>(p - data_.get());
  if (sink_ != nullptr) {
    if (used != 0 && !stopped_ && !(*sink_)(std::string_view(data_.get(), used))) stopped_ = true;
    if (n > size_) grow(n, 0);
    return data_.get();
  }
  grow(std::max(2 * size_, used + n), used);
  return data_.get() + used;
}

char* TextBuffer::put(char* p, std::string_view text) {
  while (!text.empty()) {
    p = room(p, 1);
    const std::size_t room = static_cast<std::size_t>(data_.get() + size_ - p);
    const std::size_t n = std::min(room, text.size());
    std::memcpy(p, text.data(), n);
    p += n;
    text.remove_prefix(n);
  }
  return p;
}

void TextBuffer::grow(std::size_t size, std::size_t keep) {
  auto bigger = std::make_unique_for_overwrite<char[]>(size);
  std::memcpy(bigger.get(), data_.get(), keep);
  data_ = std::move(bigger);
  size_ = size;
}

Label Relocation::moved(Label label) const {
  switch (label.kind()) {
    case Label::Kind::Local:
      return Label::local(localBase + label.payload());
    case Label::Kind::Constant:
      if (label.payload() >= constants.size())
        throw UnexpectedFailure("relocation: no such string constant");
      return constants[label.payload()];
    case Label::Kind::Named:
      break;
  }
  return label;
}

LineView viewOf(const AsmLine& line) {
  LineView view;
  std::visit(
      [&view](const auto& item) {
        using Item = std::decay_t<decltype(item)>;
        if constexpr (std::is_same_v<Item, Operation>) {
          view.code = item.code;
          if (view.code == mnemonics::count) view.text = item.ins;
          view.ops = item.ops;
        } else if constexpr (std::is_same_v<Item, Comment>) {
          view.kind = LineView::Kind::Comment;
          view.statement = item.statement;
          view.text = item.comment;
        } else if constexpr (std::is_same_v<Item, LabelDef>) {
          view.kind = LineView::Kind::LabelDef;
          view.label = item.name;
        } else {
          std::visit(
              [&view](const auto& directive) {
                using Which = std::decay_t<decltype(directive)>;
                if constexpr (std::is_same_v<Which, Directive::IntelSyntax>) {
                  view.kind = LineView::Kind::IntelSyntax;
                } else if constexpr (std::is_same_v<Which, Directive::Text>) {
                  view.kind = LineView::Kind::Text;
                } else if constexpr (std::is_same_v<Which, Directive::RoData>) {
                  view.kind = LineView::Kind::RoData;
                } else if constexpr (std::is_same_v<Which, Directive::Global>) {
                  view.kind = LineView::Kind::Global;
                  view.text = directive.name;
                } else {
                  view.kind = LineView::Kind::Asciz;
                  view.text = directive.string;
                }
              },
              item.v);
        }
      },
      line.v);
  return view;
}

LineRenderer::LineRenderer(TextBuffer& out, CommentBudget* budget) : out_(out), budget_(budget) {}

LineRenderer::~LineRenderer() = default;

std::string_view LineRenderer::statementText(const microVelk::Node* statement) {
  if (next_ < nested_.size() && nested_[next_].statement == statement) {
    const microVelk::NestedStatement& found = nested_[next_++];
    return std::string_view(form_).substr(found.begin, found.end - found.begin);
  }
  form_.clear();
  nested_.clear();
  next_ = 0;
  if (budget_ == nullptr) {
    microVelk::appendText(form_, statement, nested_);
    return form_;
  }
  // The statement's own comment holds the whole text: a text beyond what is left of the budget
  // is refused before it is complete, however large it would become.
  const std::uint64_t left = budget_->left();
  try {
    microVelk::appendText(form_, statement, nested_,
                          static_cast<std::size_t>(left > counted_ ? left - counted_ : 0));
  } catch (const microVelk::TextTooLong&) {
    form_.clear();
    nested_.clear();
    throw CommentsTooLarge();
  }
  return form_;
}

void LineRenderer::count(std::string_view comment) {
  // Line feeds are rare (a character literal's): found by the library's search.
  std::uint64_t lineFeeds = 0;
  for (std::size_t at = comment.find('\n'); at != std::string_view::npos;
       at = comment.find('\n', at + 1))
    ++lineFeeds;
  counted_ += comment.size() + 2 * lineFeeds + 3;
  // Added now and then, so that the renderers of all threads together make little more than
  // the bound before one of them sees it broken.
  constexpr std::uint64_t addEvery = std::uint64_t{1} << 20;
  if (counted_ >= addEvery) budget_->add(std::exchange(counted_, 0));
  if (counted_ > budget_->left()) throw CommentsTooLarge();
}

void LineRenderer::finish() {
  if (budget_ != nullptr) budget_->add(std::exchange(counted_, 0));
}

char* LineRenderer::putLabel(char* p, Label label) {
  if (relocation_ != nullptr) label = relocation_->moved(label);
  switch (label.kind()) {
    case Label::Kind::Local:
      p = putText(p, ".L");
      return putNumber(p, label.payload());
    case Label::Kind::Constant:
      p = putText(p, ".L.str");
      return putNumber(p, label.payload());
    case Label::Kind::Named:
      break;
  }
  const std::string_view name = label.name();
  p = out_.room(p, name.size() + lineRoom);
  return putText(p, name);
}

char* LineRenderer::putOperand(char* p, const Operand& op) {
  switch (op.kind()) {
    case Operand::Kind::Register:
      return putShort(p, texts.registers[op.baseCode()]);
    case Operand::Kind::Immediate:
      return putNumber(p, op.imm().value);
    case Operand::Kind::Label:
      return putLabel(p, Label::fromBits(op.offsetBits()));
    case Operand::Kind::Library:
      return putShort(p, texts.library[static_cast<std::size_t>(op.lib())]);
    case Operand::Kind::Memory:
      break;
  }
  p = putShort(p, texts.prefixes[op.prefix()]);
  *p++ = '[';
  p = putShort(p, texts.registers[op.baseCode()]);
  if (op.scale() != 0) {
    p = putText(p, " + ");
    p = putShort(p, texts.registers[op.indexCode()]);
    p = putText(p, " * ");
    p = putNumber(p, op.scale());
  }
  if (op.labelOffset()) {
    p = putText(p, " + ");
    p = putLabel(p, Label::fromBits(op.offsetBits()));
  } else if (op.offsetBits() != 0) {
    p = putText(p, " + ");
    p = putNumber(p, static_cast<std::int32_t>(op.offsetBits()));
  }
  *p++ = ']';
  return p;
}

// "# " and the text, with "# " again after each line feed; trailing line feeds give no line.
char* LineRenderer::putComment(char* p, std::string_view text) {
  std::size_t end = text.size();
  while (end > 0 && text[end - 1] == '\n')
    --end;
  if (end == 0 && !text.empty()) return p;
  p = out_.put(p, "# ");
  std::string_view kept = text.substr(0, end);
  for (;;) {
    const std::size_t lineFeed = kept.find('\n');
    if (lineFeed == std::string_view::npos) return out_.put(p, kept);
    p = out_.put(p, kept.substr(0, lineFeed + 1));
    p = out_.put(p, "# ");
    kept.remove_prefix(lineFeed + 1);
  }
}

char* LineRenderer::render(char* p, const LineView& line) {
  p = out_.room(p, lineRoom);
  switch (line.kind) {
    case LineView::Kind::Instruction:
      if (line.code != mnemonics::count) {
        p = putShort(p, texts.instructions[line.code]);
      } else {
        p = out_.put(p, "\t");
        p = out_.put(p, line.text);
        p = out_.room(p, lineRoom);
        *p++ = ' ';
      }
      for (std::size_t i = 0; i < line.ops.size(); ++i) {
        if (i != 0) p = putText(p, ", ");
        p = putOperand(p, line.ops[i]);
      }
      return p;
    case LineView::Kind::Comment:
      if (line.statement == nullptr) return putComment(p, line.text);
      if (budget_ == nullptr) return putComment(p, statementText(line.statement));
      {
        const std::string_view text = statementText(line.statement);
        count(text);
        return putComment(p, text);
      }
    case LineView::Kind::LabelDef:
      p = putLabel(p, line.label);
      *p++ = ':';
      return p;
    case LineView::Kind::IntelSyntax:
      return putText(p, ".intel_syntax noprefix");
    case LineView::Kind::Text:
      return putText(p, ".text");
    case LineView::Kind::RoData:
      return putText(p, ".section .rodata");
    case LineView::Kind::Global:
      p = putText(p, ".globl ");
      return out_.put(p, line.text);
    case LineView::Kind::Asciz:
      p = putText(p, "\t.asciz \"");
      p = out_.put(p, line.text);
      p = out_.room(p, 1);
      *p++ = '"';
      return p;
  }
  return p;
}

}  // namespace velk::assemblyIR
