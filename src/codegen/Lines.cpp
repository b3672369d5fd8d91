#include "codegen/Lines.h"

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <exception>
#include <limits>
#include <mutex>
#include <span>

#include "semantics/microVelk.h"
#include "support/Failure.h"
#include "support/parallel.h"

namespace velk::assemblyIR {

using namespace detail;

namespace {

std::uint32_t get32(const unsigned char*& p) {
  std::uint32_t v;
  std::memcpy(&v, p, 4);
  p += 4;
  return v;
}

unsigned char* encodeComment(LineStore& store, unsigned char* p, const Comment& comment) {
  if (comment.statement != nullptr) {
    *p++ = tag::stmtComment;
    std::memcpy(p, &comment.statement, sizeof comment.statement);
    return p + sizeof comment.statement;
  }
  *p++ = tag::textComment;
  return put32(p, store.addText(comment.comment));
}

unsigned char* encodeLabelDef(unsigned char* p, const LabelDef& def) {
  *p++ = tag::labelDef;
  return put32(p, def.name.bits());
}

unsigned char* encodeDirective(LineStore& store, unsigned char* p, const Directive& directive) {
  switch (directive.v.index()) {
    case 0:
      *p++ = tag::intelSyntax;
      return p;
    case 1:
      *p++ = tag::text;
      return p;
    case 2:
      *p++ = tag::roData;
      return p;
    case 3:
      *p++ = tag::global;
      return put32(p, store.addText(std::get<Directive::Global>(directive.v).name));
    default:
      *p++ = tag::asciz;
      return put32(p, store.addText(std::get<Directive::Asciz>(directive.v).string));
  }
}

unsigned char* encodeLine(LineStore& store, unsigned char* p, const AsmLine& line) {
  switch (line.v.index()) {
    case 0:
      return encodeOperation(store, p, std::get<Operation>(line.v));
    case 1:
      return encodeComment(store, p, std::get<Comment>(line.v));
    case 2:
      return encodeLabelDef(p, std::get<LabelDef>(line.v));
    default:
      return encodeDirective(store, p, std::get<Directive>(line.v));
  }
}

// ---- Decoding into values.

Operand decodeOperand(const unsigned char*& p) {
  const unsigned char head = *p++;
  if (head < 0x80) return Operand::registerOf(head);
  if (head == opTag::immediate) return ImmediateVal{static_cast<std::int32_t>(get32(p))};
  if (head == opTag::label) return LabelArg(Label::fromBits(get32(p)));
  if (head < opTag::memory) return static_cast<CLibFunc>(head - opTag::library);
  const unsigned prefix = head >> 3 & 7;
  const unsigned kind = head >> 1 & 3;
  const Register base = Operand::registerOf(*p++);
  MemLocation::ScaledIndex index{RAX, 0};
  if ((head & 1) != 0) {
    index.index = Operand::registerOf(*p++);
    index.scale = static_cast<std::int32_t>(get32(p));
  }
  MemLocation::Offset offset = std::int32_t{0};
  if (kind == 1) offset = static_cast<std::int32_t>(get32(p));
  if (kind == 2) offset = LabelArg(Label::fromBits(get32(p)));
  std::optional<Size> size;
  if (prefix != 0) size = static_cast<Size>(prefix - 1);
  return MemLocation(base, offset, index, size);
}

AsmLine decodeLine(const LineStore& store, const unsigned char*& p) {
  const unsigned char head = *p++;
  if (head < 0x80 || head == tag::opText) {
    std::string_view ins;
    std::size_t count;
    if (head < 0x80) {
      ins = mnemonics::of(head >> 2);
      count = head & 3;
    } else {
      ins = store.text(get32(p));
      count = *p++;
    }
    Operation op{ins, {}};
    for (std::size_t i = 0; i < count; ++i)
      op.ops.push_back(decodeOperand(p));
    return op;
  }
  switch (head) {
    case tag::stmtComment: {
      const microVelk::Node* statement;
      std::memcpy(&statement, p, sizeof statement);
      p += sizeof statement;
      return Comment::of(statement);
    }
    case tag::textComment:
      return Comment{store.text(get32(p))};
    case tag::labelDef:
      return LabelDef(Label::fromBits(get32(p)));
    case tag::intelSyntax:
      return Directive::IntelSyntax{};
    case tag::text:
      return Directive::Text{};
    case tag::roData:
      return Directive::RoData{};
    case tag::global:
      return Directive::Global{store.text(get32(p))};
    case tag::asciz:
      return Directive::Asciz{store.text(get32(p))};
    default:
      break;
  }
  throw UnexpectedFailure("line store: unknown record");
}

// ---- Rendering.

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

std::string registerName(Register reg) {
  const auto classic = [&](std::string_view base, std::string_view byte) {
    switch (reg.size) {
      case Size::Q64:
        return "r" + std::string(base);
      case Size::D32:
        return "e" + std::string(base);
      case Size::W16:
        return std::string(base);
      case Size::B8:
        return std::string(byte);
    }
    return std::string();
  };
  const auto numbered = [&](int number) {
    std::string s = "r" + std::to_string(number);
    switch (reg.size) {
      case Size::Q64:
        return s;
      case Size::D32:
        return s + "d";
      case Size::W16:
        return s + "w";
      case Size::B8:
        return s + "b";
    }
    return s;
  };
  switch (reg.name) {
    case RegName::AX:
      return classic("ax", "al");
    case RegName::BX:
      return classic("bx", "bl");
    case RegName::CX:
      return classic("cx", "cl");
    case RegName::DX:
      return classic("dx", "dl");
    case RegName::SI:
      return classic("si", "sil");
    case RegName::DI:
      return classic("di", "dil");
    case RegName::SP:
      return classic("sp", "spl");
    case RegName::BP:
      return classic("bp", "bpl");
    case RegName::IP:
      return classic("ip", "");
    case RegName::R8:
      return numbered(8);
    case RegName::R9:
      return numbered(9);
    case RegName::R10:
      return numbered(10);
    case RegName::R11:
      return numbered(11);
    case RegName::R12:
      return numbered(12);
    case RegName::R13:
      return numbered(13);
    case RegName::R14:
      return numbered(14);
    case RegName::R15:
      return numbered(15);
  }
  return "";
}

struct Texts {
  std::array<ShortText, 128> registers{};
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
        all.registers[size << 5 | name] = shortText(registerName(Register(s, n)));
      }
    for (std::size_t code = 0; code < mnemonics::count; ++code)
      all.instructions[code] = shortText("\t" + std::string(mnemonics::of(code)) + " ");
    for (unsigned size = 0; size < 4; ++size)
      all.prefixes[size + 1] = shortText(toString(static_cast<Size>(size)));
    for (unsigned lib = 0; lib < 6; ++lib)
      all.library[lib] = shortText(toString(static_cast<CLibFunc>(lib)));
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

// The output buffer, handed to the sink whenever it fills.
class Out {
 public:
  explicit Out(const TextSink* sink)
      : sink_(sink),
        size_(sink != nullptr ? std::size_t{1} << 20 : 512),
        data_(std::make_unique_for_overwrite<char[]>(size_)) {}
  // Without a sink, into `buffer` of `size` bytes (a new one when null).
  Out(std::unique_ptr<char[]> buffer, std::size_t size)
      : sink_(nullptr),
        size_(size),
        data_(buffer != nullptr ? std::move(buffer)
                                : std::make_unique_for_overwrite<char[]>(size)) {}

  char* start() { return data_.get(); }

  // At least `n` bytes of room from `p` on; earlier text may have been handed on.
  char* room(char* p, std::size_t n) {
    if (static_cast<std::size_t>(data_.get() + size_ - p) >= n) return p;
    return flush(p, n);
  }

  // Hands on the text before `p`; returns the start of the emptied buffer, with room for `n`.
  // Without a sink the buffer grows instead: the text is wanted whole.
  char* flush(char* p, std::size_t n = 0) {
    const std::size_t used = static_cast<std::size_t>(p - data_.get());
    if (sink_ != nullptr) {
      if (used != 0 && !stopped_ && !(*sink_)(std::string_view(data_.get(), used))) stopped_ = true;
      if (n > size_) grow(n, 0);
      return data_.get();
    }
    grow(std::max(2 * size_, used + n), used);
    return data_.get() + used;
  }

  // Copies `text` from `p` on, through as many pieces as it takes.
  char* put(char* p, std::string_view text) {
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

  bool stopped() const { return stopped_; }
  // The buffer without a sink, holding the text before `p`, and its size.
  std::unique_ptr<char[]> release() { return std::move(data_); }
  std::size_t capacity() const { return size_; }
  std::string_view text(const char* p) const {
    return {data_.get(), static_cast<std::size_t>(p - data_.get())};
  }

 private:
  // A buffer of `size` bytes keeping the first `keep`.
  void grow(std::size_t size, std::size_t keep) {
    auto bigger = std::make_unique_for_overwrite<char[]>(size);
    std::memcpy(bigger.get(), data_.get(), keep);
    data_ = std::move(bigger);
    size_ = size;
  }

  const TextSink* sink_;
  std::size_t size_;
  std::unique_ptr<char[]> data_;
  bool stopped_ = false;
};

// Room every record's text fits in, but for named labels and the texts of records.
constexpr std::size_t lineRoom = 256;

char* putLabel(Out& out, char* p, Label label) {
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
  p = out.room(p, name.size() + lineRoom);
  return putText(p, name);
}

// Renders the operand at `r`, which moves past it. The record pointer is a local copy: stores
// through the character pointer could otherwise be taken to change it.
char* renderOperand(Out& out, char* p, const unsigned char*& record) {
  const Texts& t = texts;
  const unsigned char* r = record;
  const unsigned char head = *r++;
  if (head < 0x80) {
    record = r;
    return putShort(p, t.registers[head]);
  }
  if (head < opTag::memory) {
    if (head == opTag::immediate || head == opTag::label) {
      const std::uint32_t value = get32(r);
      record = r;
      if (head == opTag::immediate) return putNumber(p, static_cast<std::int32_t>(value));
      return putLabel(out, p, Label::fromBits(value));
    }
    record = r;
    return putShort(p, t.library[head - opTag::library]);
  }
  const unsigned char base = *r++;
  unsigned char index = 0;
  std::int32_t scale = 0;
  if ((head & 1) != 0) {
    index = *r++;
    scale = static_cast<std::int32_t>(get32(r));
  }
  const unsigned kind = head >> 1 & 3;
  const std::uint32_t offset = kind != 0 ? get32(r) : 0;
  record = r;
  p = putShort(p, t.prefixes[head >> 3 & 7]);
  *p++ = '[';
  p = putShort(p, t.registers[base]);
  if (scale != 0) {
    p = putText(p, " + ");
    p = putShort(p, t.registers[index]);
    p = putText(p, " * ");
    p = putNumber(p, scale);
  }
  if (kind == 1) {
    p = putText(p, " + ");
    p = putNumber(p, static_cast<std::int32_t>(offset));
  } else if (kind == 2) {
    p = putText(p, " + ");
    p = putLabel(out, p, Label::fromBits(offset));
  }
  *p++ = ']';
  return p;
}

char* renderOperands(Out& out, char* p, const unsigned char*& record, std::size_t count) {
  const unsigned char* r = record;
  for (std::size_t i = 0; i < count; ++i) {
    if (i != 0) p = putText(p, ", ");
    p = renderOperand(out, p, r);
  }
  record = r;
  return p;
}

// "# " and the text, with "# " again after each line feed; trailing line feeds give no line.
char* renderComment(Out& out, char* p, std::string_view text) {
  std::size_t end = text.size();
  while (end > 0 && text[end - 1] == '\n')
    --end;
  if (end == 0 && !text.empty()) return p;
  p = out.put(p, "# ");
  std::string_view kept = text.substr(0, end);
  for (;;) {
    const std::size_t lineFeed = kept.find('\n');
    if (lineFeed == std::string_view::npos) return out.put(p, kept);
    p = out.put(p, kept.substr(0, lineFeed + 1));
    p = out.put(p, "# ");
    kept.remove_prefix(lineFeed + 1);
  }
}

struct Renderer {
  const LineStore* store;  // of the records being rendered
  Out& out;
  // The text form of the last statement made afresh, and the statements nested in it: their
  // comments follow in this order, and their texts are already in it.
  std::string form;
  std::vector<microVelk::NestedStatement> nested;
  std::size_t next = 0;

  std::string_view statementText(const microVelk::Node* statement) {
    if (next < nested.size() && nested[next].statement == statement) {
      const microVelk::NestedStatement& found = nested[next++];
      return std::string_view(form).substr(found.begin, found.end - found.begin);
    }
    form.clear();
    nested.clear();
    next = 0;
    microVelk::appendText(form, statement, nested);
    return form;
  }
  // Renders the record at `r`, without its newline; returns the position after it.
  char* line(char* p, const unsigned char*& r) {
    p = out.room(p, lineRoom);
    const unsigned char head = *r++;
    if (head < 0x80) {
      p = putShort(p, texts.instructions[head >> 2]);
      return renderOperands(out, p, r, head & 3);
    }
    switch (head) {
      case tag::stmtComment: {
        const microVelk::Node* statement;
        std::memcpy(&statement, r, sizeof statement);
        r += sizeof statement;
        return renderComment(out, p, statementText(statement));
      }
      case tag::textComment:
        return renderComment(out, p, store->text(get32(r)));
      case tag::labelDef:
        p = putLabel(out, p, Label::fromBits(get32(r)));
        *p++ = ':';
        return p;
      case tag::intelSyntax:
        return putText(p, ".intel_syntax noprefix");
      case tag::text:
        return putText(p, ".text");
      case tag::roData:
        return putText(p, ".section .rodata");
      case tag::global:
        p = putText(p, ".globl ");
        return out.put(p, store->text(get32(r)));
      case tag::asciz:
        p = putText(p, "\t.asciz \"");
        p = out.put(p, store->text(get32(r)));
        p = out.room(p, 1);
        *p++ = '"';
        return p;
      case tag::opText: {
        const std::string& ins = store->text(get32(r));
        const std::size_t count = *r++;
        p = out.put(p, "\t");
        p = out.put(p, ins);
        p = out.room(p, lineRoom);
        *p++ = ' ';
        return renderOperands(out, p, r, count);
      }
      default:
        break;
    }
    throw UnexpectedFailure("line store: unknown record");
  }
};

// Calls `each(record)` for every record of the span, in order, while it returns true; `each`
// moves the pointer past the record. False once `each` asked to stop.
template <typename Each>
bool forEachRecord(const LineStore& store, Lines::Span span, Each&& each) {
  std::uint64_t at = span.begin;
  while (at < span.end) {
    const std::uint64_t chunkEnd = (at / LineStore::chunkBytes + 1) * LineStore::chunkBytes;
    const unsigned char* r = store.at(at);
    const unsigned char* const stop = r + (std::min(span.end, chunkEnd) - at);
    const unsigned char* const first = r;
    while (r < stop && *r != tag::padding)
      if (!each(r)) return false;
    at = r < stop ? chunkEnd : at + static_cast<std::uint64_t>(r - first);
  }
  return true;
}

// Calls `field(at)` for every label that the record at `r` holds (4 bytes at `at`) and moves `r`
// past the record.
template <typename Field>
void forEachLabel(const unsigned char*& r, Field&& field) {
  const unsigned char head = *r++;
  std::size_t count = head & 3;
  if (head >= 0x80) {
    switch (head) {
      case tag::opText:
        r += 4;
        count = *r++;
        break;
      case tag::stmtComment:
        r += sizeof(const microVelk::Node*);
        return;
      case tag::textComment:
      case tag::global:
      case tag::asciz:
        r += 4;
        return;
      case tag::labelDef:
        field(r);
        r += 4;
        return;
      case tag::intelSyntax:
      case tag::text:
      case tag::roData:
        return;
      default:
        throw UnexpectedFailure("line store: unknown record");
    }
  }
  for (std::size_t i = 0; i < count; ++i) {
    const unsigned char op = *r++;
    if (op < 0x80 || (op > opTag::label && op < opTag::memory)) continue;  // register, routine
    if (op == opTag::immediate) {
      r += 4;
      continue;
    }
    if (op == opTag::label) {
      field(r);
      r += 4;
      continue;
    }
    r += 1 + ((op & 1) != 0 ? 5 : 0);  // base, then index and scale
    const unsigned kind = op >> 1 & 3;
    if (kind == 2) field(r);
    if (kind != 0) r += 4;
  }
}

// A stretch of records that lies in one chunk of its store.
struct Piece {
  const LineStore* store;
  Lines::Span span;
};

// Appends the stretches of `lines` to `pieces`, cut where a chunk ends.
void addPieces(std::vector<Piece>& pieces, const Lines& lines) {
  for (std::size_t i = 0; i < lines.spanCount(); ++i) {
    const Lines::Span span = lines.span(i);
    for (std::uint64_t at = span.begin; at < span.end;) {
      const std::uint64_t chunkEnd = (at / LineStore::chunkBytes + 1) * LineStore::chunkBytes;
      const std::uint64_t end = std::min(span.end, chunkEnd);
      pieces.push_back(Piece{lines.store(), {at, end}});
      at = end;
    }
  }
}

// Renders the pieces, each line followed by a newline, from `p` on; returns the end of the text,
// or null once the sink refused a piece.
char* renderPieces(Renderer& renderer, std::span<const Piece> pieces, char* p) {
  Out& out = renderer.out;
  for (const Piece& piece : pieces) {
    renderer.store = piece.store;
    const bool whole = forEachRecord(*piece.store, piece.span, [&](const unsigned char*& r) {
      p = renderer.line(p, r);
      p = out.room(p, 1);
      *p++ = '\n';
      return !out.stopped();
    });
    if (!whole) return nullptr;
  }
  return p;
}

// The text of the pieces, in order, handed to `sink` in pieces of about a megabyte.
void writePieces(std::span<const Piece> pieces, const TextSink& sink) {
  Out out(&sink);
  Renderer renderer{nullptr, out, {}, {}, 0};
  if (char* p = renderPieces(renderer, pieces, out.start())) (void)out.flush(p);
}

// The store a thread returns to outside sessions, made when first needed.
struct FallbackStore {
  LineStore* store = nullptr;
  ~FallbackStore() {
    if (store != nullptr) store->release();
  }
};
thread_local FallbackStore fallbackStore;

}  // namespace

// ---- LineStore.

LineStore& LineStore::makeCurrent() {
  if (fallbackStore.store == nullptr) {
    fallbackStore.store = new LineStore();
    fallbackStore.store->retain();
  }
  current_ = fallbackStore.store;
  return *current_;
}

LineStore::Session::Session() : previous_(&current()), store_(new LineStore()) {
  store_->retain();
  current_ = store_;
}

LineStore::Session::~Session() {
  current_ = previous_;
  store_->release();
}

void LineStore::nextChunk() {
  if (chunk_ != nullptr) {
    // Readers skip from this byte to the next chunk.
    chunk_[pos_] = tag::padding;
    base_ += chunkBytes;
  }
  chunks_.push_back(std::make_unique_for_overwrite<unsigned char[]>(chunkBytes));
  chunk_ = chunks_.back().get();
  pos_ = 0;
}

std::uint32_t LineStore::addText(std::string text) {
  texts_.push_back(std::move(text));
  return static_cast<std::uint32_t>(texts_.size() - 1);
}

// ---- Lines.

Lines::Lines(const Lines& other)
    : store_(other.store_), count_(other.count_), first_(other.first_), more_(other.more_) {
  if (store_ != nullptr) store_->retain();
}

Lines::Lines(Lines&& other) noexcept
    : store_(std::exchange(other.store_, nullptr)),
      count_(std::exchange(other.count_, 0)),
      first_(other.first_),
      more_(std::move(other.more_)) {}

void Lines::swap(Lines& other) noexcept {
  std::swap(store_, other.store_);
  std::swap(count_, other.count_);
  std::swap(first_, other.first_);
  more_.swap(other.more_);
}

void Lines::attach() {
  store_ = &LineStore::current();
  store_->retain();
}

unsigned char* detail::encodeNamedOperation(LineStore& store, unsigned char* p,
                                            const Operation& op) {
  *p++ = tag::opText;
  p = put32(p, store.addText(std::string(op.ins)));
  *p++ = static_cast<unsigned char>(op.ops.size());
  for (const Operand& operand : op.ops)
    p = encodeOperand(p, operand);
  return p;
}

Lines& Lines::append(const LabelDef& def) {
  return appendEncoded(
      [&def](LineStore&, unsigned char* place) { return encodeLabelDef(place, def); });
}

Lines& Lines::append(const Comment& comment) {
  return appendEncoded([&comment](LineStore& store, unsigned char* place) {
    return encodeComment(store, place, comment);
  });
}

Lines& Lines::append(const AsmLine& line) {
  return appendEncoded(
      [&line](LineStore& store, unsigned char* place) { return encodeLine(store, place, line); });
}

Lines& Lines::join(const Lines& other) {
  if (other.count_ == 0) return *this;
  if (count_ == 0) {
    if (other.store_ != store_) {
      if (other.store_ != nullptr) other.store_->retain();
      if (store_ != nullptr) store_->release();
      store_ = other.store_;
    }
    count_ = other.count_;
    first_ = other.first_;
    more_ = other.more_;
    return *this;
  }
  if (store_ != other.store_) {
    // Runs of two stores: the other's lines are written again into this one's.
    for (const AsmLine& line : other)
      append(line);
    return *this;
  }
  const std::size_t count = count_;
  for (std::size_t i = 0; i < other.spanCount(); ++i)
    addSpan(other.span(i));
  count_ = count + other.count_;
  return *this;
}

// ---- Iteration.

Lines::const_iterator::const_iterator(const Lines* lines) : lines_(lines) {
  if (lines_ != nullptr) {
    at_ = lines_->first_.begin;
    settle();
  }
}

// Decodes the line at the current position, moving past padding and into the next span first.
void Lines::const_iterator::settle() {
  for (;;) {
    const Span& span = lines_->span(span_);
    if (at_ < span.end) {
      const unsigned char* r = lines_->store_->at(at_);
      if (*r != tag::padding) {
        line_ = decodeLine(*lines_->store_, r);
        return;
      }
      at_ = (at_ / LineStore::chunkBytes + 1) * LineStore::chunkBytes;
      continue;
    }
    if (++span_ == lines_->spanCount()) {
      lines_ = nullptr;
      span_ = 0;
      at_ = 0;
      line_.reset();
      return;
    }
    at_ = lines_->span(span_).begin;
  }
}

Lines::const_iterator& Lines::const_iterator::operator++() {
  const unsigned char* r = lines_->store_->at(at_);
  const unsigned char* const start = r;
  (void)decodeLine(*lines_->store_, r);
  at_ += static_cast<std::uint64_t>(r - start);
  settle();
  return *this;
}

// ---- Text.

void writeText(const Lines& lines, const TextSink& sink) {
  std::vector<Piece> pieces;
  addPieces(pieces, lines);
  writePieces(pieces, sink);
}

void writeText(const Listing& listing, const TextSink& sink, unsigned threads) {
  std::vector<Piece> pieces;
  for (const Lines& part : listing.parts())
    addPieces(pieces, part);
  // Stretches of about a quarter of a megabyte of records, a megabyte or so of text each.
  constexpr std::uint64_t stretchBytes = std::uint64_t{1} << 18;
  std::vector<std::size_t> starts{0};
  std::uint64_t bytes = 0;
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    bytes += pieces[i].span.end - pieces[i].span.begin;
    if (bytes >= stretchBytes && i + 1 < pieces.size()) {
      starts.push_back(i + 1);
      bytes = 0;
    }
  }
  starts.push_back(pieces.size());
  const std::size_t stretches = starts.size() - 1;
  if (threads <= 1 || stretches <= 1) return writePieces(pieces, sink);

  struct Made {
    std::unique_ptr<char[]> text;
    std::size_t size = 0;
    bool large = false;  // grew beyond the usual buffer
    std::exception_ptr failure;
    bool ready = false;
  };
  std::vector<Made> made(stretches);
  std::mutex mutex;
  std::condition_variable changed;
  std::size_t next = 0;     // the first stretch nobody has taken
  std::size_t written = 0;  // the stretches handed to the sink
  bool stop = false;
  const std::size_t ahead = 2 * static_cast<std::size_t>(threads);

  // Buffers of written stretches are used again: a fresh one costs a page fault per page.
  constexpr std::size_t bufferBytes = 8 * stretchBytes;
  std::vector<std::unique_ptr<char[]>> spare;
  const auto make = [&](std::size_t k) {
    Made result;
    try {
      std::unique_ptr<char[]> buffer;
      {
        const std::lock_guard<std::mutex> lock(mutex);
        if (!spare.empty()) {
          buffer = std::move(spare.back());
          spare.pop_back();
        }
      }
      const std::span<const Piece> mine(pieces.data() + starts[k], starts[k + 1] - starts[k]);
      Out out(std::move(buffer), bufferBytes);
      Renderer renderer{nullptr, out, {}, {}, 0};
      char* p = renderPieces(renderer, mine, out.start());
      result.size = out.text(p).size();
      result.large = out.capacity() > bufferBytes;
      result.text = out.release();
    } catch (...) {
      result.failure = std::current_exception();
    }
    const std::lock_guard<std::mutex> lock(mutex);
    made[k] = std::move(result);
    made[k].ready = true;
    changed.notify_all();
  };

  const auto halt = [&] {
    const std::lock_guard<std::mutex> lock(mutex);
    stop = true;
    changed.notify_all();
  };
  // Worker 0 hands the stretches on in order, making any that nobody has taken yet itself.
  const auto handOn = [&] {
    for (std::size_t k = 0; k < stretches; ++k) {
      Made done;
      {
        std::unique_lock<std::mutex> lock(mutex);
        if (next == k) {
          ++next;
          lock.unlock();
          make(k);
          lock.lock();
        }
        changed.wait(lock, [&] { return made[k].ready; });
        done = std::move(made[k]);
        written = k + 1;
        changed.notify_all();
      }
      if (done.failure) std::rethrow_exception(done.failure);
      if (done.size != 0 && !sink(std::string_view(done.text.get(), done.size))) {
        halt();
        return;
      }
      if (!done.large) {
        const std::lock_guard<std::mutex> lock(mutex);
        spare.push_back(std::move(done.text));
      }
    }
  };

  parallel::onThreads(threads, [&](unsigned worker) {
    if (worker != 0) {
      for (;;) {
        std::size_t k;
        {
          std::unique_lock<std::mutex> lock(mutex);
          changed.wait(lock, [&] { return stop || next >= stretches || next < written + ahead; });
          if (stop || next >= stretches) return;
          k = next++;
        }
        make(k);
      }
    }
    // Whatever ends the writing early (a failed stretch, a refusing or throwing sink) releases
    // the other workers first.
    try {
      handOn();
    } catch (...) {
      halt();
      throw;
    }
  });
}

std::size_t Listing::size() const {
  std::size_t count = 0;
  for (const Lines& part : parts_)
    count += part.size();
  return count;
}

Listing::const_iterator::const_iterator(const std::vector<Lines>* parts) : parts_(parts) {
  if (parts_ != nullptr) line_ = (*parts_)[0].begin();
}

Listing::const_iterator& Listing::const_iterator::operator++() {
  ++line_;
  if (line_ == Lines::const_iterator()) {
    if (++part_ < parts_->size()) {
      line_ = (*parts_)[part_].begin();
    } else {
      parts_ = nullptr;
      part_ = 0;
    }
  }
  return *this;
}

void relocate(const Lines& lines, const Relocation& relocation) {
  const auto relabel = [&](const unsigned char* at) {
    // The records belong to the run being relocated, which nobody else reads yet.
    auto* field = const_cast<unsigned char*>(at);
    std::uint32_t bits;
    std::memcpy(&bits, field, 4);
    const Label label = Label::fromBits(bits);
    Label moved = label;
    switch (label.kind()) {
      case Label::Kind::Local:
        moved = Label::local(relocation.localBase + label.payload());
        break;
      case Label::Kind::Constant:
        if (label.payload() >= relocation.constants.size())
          throw UnexpectedFailure("relocation: no such string constant");
        moved = relocation.constants[label.payload()];
        break;
      case Label::Kind::Named:
        return;
    }
    bits = moved.bits();
    std::memcpy(field, &bits, 4);
  };
  for (std::size_t i = 0; i < lines.spanCount(); ++i)
    (void)forEachRecord(*lines.store(), lines.span(i), [&](const unsigned char*& r) {
      forEachLabel(r, relabel);
      return true;
    });
}

namespace detail {

void appendLineText(std::string& out, const AsmLine& line) {
  Lines one;
  {
    // Into a store of its own, which the line's texts do not outlive.
    const LineStore::Session session;
    one.append(line);
  }
  Out buffer(nullptr);
  Renderer renderer{one.store(), buffer, {}, {}, 0};
  const unsigned char* r = one.store()->at(one.span(0).begin);
  char* p = renderer.line(buffer.start(), r);
  out += buffer.text(p);
}

}  // namespace detail

}  // namespace velk::assemblyIR
