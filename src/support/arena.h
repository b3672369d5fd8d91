// An arena owns every node of one compilation. Nodes are allocated in large blocks and die together
// when the arena dies: nothing is freed node by node, so destroying a tree never walks it (a
// million-deep tree costs nothing more to drop than a flat one). Objects that own heap memory
// (strings, lists) get their destructors run in one flat loop, newest first.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace velk {

class Arena {
 public:
  Arena() = default;
  Arena(const Arena&) = delete;
  Arena& operator=(const Arena&) = delete;
  ~Arena() {
    for (const Destructor* d = last_; d != nullptr; d = d->previous)
      d->destroy(const_cast<Destructor*>(d) + 1);
  }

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
      return object;
    }
  }

  // Takes over every object of `other`, which is left empty: they now live as long as this
  // arena. A stage may build into an arena of its own and keep the result only when it wants it.
  void adopt(Arena& other) {
    if (&other == this) return;
    for (auto& block : other.blocks_)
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
  std::u16string_view copy(std::u16string_view text) {
    if (text.empty()) return {};
    auto* place =
        static_cast<char16_t*>(allocate(text.size() * sizeof(char16_t), alignof(char16_t)));
    // Most texts are names of a few units, copied faster in place than by a call.
    if (text.size() <= 4) {
      for (std::size_t i = 0; i < text.size(); ++i)
        place[i] = text[i];
    } else {
      std::copy(text.begin(), text.end(), place);
    }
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
  // Before the first block `next_` and `end_` are both null, so the fast path finds no room.
  [[gnu::noinline]] void* allocateInNewBlock(std::size_t size, std::size_t align) {
    const std::size_t bytes = std::max(blockSize, size + align);
    blocks_.push_back(std::unique_ptr<std::byte[]>(new std::byte[bytes]));
    std::byte* block = blocks_.back().get();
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

  std::vector<std::unique_ptr<std::byte[]>> blocks_;
  // The free room of the current block: from `next_` up to `end_`.
  std::byte* next_ = nullptr;
  std::byte* end_ = nullptr;
  Destructor* last_ = nullptr;   // the newest record; each names the one before
  Destructor* first_ = nullptr;  // the oldest record
};

}  // namespace velk
