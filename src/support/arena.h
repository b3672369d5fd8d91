// An arena owns every node of one stage of a compilation. Nodes are allocated in large blocks and
// die together when the arena dies: nothing is freed node by node, so destroying a tree never walks
// it (a million-deep tree costs nothing more to drop than a flat one). Objects that own heap memory
// (strings, lists) get their destructors run in one flat loop, newest first. The arenas of one run
// may take their blocks from a shared `BlockPool`, which keeps the blocks of an arena that died for
// the next stage: the back end writes its lines into the pages the syntax tree held. A stage done
// with everything made before some object may give back the blocks filled before it at once
// (`releaseBefore`), so the next stage takes them while this one goes on.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <new>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "support/Failure.h"

namespace velk {

// The memory of one run, handed out in blocks of at least `blockBytes` and taken back whole when
// the arena holding them dies: a block given back is handed out again, cut to the size asked for,
// instead of fresh pages that the system must fault in one by one. The pool owns every byte it
// ever handed out until it dies itself, so it must outlive whatever holds its blocks. The threads
// of generation take blocks at once.
class BlockPool {
 public:
  static constexpr std::size_t blockBytes = std::size_t{2} << 20;

  BlockPool() = default;
  // A pool that overwrites every whole block given back at once, so that a later read of it shows
  // in what it reads (for the tests of whoever gives blocks back early).
  explicit BlockPool(bool overwriteGivenBack) : overwriteGivenBack_(overwriteGivenBack) {}
  BlockPool(const BlockPool&) = delete;
  BlockPool& operator=(const BlockPool&) = delete;

  // `bytes` of memory aligned to 16, left uninitialised. A block smaller than `blockBytes` (the
  // first ones of an arena) is made to measure; a larger one is cut from what was given back,
  // in whole blocks, so that every piece given back stays of use to the next stage.
  std::byte* take(std::size_t bytes) {
    if (bytes < blockBytes) {
      const std::lock_guard<std::mutex> lock(mutex_);
      owned_.push_back(std::unique_ptr<std::byte[]>(new std::byte[bytes]));
      return owned_.back().get();
    }
    bytes = wholeBlocks(bytes);
    const std::lock_guard<std::mutex> lock(mutex_);
    for (std::size_t i = free_.size(); i-- > 0;) {
      Span& span = free_[i];
      if (span.size < bytes) continue;
      std::byte* block = span.start;
      span.start += bytes;
      span.size -= bytes;
      if (span.size == 0) free_.erase(free_.begin() + static_cast<std::ptrdiff_t>(i));
      return block;
    }
    owned_.push_back(std::unique_ptr<std::byte[]>(new std::byte[bytes]));
    return owned_.back().get();
  }
  // The bytes given back and not yet handed out again.
  std::size_t freeBytes() {
    const std::lock_guard<std::mutex> lock(mutex_);
    std::size_t bytes = 0;
    for (const Span& span : free_)
      bytes += span.size;
    return bytes;
  }
  // Takes back a block handed out by `take` with the size asked for, for whoever asks next.
  // A small block goes back to the heap.
  void giveBack(std::byte* block, std::size_t bytes) {
    const std::lock_guard<std::mutex> lock(mutex_);
    if (bytes >= blockBytes) {
      if (overwriteGivenBack_) std::fill_n(block, bytes, std::byte{0xA5});
      free_.push_back({block, wholeBlocks(bytes)});
      return;
    }
    for (std::size_t i = owned_.size(); i-- > 0;)
      if (owned_[i].get() == block) {
        owned_.erase(owned_.begin() + static_cast<std::ptrdiff_t>(i));
        return;
      }
  }

 private:
  static std::size_t wholeBlocks(std::size_t bytes) {
    return (bytes + blockBytes - 1) & ~(blockBytes - 1);
  }

  struct Span {
    std::byte* start;
    std::size_t size;
  };
  std::mutex mutex_;
  std::vector<std::unique_ptr<std::byte[]>> owned_;
  std::vector<Span> free_;
  bool overwriteGivenBack_ = false;
};

class Arena {
 public:
  // Blocks come from `pool` when given (and go back to it when the arena dies), else from the
  // heap.
  explicit Arena(BlockPool* pool = nullptr) : pool_(pool) {}
  Arena(const Arena&) = delete;
  Arena& operator=(const Arena&) = delete;
  ~Arena() { clear(); }

  // Destroys every object and gives every block back, as dying would; the arena is then empty,
  // to be filled again.
  void clear() {
    destroyDownTo(last_, released_);
    if (pool_ != nullptr)
      for (std::size_t i = givenBack_; i < blocks_.size(); ++i)
        pool_->giveBack(blocks_[i].start, blocks_[i].size);
    blocks_.clear();
    next_ = nullptr;
    end_ = nullptr;
    last_ = nullptr;
    first_ = nullptr;
    givenBack_ = 0;
    released_ = nullptr;
    inOrder_ = true;
  }
  // Whether nothing was ever made in the arena (since it was last cleared).
  bool empty() const { return blocks_.empty(); }

  // Where the blocks come from; an arena of the same stage takes them from the same place.
  BlockPool* pool() const { return pool_; }

  // Builds a T inside the arena; the object lives exactly as long as the arena. An object that
  // owns memory is placed right behind the record of its destructor, so the records cost no
  // separate list that grows by copying.
  template <typename T, typename... Args>
  T* make(Args&&... args) {
    if constexpr (std::is_trivially_destructible_v<T>) {
      return ::new (allocate(sizeof(T), alignof(T))) T(std::forward<Args>(args)...);
    } else {
      static_assert(alignof(T) <= alignof(Destructor), "an arena object aligned too strictly");
      auto* record =
          static_cast<Destructor*>(allocate(sizeof(Destructor) + sizeof(T), alignof(Destructor)));
      T* object = ::new (static_cast<void*>(record + 1)) T(std::forward<Args>(args)...);
      record->previous = last_;
      record->destroy = [](void* o) { static_cast<T*>(o)->~T(); };
      if (last_ == nullptr) first_ = record;
      last_ = record;
      blocks_.back().newest = record;
      return object;
    }
  }

  // Takes over every object of `other`, which is left empty: they now live as long as this
  // arena. A stage may build into an arena of its own and keep the result only when it wants it.
  void adopt(Arena& other) {
    if (&other == this) return;
    if (other.pool_ != pool_) throw UnexpectedFailure("an arena adopted blocks of another pool");
    if (other.givenBack_ > 0) throw UnexpectedFailure("an arena adopted one that gave blocks back");
    // This arena's current block is filled on after the adopted ones: its blocks are no longer in
    // the order they were filled.
    if (!blocks_.empty() && !other.blocks_.empty()) inOrder_ = false;
    for (Block& block : other.blocks_)
      blocks_.push_back(std::move(block));
    other.blocks_.clear();
    if (next_ == nullptr) {
      next_ = other.next_;
      end_ = other.end_;
    }
    if (other.last_ != nullptr) {
      other.first_->previous = last_;
      if (first_ == nullptr) first_ = other.first_;
      last_ = other.last_;
    }
    other.next_ = nullptr;
    other.end_ = nullptr;
    other.first_ = nullptr;
    other.last_ = nullptr;
  }

  // Gives back every block filled before the one holding `address` (the objects in them are
  // destroyed first), for a stage done with everything it made before that object; the arena
  // goes on filling its blocks as before. Nothing happens when `address` lies in no block still
  // held, or when the arena adopted blocks after filling its own (they are then out of order).
  void releaseBefore(const void* address) {
    if (!inOrder_) return;
    const auto* byte = static_cast<const std::byte*>(address);
    std::size_t holding = givenBack_;
    while (holding < blocks_.size() && !blocks_[holding].holds(byte))
      ++holding;
    if (holding == blocks_.size() || holding == givenBack_) return;
    // The records are chained newest first in the order the blocks were filled, so those in the
    // blocks given back are the newest of them and every older one.
    for (std::size_t i = holding; i-- > givenBack_;)
      if (blocks_[i].newest != nullptr) {
        destroyDownTo(blocks_[i].newest, released_);
        released_ = blocks_[i].newest;
        break;
      }
    for (std::size_t i = givenBack_; i < holding; ++i) {
      if (pool_ != nullptr) pool_->giveBack(blocks_[i].start, blocks_[i].size);
      blocks_[i].owned.reset();
    }
    givenBack_ = holding;
  }

  // Room for `count` objects of a trivially destructible type, left uninitialised, that lives
  // exactly as long as the arena.
  template <typename T>
  T* allocateArray(std::size_t count) {
    static_assert(std::is_trivially_destructible_v<T>, "arena arrays are never destroyed");
    if (count == 0) return nullptr;
    if (count > static_cast<std::size_t>(-1) / 2 / sizeof(T)) throw std::bad_alloc();
    return static_cast<T*>(allocate(count * sizeof(T), alignof(T)));
  }

  // A copy of `text` that lives exactly as long as the arena.
  std::string_view copy(std::string_view text) {
    if (text.empty()) return {};
    auto* place = static_cast<char*>(allocate(text.size(), 1));
    std::copy(text.begin(), text.end(), place);
    return {place, text.size()};
  }

 private:
  static constexpr std::size_t blockSize = 64 * 1024;

  // Every size is rounded up to this, so that `next_` stays aligned to it and an object aligned
  // no more strictly (every node) needs no padding.
  static constexpr std::size_t grain = 8;

  // The fast path, inlined at every node construction: room in the current block. `align` is a
  // power of two, known where the call is inlined.
  void* allocate(std::size_t size, std::size_t align) {
    size = (size + grain - 1) & ~(grain - 1);
    const std::size_t pad =
        align > grain ? -reinterpret_cast<std::uintptr_t>(next_) & (align - 1) : 0;
    if (pad + size > static_cast<std::size_t>(end_ - next_)) [[unlikely]]
      return allocateInNewBlock(size, align);
    std::byte* result = next_ + pad;
    next_ = result + size;
    return result;
  }

  // Starts a block (at least `blockSize`, more for a larger object) and places the object there.
  // Blocks of a pool start at `blockSize` and double up to the pool's block, so that a small
  // program takes little address space and a large one's blocks are handed out again. Before the
  // first block `next_` and `end_` are both null, so the fast path finds no room.
  [[gnu::noinline]] void* allocateInNewBlock(std::size_t size, std::size_t align) {
    std::size_t step = blockSize;
    if (pool_ != nullptr) {
      step = std::min(BlockPool::blockBytes, blockSize << std::min<std::size_t>(blocks_.size(), 5));
    }
    const std::size_t bytes = std::max(step, size + align);
    std::byte* block = nullptr;
    if (pool_ != nullptr) {
      block = pool_->take(bytes);
      blocks_.push_back({nullptr, block, bytes});
    } else {
      blocks_.push_back({std::unique_ptr<std::byte[]>(new std::byte[bytes]), nullptr, bytes});
      block = blocks_.back().owned.get();
      blocks_.back().start = block;
    }
    const std::size_t pad = -reinterpret_cast<std::uintptr_t>(block) & (align - 1);
    std::byte* result = block + pad;
    next_ = result + size;
    end_ = block + bytes;
    return result;
  }

  // The record in front of an object that owns memory; the object follows it directly. Aligned as
  // every size is rounded (objects owning memory are aligned no more strictly), so that a record
  // needs no padding before it.
  struct alignas(grain) Destructor {
    Destructor* previous;
    void (*destroy)(void*);
  };

  // Destroys the objects of the records from `from` back to `end`, which is not destroyed (a
  // record already given back is only compared, never read).
  static void destroyDownTo(const Destructor* from, const Destructor* end) {
    for (const Destructor* d = from; d != end; d = d->previous)
      d->destroy(const_cast<Destructor*>(d) + 1);
  }

  // A block of the heap (`owned`) or of the pool, and the newest record of a destructor in it.
  struct Block {
    std::unique_ptr<std::byte[]> owned;
    std::byte* start;
    std::size_t size;
    const Destructor* newest = nullptr;
    bool holds(const std::byte* byte) const { return byte >= start && byte < start + size; }
  };

  BlockPool* pool_;
  std::vector<Block> blocks_;
  // The free room of the current block: from `next_` up to `end_`.
  std::byte* next_ = nullptr;
  std::byte* end_ = nullptr;
  Destructor* last_ = nullptr;   // the newest record; each names the one before
  Destructor* first_ = nullptr;  // the oldest record
  // The blocks before `givenBack_` went back by `releaseBefore`, with every record from
  // `released_` back.
  std::size_t givenBack_ = 0;
  const Destructor* released_ = nullptr;
  bool inOrder_ = true;  // whether `blocks_` are in the order they were filled
};

}  // namespace velk
