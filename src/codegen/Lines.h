// Runs of assembly lines, the code generator's output. Lines are kept as records of a few bytes
// each (the record format below), in an append-only `LineStore` of large chunks; a `Lines` value
// names the stretches of one store that make up its run. Generation emits lines in output order,
// so a run and the run emitted right after it lie side by side and join into one stretch in
// constant time; joining runs that are not neighbours stays correct and keeps one stretch per
// piece. Nothing is changed once written, so a value is never affected by what another value
// appends. Each generating thread appends to a store of its own, handed to it explicitly; the
// `Listing` of the whole output keeps the stores.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "codegen/assemblyIR.h"
#include "support/arena.h"

namespace velk::assemblyIR {

class LineStore;

namespace detail {

// ---- The record format: one line in a few bytes.
//
// A record starts with a tag byte. Below 0x80 it is an instruction with a fixed mnemonic: the
// mnemonic's code times four plus the number of operands, which follow. Other tags:
namespace tag {
constexpr unsigned char padding = 0x80;      // the rest of the chunk is unused
constexpr unsigned char stmtComment = 0x81;  // the statement's address
constexpr unsigned char textComment = 0x82;  // a text number
constexpr unsigned char labelDef = 0x83;     // the label's bits
constexpr unsigned char intelSyntax = 0x84;
constexpr unsigned char text = 0x85;
constexpr unsigned char roData = 0x86;
constexpr unsigned char global = 0x87;  // a text number
constexpr unsigned char asciz = 0x88;   // a text number
}  // namespace tag

// An operand starts with a byte: below 0x80 it is a register, its width times 32 plus its
// family. Otherwise:
namespace opTag {
constexpr unsigned char immediate = 0x80;  // 4 bytes
constexpr unsigned char label = 0x81;      // 4 bytes
constexpr unsigned char library = 0x82;    // plus the routine's number
// 0xC0 | prefix << 3 | offset kind << 1 | indexed: a memory operand. The prefix is 0 for none or
// 1 plus the width; the offset kind 0 (integer 0), 1 (an integer, 4 bytes) or 2 (a label, 4
// bytes). Then the base register, then when indexed the index register and the scale (4 bytes),
// then the offset.
constexpr unsigned char memory = 0xC0;
}  // namespace opTag

inline unsigned char* put32(unsigned char* p, std::uint32_t v) {
  std::memcpy(p, &v, 4);
  return p + 4;
}

// The operand comes by value: stores through `p` could otherwise be taken to change it.
[[gnu::always_inline]] inline unsigned char* encodeOperand(unsigned char* p, const Operand op) {
  switch (op.kind()) {
    case Operand::Kind::Register:
      *p++ = op.baseCode();
      return p;
    case Operand::Kind::Memory: {
      const unsigned kind = op.labelOffset() ? 2 : op.offsetBits() != 0 ? 1 : 0;
      const bool indexed = op.scale() != 0 || op.indexCode() != Operand::code(RAX);
      *p++ = static_cast<unsigned char>(opTag::memory | op.prefix() << 3 | kind << 1 |
                                        (indexed ? 1 : 0));
      *p++ = op.baseCode();
      if (indexed) {
        *p++ = op.indexCode();
        p = put32(p, static_cast<std::uint32_t>(op.scale()));
      }
      if (kind != 0) p = put32(p, op.offsetBits());
      return p;
    }
    case Operand::Kind::Immediate:
    case Operand::Kind::Label:
      *p++ = op.kind() == Operand::Kind::Immediate ? opTag::immediate : opTag::label;
      return put32(p, op.offsetBits());
    case Operand::Kind::Library:
      break;
  }
  *p++ = static_cast<unsigned char>(opTag::library + static_cast<unsigned>(op.lib()));
  return p;
}

[[gnu::always_inline]] inline unsigned char* encodeOperation(unsigned char* p,
                                                             const Operation& op) {
  const mnemonics::Code code = op.code;
  const std::size_t count = op.ops.size();
  const Operand first = count > 0 ? op.ops[0] : Operand(ImmediateVal{0});
  const Operand second = count > 1 ? op.ops[1] : Operand(ImmediateVal{0});
  *p++ = static_cast<unsigned char>(static_cast<std::size_t>(code) << 2 | count);
  if (count > 0) p = encodeOperand(p, first);
  if (count > 1) p = encodeOperand(p, second);
  if (count > 2) p = encodeOperand(p, op.ops[2]);
  return p;
}

}  // namespace detail

// An append-only store of records in large chunks, and the texts they refer to. The store does
// not know the runs that name its records; whoever makes it keeps it while they are read.
class LineStore {
 public:
  // Every chunk holds this many bytes of records; no record crosses from one chunk to the next.
  static constexpr std::size_t chunkBytes = std::size_t{2} << 20;
  // Every record is shorter than this.
  static constexpr std::size_t maxRecord = 64;

  // Chunks come from `pool` when given (which must outlive the store), else from the heap.
  explicit LineStore(BlockPool* pool = nullptr) : pool_(pool) {}
  LineStore(const LineStore&) = delete;
  LineStore& operator=(const LineStore&) = delete;

  // The position after the last record.
  std::uint64_t end() const { return base_ + pos_; }
  // Room for one record at the end; the record is made part of the store by `commit`.
  unsigned char* room() {
    if (chunk_ == nullptr || pos_ + maxRecord > chunkBytes) nextChunk();
    return chunk_ + pos_;
  }
  void commit(unsigned char* recordEnd) { pos_ = static_cast<std::size_t>(recordEnd - chunk_); }

  // The bytes at a position that some record starts at.
  const unsigned char* at(std::uint64_t position) const {
    return chunks_[position / chunkBytes] + position % chunkBytes;
  }

  // Text that a record refers to by number (free comments, directives' operands).
  std::uint32_t addText(std::string text);
  const std::string& text(std::uint32_t index) const { return texts_[index]; }

 private:
  void nextChunk();

  BlockPool* pool_;
  std::vector<unsigned char*> chunks_;
  std::vector<std::unique_ptr<unsigned char[]>> owned_;  // the chunks not of the pool
  unsigned char* chunk_ = nullptr;
  std::uint64_t base_ = 0;  // position of the current chunk's first byte
  std::size_t pos_ = 0;
  std::vector<std::string> texts_;
};

class Lines {
 public:
  struct Span {
    std::uint64_t begin;
    std::uint64_t end;
  };

  // No lines and no store: it takes the store of the first run joined to it.
  Lines() noexcept = default;
  // No lines yet; appended lines go to `store`.
  explicit Lines(LineStore& store) noexcept : store_(&store) {}

  // The lines listed, in order: `Lines(store, Push(RAX), Pop(RCX))`.
  template <typename... Items>
  requires(sizeof...(Items) > 0 &&
           (std::is_constructible_v<AsmLine, const std::remove_cvref_t<Items>&> && ...))
      Lines(LineStore& store, Items&&... items)
      : store_(&store) {
    (append(items), ...);
  }

  std::size_t size() const { return count_; }
  bool empty() const { return count_ == 0; }

  // Adds one line at the end.
  Lines& append(const Operation& op);
  Lines& append(const LabelDef& def);
  Lines& append(const Comment& comment);
  Lines& append(const AsmLine& line);
  template <typename Item>
  requires std::is_constructible_v<AsmLine, const Item&> Lines& append(const Item& item) {
    return append(AsmLine(item));
  }

  Lines& operator+=(const Lines& other) {
    // The usual join: the other run starts where this one ends.
    if (other.count_ != 0 && count_ != 0 && store_ == other.store_ && other.more_.empty()) {
      Span& last = more_.empty() ? first_ : more_.back();
      if (last.end == other.first_.begin) {
        last.end = other.first_.end;
        count_ += other.count_;
        return *this;
      }
    }
    return join(other);
  }
  friend Lines operator+(Lines a, const Lines& b) {
    a += b;
    return a;
  }

  // The stretches, in order, and their store (null while there is none).
  std::size_t spanCount() const { return count_ == 0 ? 0 : 1 + more_.size(); }
  const Span& span(std::size_t i) const { return i == 0 ? first_ : more_[i - 1]; }
  const LineStore* store() const { return store_; }

 private:
  Lines& join(const Lines& other);
  LineStore& target() {
    if (store_ == nullptr) noStore();
    return *store_;
  }
  [[noreturn]] static void noStore();
  // Writes one line into the store with `encode(store, place)`, which returns the end of its
  // record, and counts it.
  template <typename Encode>
  [[gnu::always_inline]] Lines& appendEncoded(Encode&& encode) {
    LineStore& store = target();
    const std::uint64_t before = store.end();
    store.commit(encode(store, store.room()));
    addSpan({before, store.end()});
    ++count_;
    return *this;
  }
  void addSpan(Span span) {
    if (count_ == 0) {
      first_ = span;
      return;
    }
    Span& last = more_.empty() ? first_ : more_.back();
    if (last.end == span.begin)
      last.end = span.end;
    else
      more_.push_back(span);
  }

  LineStore* store_ = nullptr;
  std::size_t count_ = 0;
  Span first_{0, 0};
  std::vector<Span> more_;
};

[[gnu::always_inline]] inline Lines& Lines::append(const Operation& op) {
  return appendEncoded(
      [&op](LineStore&, unsigned char* place) { return detail::encodeOperation(place, op); });
}

// A whole output file: runs of lines in order, each in the store of the thread that made it,
// with where its labels land when it was made with labels of its own. It keeps the stores.
class Listing {
 public:
  struct Part {
    Lines lines;
    std::optional<Relocation> relocation;
  };

  // Adds a run at the end; an empty one adds nothing.
  void add(Lines lines, std::optional<Relocation> relocation = std::nullopt) {
    if (!lines.empty()) parts_.push_back(Part{std::move(lines), std::move(relocation)});
  }
  // Keeps `store` as long as the listing lives.
  void keep(std::unique_ptr<LineStore> store) { stores_.push_back(std::move(store)); }

  const std::vector<Part>& parts() const { return parts_; }
  // The most bytes that the statement comments of one writing of the listing may take (no bound
  // unless set).
  void boundComments(std::uint64_t bound) { commentBound_ = bound; }
  std::uint64_t commentBound() const { return commentBound_; }
  std::size_t size() const;
  bool empty() const { return parts_.empty(); }

 private:
  std::vector<Part> parts_;
  std::vector<std::unique_ptr<LineStore>> stores_;
  std::uint64_t commentBound_ = static_cast<std::uint64_t>(-1);
};

// A stretch of records that lies in one chunk of its store, with the relocation of its run and
// the comment budget of the writing it belongs to.
struct Stretch {
  const LineStore* store;
  Lines::Span span;
  const Relocation* relocation;
  std::shared_ptr<CommentBudget> budget;

  std::uint64_t bytes() const { return span.end - span.begin; }
};

// The records of the listing in order, cut where a chunk ends, for one writing of it: they share a
// fresh budget of the listing's comment bound.
std::vector<Stretch> stretchesOf(const Listing& listing);

// Renders the lines of the stretches, each followed by a newline, into `out` from `p` on.
// Returns the end of the text, or null once the buffer's sink refused a piece. A statement
// comment's text form is made here; the exception of one that cannot be made passes on, and
// comments beyond the stretches' budget end the rendering with CommentsTooLarge.
char* renderStretches(std::span<const Stretch> stretches, TextBuffer& out, char* p);

}  // namespace velk::assemblyIR
