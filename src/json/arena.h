// Memory for the containers and long texts of one decoded tree: carved from
// large chunks (mapped when big, mem/pages.h) and given back all at once.
//
// Contract:
// - Allocate() never returns memory that is given back before the arena is
//   destroyed; nothing is freed one by one.
// - An arena counts references; the last Unref() destroys it. References
//   may be taken and dropped from any thread.
// - Once something that owns memory of its own may have been stored into
//   the arena's memory, MarkMutated() is called; destroying its values then
//   walks them to release what they own.
#pragma once

#include <atomic>
#include <cstddef>
#include <memory>
#include <vector>

namespace json::detail {

class Arena {
 public:
  // A new arena with one reference, sized for a text of `text_size` bytes.
  static Arena* Create(std::size_t text_size);

  Arena(const Arena&) = delete;
  Arena& operator=(const Arena&) = delete;

  // `bytes` of memory aligned to 8; throws std::bad_alloc.
  void* Allocate(std::size_t bytes) {
    bytes = (bytes + 7) & ~std::size_t{7};
    if (static_cast<std::size_t>(end_ - next_) < bytes) return AllocateSlow(bytes);
    void* memory = next_;
    next_ += bytes;
    return memory;
  }

  // Takes one more reference.
  void Ref() noexcept { refs_.fetch_add(1, std::memory_order_relaxed); }
  // Drops a reference; the last one destroys the arena.
  void Unref() noexcept;

  // Records that values in the arena may own memory outside it.
  void MarkMutated() noexcept { mutated_.store(true, std::memory_order_relaxed); }
  // Whether MarkMutated() was called.
  bool mutated() const noexcept { return mutated_.load(std::memory_order_relaxed); }

 private:
  // A chunk of memory: from malloc when small, from mmap when large.
  struct Chunk {
    void* base;
    std::size_t size;
    bool mapped;
  };
  struct Deleter;

  explicit Arena(std::size_t chunk_size) noexcept : chunk_size_(chunk_size) {}
  ~Arena();
  void* AllocateSlow(std::size_t bytes);
  char* NewChunk(std::size_t size);

  char* next_ = nullptr;
  char* end_ = nullptr;
  std::size_t chunk_size_;
  std::vector<Chunk> chunks_;
  std::atomic<std::size_t> refs_{1};
  std::atomic<bool> mutated_{false};
};

}  // namespace json::detail
