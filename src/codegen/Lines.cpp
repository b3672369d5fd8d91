/*
 * Turns assembly lines into compact byte records and reads them back. The append methods encode
 * into a LineStore, and decodeRecord is the counterpart that serves both join, when it copies a
 * run between stores, and renderStretches, when it produces text. For output, stretchesOf first
 * cuts a Listing at chunk borders and renderStretches then walks the pieces. Encoders and decoder
 * share the tags and field order of the header, so a change to one side needs the same change to
 * the other.
 */
#include "codegen/Lines.h"

#include <algorithm>
#include <cstring>

#include "semantics/microVelk.h"
#include "support/Failure.h"

namespace velk::assemblyIR {

using namespace detail;

namespace {

// Counterpart of put32: memcpy copes with the unaligned positions that records of odd lengths
// produce, and `p` is moved on for the caller.
std::uint32_t get32(const unsigned char*& p) {
  std::uint32_t v;
  std::memcpy(&v, p, 4);
  p += 4;
  return v;
}

// ---- Encoding a line.

unsigned char* encodeComment(LineStore& store, unsigned char* p, const Comment& comment) {
  if (comment.statement != nullptr) {
    *p++ = tag::stmtComment;
    // Only the pointer is stored, so the statement has to stay alive until the last rendering or
    // copying of this record.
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
  return std::visit(
      [&](const auto& which) {
        using Which = std::decay_t<decltype(which)>;
        if constexpr (std::is_same_v<Which, Directive::IntelSyntax>) {
          *p++ = tag::intelSyntax;
        } else if constexpr (std::is_same_v<Which, Directive::Text>) {
          *p++ = tag::text;
        } else if constexpr (std::is_same_v<Which, Directive::RoData>) {
          *p++ = tag::roData;
        } else if constexpr (std::is_same_v<Which, Directive::Global>) {
          *p++ = tag::global;
          p = put32(p, store.addText(which.name));
        } else {
          *p++ = tag::asciz;
          p = put32(p, store.addText(which.string));
        }
        return p;
      },
      directive.v);
}

unsigned char* encodeLine(LineStore& store, unsigned char* p, const AsmLine& line) {
  return std::visit(
      [&](const auto& item) {
        using Item = std::decay_t<decltype(item)>;
        if constexpr (std::is_same_v<Item, Operation>) {
          return encodeOperation(p, item);
        } else if constexpr (std::is_same_v<Item, Comment>) {
          return encodeComment(store, p, item);
        } else if constexpr (std::is_same_v<Item, LabelDef>) {
          return encodeLabelDef(p, item);
        } else {
          return encodeDirective(store, p, item);
        }
      },
      line.v);
}

// ---- Decoding a record: the one reader of the format, for rendering and for copying a run into
// another store.

Operand decodeOperand(const unsigned char*& p) {
  // The tests run in ascending order, and the library range is whatever lies between the two exact
  // tags and 0xC0. A memory head of 0xDA, for example, splits into prefix 3, offset kind 1 and no
  // index.
  const unsigned char head = *p++;
  if (head < 0x80) return Operand(Operand::Kind::Register, head, 0);
  if (head == opTag::immediate) return Operand(Operand::Kind::Immediate, 0, get32(p));
  if (head == opTag::label) return Operand(Operand::Kind::Label, 0, get32(p));
  if (head < opTag::memory)
    return Operand(Operand::Kind::Library, static_cast<std::uint8_t>(head - opTag::library), 0);
  const unsigned kind = head >> 1 & 3;
  const std::uint8_t base = *p++;
  // RAX with scale 0 is exactly the combination that encodeOperand leaves out, so these defaults
  // must match its `indexed` test.
  std::uint8_t index = Operand::code(RAX);
  std::int32_t scale = 0;
  if ((head & 1) != 0) {
    index = *p++;
    scale = static_cast<std::int32_t>(get32(p));
  }
  const std::uint32_t offset = kind != 0 ? get32(p) : 0;
  return Operand::packedMemory(base, index, head >> 3 & 7, kind == 2, offset, scale);
}

// The record at `p` into `line`, setting the fields its kind uses; `p` moves past it. Its texts
// are the store's.
[[gnu::always_inline]] inline void decodeRecord(const LineStore& store, const unsigned char*& p,
                                                LineView& line) {
  // Callers reuse one LineView for many records, and fields that a kind does not set keep their
  // earlier values. Read `kind` first, then only the fields that belong to it.
  const unsigned char head = *p++;
  if (head < 0x80) {
    line.kind = LineView::Kind::Instruction;
    // Code 5 with two operands is stored as 5 * 4 + 2 = 22, and the shift and mask take it apart
    // again. Two bits hold the count, so an instruction has at most three operands.
    line.code = static_cast<mnemonics::Code>(head >> 2);
    const std::size_t count = head & 3;
    line.ops.clear();
    for (std::size_t i = 0; i < count; ++i)
      line.ops.push_back(decodeOperand(p));
    return;
  }
  switch (head) {
    case tag::stmtComment:
      line.kind = LineView::Kind::Comment;
      std::memcpy(&line.statement, p, sizeof line.statement);
      p += sizeof line.statement;
      return;
    case tag::textComment:
      line.kind = LineView::Kind::Comment;
      // A null statement is what marks a free-text comment; a pointer left from an earlier record
      // would make valueOf take this one for a statement comment.
      line.statement = nullptr;
      line.text = store.text(get32(p));
      return;
    case tag::labelDef:
      line.kind = LineView::Kind::LabelDef;
      line.label = Label::fromBits(get32(p));
      return;
    case tag::intelSyntax:
      line.kind = LineView::Kind::IntelSyntax;
      return;
    case tag::text:
      line.kind = LineView::Kind::Text;
      return;
    case tag::roData:
      line.kind = LineView::Kind::RoData;
      return;
    case tag::global:
      line.kind = LineView::Kind::Global;
      line.text = store.text(get32(p));
      return;
    case tag::asciz:
      line.kind = LineView::Kind::Asciz;
      line.text = store.text(get32(p));
      return;
    // Padding ends up here too, so callers have to test for it before decoding.
    default:
      break;
  }
  throw UnexpectedFailure("line store: unknown record");
}

// The value of a decoded line, to be written again into another store.
AsmLine valueOf(const LineView& line) {
  // Texts are copied into new strings, so the result no longer depends on the store the line was
  // read from.
  switch (line.kind) {
    case LineView::Kind::Instruction:
      return Operation{line.code, line.ops};
    case LineView::Kind::Comment:
      if (line.statement != nullptr) return Comment::of(line.statement);
      return Comment{std::string(line.text)};
    case LineView::Kind::LabelDef:
      return LabelDef(line.label);
    case LineView::Kind::IntelSyntax:
      return Directive::IntelSyntax{};
    case LineView::Kind::Text:
      return Directive::Text{};
    case LineView::Kind::RoData:
      return Directive::RoData{};
    case LineView::Kind::Global:
      return Directive::Global{std::string(line.text)};
    case LineView::Kind::Asciz:
      return Directive::Asciz{std::string(line.text)};
  }
  throw UnexpectedFailure("line store: unknown record");
}

}  // namespace

// ---- LineStore.

void LineStore::nextChunk() {
  // There is always a byte left for the padding tag: room() starts a record only where maxRecord
  // bytes fit, and a record is shorter than that.
  if (chunk_ != nullptr) {
    // Readers skip from this byte to the next chunk.
    chunk_[pos_] = tag::padding;
    // Advances by a whole chunk, not by the bytes used, so that dividing a position by chunkBytes
    // gives its index in chunks_.
    base_ += chunkBytes;
  }
  if (pool_ != nullptr) {
    // A pool chunk is not entered in owned_, so the store never frees it itself.
    chunk_ = reinterpret_cast<unsigned char*>(pool_->take(chunkBytes));
  } else {
    owned_.push_back(std::make_unique_for_overwrite<unsigned char[]>(chunkBytes));
    chunk_ = owned_.back().get();
  }
  chunks_.push_back(chunk_);
  pos_ = 0;
}

// Equal texts are not merged; each call gets a new number. Growing texts_ may move the strings, so
// a reference obtained from text() should not be held across a call.
std::uint32_t LineStore::addText(std::string text) {
  texts_.push_back(std::move(text));
  return static_cast<std::uint32_t>(texts_.size() - 1);
}

// ---- Lines.

void Lines::noStore() {
  throw UnexpectedFailure("a run of lines without a store was appended to");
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
  // Joining an empty run adds no lines, but a run without a store still picks up the other's and
  // can be appended to afterwards.
  if (other.count_ == 0) {
    if (store_ == nullptr) store_ = other.store_;
    return *this;
  }
  // Copies the store pointer as well: an empty run made for one store continues in the other's
  // from here on.
  if (count_ == 0) {
    *this = other;
    return *this;
  }
  if (store_ != other.store_) {
    // Runs of two stores: the other's lines are written again into this one's, texts and all.
    LineView line;
    for (std::size_t i = 0; i < other.spanCount(); ++i) {
      const Span span = other.span(i);
      for (std::uint64_t at = span.begin; at < span.end;) {
        const unsigned char* r = other.store_->at(at);
        // A span may run across chunks or even begin on padding, because appendEncoded notes the
        // start before room() opens a new chunk. The jump goes to the next multiple of chunkBytes,
        // where the next record starts.
        if (*r == tag::padding) {
          at = (at / LineStore::chunkBytes + 1) * LineStore::chunkBytes;
          continue;
        }
        const unsigned char* const start = r;
        decodeRecord(*other.store_, r, line);
        append(valueOf(line));
        // Records carry no length, so the distance the decoder moved is the only measure of where
        // the next one begins.
        at += static_cast<std::uint64_t>(r - start);
      }
    }
    return *this;
  }
  const std::size_t count = count_;
  // count_ is not zero here, which addSpan needs, since with zero it would overwrite first_. It
  // merges touching spans but does not count lines, so the total is set afterwards.
  for (std::size_t i = 0; i < other.spanCount(); ++i)
    addSpan(other.span(i));
  count_ = count + other.count_;
  return *this;
}

// ---- Listing.

std::size_t Listing::size() const {
  std::size_t count = 0;
  for (const Part& part : parts_)
    count += part.lines.size();
  return count;
}

// ---- Text.

std::vector<Stretch> stretchesOf(const Listing& listing) {
  // The stretches point into the listing's stores and relocations, so the listing must outlive
  // them and gain no parts meanwhile. Each call makes a new budget, so a second writing starts
  // with the full comment bound.
  std::vector<Stretch> stretches;
  const auto budget = std::make_shared<CommentBudget>(listing.commentBound());
  for (const Listing::Part& part : listing.parts()) {
    const Relocation* relocation = part.relocation ? &*part.relocation : nullptr;
    for (std::size_t i = 0; i < part.lines.spanCount(); ++i) {
      const Lines::Span span = part.lines.span(i);
      for (std::uint64_t at = span.begin; at < span.end;) {
        // With chunks of 2097152 bytes, a span from 2097100 to 2097300 becomes one stretch up to
        // 2097152 and another from there. The first may hold nothing but padding, which renders as
        // no text.
        const std::uint64_t chunkEnd = (at / LineStore::chunkBytes + 1) * LineStore::chunkBytes;
        const std::uint64_t end = std::min(span.end, chunkEnd);
        stretches.push_back(Stretch{part.lines.store(), {at, end}, relocation, budget});
        at = end;
      }
    }
  }
  return stretches;
}

char* renderStretches(std::span<const Stretch> stretches, TextBuffer& out, char* p) {
  // Only the first stretch's budget is used, so the stretches of one call should come from the
  // same stretchesOf result.
  LineRenderer renderer(out, stretches.empty() ? nullptr : stretches.front().budget.get());
  LineView line;
  for (const Stretch& stretch : stretches) {
    // Set anew for each stretch, null included, because neighbouring stretches can belong to parts
    // with different relocations.
    renderer.relocateBy(stretch.relocation);
    // A stretch lies within one chunk: its records run to its end or to the chunk's padding.
    const unsigned char* r = stretch.store->at(stretch.span.begin);
    const unsigned char* const stop = r + stretch.bytes();
    // The bound is tested first, so the byte at `stop`, which may lie beyond the chunk, is never
    // read.
    while (r < stop && *r != tag::padding) {
      decodeRecord(*stretch.store, r, line);
      p = renderer.render(p, line);
      // `p` has to be taken from room() again, as the buffer may hand back a different place to
      // write.
      p = out.room(p, 1);
      *p++ = '\n';
      // Returning here skips finish(), which runs only when all the stretches were rendered.
      if (out.stopped()) return nullptr;
    }
  }
  renderer.finish();
  return p;
}

}  // namespace velk::assemblyIR
