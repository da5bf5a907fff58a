#include "json/arena.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <new>

namespace json::detail {

namespace {

constexpr std::size_t kSmallestChunk = 1024;
constexpr std::size_t kLargestChunk = std::size_t{64} << 20;
// Chunks of at least this size are mapped and aligned for huge pages.
constexpr std::size_t kHugePage = std::size_t{2} << 20;

std::size_t RoundUp(std::size_t n, std::size_t unit) { return (n + unit - 1) / unit * unit; }

}  // namespace

struct Arena::Deleter {
  void operator()(Arena* arena) const noexcept { delete arena; }
};

Arena* Arena::Create(std::size_t text_size) {
  // A decoded tree usually takes about as much room as its text, or more.
  const std::size_t chunk = std::clamp(text_size + text_size / 4, kSmallestChunk, kLargestChunk);
  return std::unique_ptr<Arena, Deleter>(new Arena(chunk)).release();
}

Arena::~Arena() {
  for (const Chunk& chunk : chunks_) {
    if (chunk.mapped) {
      munmap(chunk.base, chunk.size);
    } else {
      std::free(chunk.base);
    }
  }
}

void Arena::Unref() noexcept {
  if (refs_.fetch_sub(1, std::memory_order_acq_rel) == 1) std::unique_ptr<Arena, Deleter> last(this);
}

void* Arena::AllocateSlow(std::size_t bytes) {
  if (bytes > chunk_size_ / 4) return NewChunk(bytes);  // a large block gets a chunk of its own
  next_ = NewChunk(chunk_size_);
  end_ = next_ + chunk_size_;
  chunk_size_ = std::min(chunk_size_ * 2, kLargestChunk);
  void* memory = next_;
  next_ += bytes;
  return memory;
}

char* Arena::NewChunk(std::size_t size) {
  chunks_.reserve(chunks_.size() + 1);  // so that recording the chunk cannot fail
  if (size < kHugePage) {
    void* memory = std::malloc(size);
    if (memory == nullptr) throw std::bad_alloc();
    chunks_.push_back({memory, size, false});
    return static_cast<char*>(memory);
  }
  // Map a huge page more than needed, then trim both ends so that the chunk
  // starts on a huge-page boundary and can be backed by huge pages.
  if (size > SIZE_MAX - 2 * kHugePage) throw std::bad_alloc();
  const std::size_t length = RoundUp(size, kHugePage);
  void* mapped = mmap(nullptr, length + kHugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mapped == MAP_FAILED) throw std::bad_alloc();
  auto* raw = static_cast<char*>(mapped);
  const auto address = reinterpret_cast<std::uintptr_t>(raw);
  char* base = raw + (RoundUp(address, kHugePage) - address);
  if (base != raw) munmap(raw, static_cast<std::size_t>(base - raw));
  const std::size_t tail = static_cast<std::size_t>(raw + length + kHugePage - (base + length));
  if (tail != 0) munmap(base + length, tail);
  madvise(base, length, MADV_HUGEPAGE);
  chunks_.push_back({base, length, true});
  return base;
}

}  // namespace json::detail
