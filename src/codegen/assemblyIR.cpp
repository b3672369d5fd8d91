#include "codegen/assemblyIR.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <deque>
#include <initializer_list>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <utility>

#include "semantics/microVelk.h"

namespace velk::assemblyIR {

namespace {

// Every name of a named label, once, for the life of the process. Names are only added; an
// entry is read without the lock, from blocks that never move. The blocks are found through two
// levels of directories: a small static one, zero before the program starts, whose entries lead to
// directories of blocks made as the first name that needs them is added, so a process that names
// few labels holds a few kilobytes of tables and none of them is mapped before it runs.
constexpr int blockBits = 10;
constexpr std::size_t blockSize = std::size_t{1} << blockBits;
constexpr int shelfBits = 10;
constexpr std::size_t shelfSize = std::size_t{1} << shelfBits;
constexpr std::size_t shelfCount = std::size_t{1} << (Label::payloadBits - blockBits - shelfBits);
// Plain pointers, so the directories are zero-initialised data with no constructor to run; every
// access goes through an atomic reference.
using Block = std::string_view*;
constinit Block* labelShelves[shelfCount]{};

std::atomic_ref<Block*> shelfOf(std::uint32_t number) {
  return std::atomic_ref<Block*>(labelShelves[number >> (blockBits + shelfBits)]);
}

std::atomic_ref<Block> blockIn(Block* shelf, std::uint32_t number) {
  return std::atomic_ref<Block>(shelf[(number >> blockBits) & (shelfSize - 1)]);
}

// The name numbered `number`, added before; read without the lock.
std::string_view labelName(std::uint32_t number) {
  const Block block = blockIn(shelfOf(number).load(std::memory_order_acquire), number)
                          .load(std::memory_order_acquire);
  return block[number & (blockSize - 1)];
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
    if (number >> (blockBits + shelfBits) >= shelfCount)
      throw UnexpectedFailure("too many label names");
    const std::atomic_ref<Block*> shelfRef = shelfOf(number);
    if (shelfRef.load(std::memory_order_relaxed) == nullptr)
      shelfRef.store(new Block[shelfSize]{}, std::memory_order_release);
    const std::atomic_ref<Block> block = blockIn(shelfRef.load(std::memory_order_relaxed), number);
    if (block.load(std::memory_order_relaxed) == nullptr)
      block.store(new std::string_view[blockSize], std::memory_order_release);
    const std::string_view stored = texts_.emplace_back(name);
    block.load(std::memory_order_relaxed)[number & (blockSize - 1)] = stored;
    index_.emplace(stored, number);
    return number;
  }

 private:
  std::mutex mutex_;
  std::deque<std::string> texts_;
  // The keys view the strings in `texts_`, so entries there must not be changed or removed.
  std::unordered_map<std::string_view, std::uint32_t> index_;
};

// The number written in `digits` when they are a number's usual decimal form and it fits.
std::optional<std::uint32_t> canonicalNumber(std::string_view digits) {
  // Leading zeros are refused because the number alone is kept: ".L07" taken as 7 would print as
  // ".L7" and equal a different name. Ten digits are enough for the largest payload, 1073741823,
  // and cannot overflow the 64-bit sum.
  if (digits.empty() || digits.size() > 10 || (digits.size() > 1 && digits[0] == '0'))
    return std::nullopt;
  std::uint64_t value = 0;
  for (const char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<std::uint64_t>(c - '0');
  }
  // A number above the payload range is no error: ".L1073741824" simply becomes a named label.
  if (value > Label::payloadMask) return std::nullopt;
  return static_cast<std::uint32_t>(value);
}

// ---- The fixed texts of the output, in short pieces copied whole.

struct ShortText {
  // Not zero-terminated; `size` tells how many of the 16 bytes count. The fixed width lets
  // `putShort` copy a constant number of bytes.
  char text[16];
  std::uint8_t size;
};

// The pieces one after the other; every text of the tables below fits.
constexpr ShortText joined(std::initializer_list<std::string_view> pieces) {
  ShortText t{};
  for (const std::string_view piece : pieces)
    for (const char c : piece)
      t.text[t.size++] = c;
  return t;
}

// rax, eax, ax, al for the classic families (in the order of RegName up to IP), r8, r8d, r8w,
// r8b for the numbered ones.
constexpr ShortText registerName(Size size, RegName name) {
  constexpr std::string_view classic[] = {"ax", "bx", "cx", "dx", "si", "di", "sp", "bp", "ip"};
  constexpr std::string_view classicByte[] = {"al",  "bl",  "cl",  "dl", "sil",
                                              "dil", "spl", "bpl", ""};
  constexpr std::string_view numbers[] = {"8", "9", "10", "11", "12", "13", "14", "15"};
  constexpr std::string_view numberedSuffix[] = {"", "d", "w", "b"};
  const auto family = static_cast<std::size_t>(name);
  if (name > RegName::IP)
    return joined({"r", numbers[family - static_cast<std::size_t>(RegName::R8)],
                   numberedSuffix[static_cast<std::size_t>(size)]});
  switch (size) {
    case Size::Q64:
      return joined({"r", classic[family]});
    case Size::D32:
      return joined({"e", classic[family]});
    case Size::W16:
      return joined({classic[family]});
    case Size::B8:
      break;
  }
  return joined({classicByte[family]});
}

constexpr std::string_view libraryName(CLibFunc func) {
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

// Built once and then only read. `registers` has 4 widths times 32 codes, so eax sits at 32 and
// r15b at 3 * 32 + 16 = 112; codes that name no register keep an empty text of size 0.
struct Texts {
  std::array<ShortText, 128> registers{};                  // by Operand::code
  std::array<ShortText, mnemonics::count> instructions{};  // "\t", the mnemonic and a blank
  std::array<ShortText, 5> prefixes{};                     // none, then each width's prefix
  std::array<ShortText, 6> library{};
};

// Computed while the compiler is built: no code runs for the tables, before main or after.
constexpr Texts makeTexts() {
  Texts all;
  for (unsigned size = 0; size < 4; ++size)
    for (unsigned name = 0; name <= static_cast<unsigned>(RegName::R15); ++name) {
      const auto s = static_cast<Size>(size);
      const auto n = static_cast<RegName>(name);
      if (s == Size::B8 && n == RegName::IP) continue;
      // The index is Operand::code of the register.
      all.registers[size << 5 | name] = registerName(s, n);
    }
  for (std::size_t code = 0; code < mnemonics::count; ++code)
    all.instructions[code] = joined({"\t", mnemonics::of(code), " "});
  for (unsigned size = 0; size < 4; ++size)
    all.prefixes[size + 1] = joined({toString(static_cast<Size>(size))});
  for (unsigned lib = 0; lib < 6; ++lib)
    all.library[lib] = joined({libraryName(static_cast<CLibFunc>(lib))});
  return all;
}

constexpr Texts texts = makeTexts();

// Always writes 16 bytes but advances only by the text's size, so 16 bytes of room are needed even
// for "al". The surplus is overwritten by what follows or lies beyond the end of the text.
char* putShort(char* p, const ShortText& t) {
  std::memcpy(p, t.text, sizeof t.text);
  return p + t.size;
}

// Does not check for room, unlike `TextBuffer::put`; use it only for texts covered by room already
// asked for.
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
  // Negating in unsigned arithmetic also works for the smallest 64-bit value, whose positive
  // counterpart does not fit in a signed one.
  std::uint64_t magnitude = value < 0 ? std::uint64_t{0} - static_cast<std::uint64_t>(value)
                                      : static_cast<std::uint64_t>(value);
  if (value < 0) *p++ = '-';
  char digits[20];
  std::size_t n = 0;
  // Digits come out lowest first and are then copied backwards: -128 writes '-', collects 8, 2, 1
  // and emits 128. Twenty places hold the largest 64-bit value.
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
  // Renders the operand as that of a push and cuts off the front, so operands have one printing
  // path. The cut is the mnemonic's length plus the tab and the blank: "\tpush rax" loses 6
  // characters.
  const Operation push = detail::fixed(mnemonics::Push, {op});
  return toString(push).substr(mnemonics::of(mnemonics::Push).size() + 2);
}

}  // namespace

Label::Label(Kind kind, std::uint32_t payload) {
  // A larger payload would spill into the kind, which sits in the top two bits: local label 5 is
  // 0x40000005.
  if (payload > payloadMask) throw UnexpectedFailure("too many labels");
  bits_ = static_cast<std::uint32_t>(kind) << payloadBits | payload;
}

Label::Label(std::string_view name) {
  if (name.starts_with(constantPrefix)) {
    if (auto number = canonicalNumber(name.substr(constantPrefix.size()))) {
      *this = Label(Kind::Constant, *number);
      return;
    }
  }
  if (name.starts_with(localPrefix)) {
    if (auto number = canonicalNumber(name.substr(localPrefix.size()))) {
      *this = Label(Kind::Local, *number);
      return;
    }
  }
  *this = Label(Kind::Named, LabelNames::instance().intern(name));
}

Label Label::internal(std::string_view name) {
  std::string text(internalPrefix);
  text += name;
  return Label(text);
}

std::string_view Label::name() const {
  return labelName(payload());
}

void Label::appendTo(std::string& out) const {
  switch (kind()) {
    case Kind::Local:
      out += localPrefix;
      out += std::to_string(payload());
      return;
    case Kind::Constant:
      out += constantPrefix;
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

// Undoes the packing done by the constructor from a `MemLocation`. The low bit of the packed flags
// decides whether the 32 offset bits are a label or a signed number.
MemLocation Operand::mem() const {
  MemLocation::Offset offset = std::int32_t{0};
  if (labelOffset())
    offset = LabelArg(Label::fromBits(x_));
  else
    offset = static_cast<std::int32_t>(x_);
  std::optional<Size> size;
  // The stored prefix is 1 plus the width, leaving 0 for none, so 2 becomes D32.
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

// Makes a statement's text afresh on each call; comparing two comments does this for both sides.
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
  // Without a sink the buffer may move while rendering, so the start of the text is taken by
  // `text` only after `render` has returned. A new renderer per call also means that no statement
  // text is reused between calls.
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

// With a sink, the text is handed on and writing restarts at the front of the buffer. Without one,
// the text is kept in larger storage and the cursor keeps its distance from the start.
char* TextBuffer::flush(char* p, std::size_t n) {
  const std::size_t used = static_cast<std::size_t>(p - data_.get());
  if (sink_ != nullptr) {
    // Once the sink has refused a piece it is not called again; later text is dropped while
    // rendering goes on, until the caller looks at `stopped()`.
    if (used != 0 && !stopped_ && !(*sink_)(std::string_view(data_.get(), used))) stopped_ = true;
    // Nothing needs keeping, since the text before the cursor has been dealt with.
    if (n > size_) grow(n, 0);
    return data_.get();
  }
  // Doubling keeps the copying low over many lines, and the second term covers one large request:
  // 512 bytes with 500 used and 2000 wanted grow to 2500.
  grow(std::max(2 * size_, used + n), used);
  return data_.get() + used;
}

// Asks for only one byte at a time and fills whatever is left, so with a sink a text longer than
// the buffer passes through without enlarging it. With 10 bytes left of 16, a text of 25 goes as
// 10 and then 15. Afterwards the buffer may be exactly full, so call `room` before writing
// directly.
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

// `size` must be at least `keep`. Cursors into the old storage are invalid afterwards.
void TextBuffer::grow(std::size_t size, std::size_t keep) {
  auto bigger = std::make_unique_for_overwrite<char[]>(size);
  std::memcpy(bigger.get(), data_.get(), keep);
  data_ = std::move(bigger);
  size_ = size;
}

// With `localBase` 100, ".L3" becomes ".L103"; a sum above the payload range throws in `Label`.
// Named labels stay as they are, since their numbers mean the same name throughout the process.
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

// Defined here because destroying `nested_` needs the full type of its elements, which the header
// only declares.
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
      p = putText(p, Label::localPrefix);
      return putNumber(p, label.payload());
    case Label::Kind::Constant:
      p = putText(p, Label::constantPrefix);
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
  // The index register's code is filled in even when there is no index, so only the scale can
  // tell.
  if (op.scale() != 0) {
    p = putText(p, " + ");
    p = putShort(p, texts.registers[op.indexCode()]);
    p = putText(p, " * ");
    p = putNumber(p, op.scale());
  }
  // Has to be tested before the offset's value: the first named label has all bits zero and would
  // otherwise vanish like an offset of 0.
  if (op.labelOffset()) {
    p = putText(p, " + ");
    p = putLabel(p, Label::fromBits(op.offsetBits()));
  } else if (op.offsetBits() != 0) {
    p = putText(p, " + ");
    // The cast brings back the sign, and the plus stays for negative offsets: 0xFFFFFFF8 after rbp
    // gives "[rbp + -8]".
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
  // A text of nothing but line feeds gives no output at all, while an empty text still gives a
  // bare "# ".
  if (end == 0 && !text.empty()) return p;
  p = out_.put(p, "# ");
  std::string_view kept = text.substr(0, end);
  // Each piece keeps its line feed and the next mark follows it, so "a\n\nb\n" becomes "# a", "# "
  // and "# b", with no line feed at the end.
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
      p = putShort(p, texts.instructions[line.code]);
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
