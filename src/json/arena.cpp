#include "json/arena.h"

#include "mem/pages.h"

#include <algorithm>
#include <cstdlib>
#include <new>

namespace json::detail {

namespace {

constexpr std::size_t kSmallestChunk = 1024;
constexpr std::size_t kLargestChunk = std::size_t{64} << 20;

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
      mem::UnmapPages(static_cast<char*>(chunk.base), chunk.size);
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
  if (size < mem::kHugePage) {
    void* memory = std::malloc(size);
    if (memory == nullptr) throw std::bad_alloc();
    chunks_.push_back({memory, size, false});
    return static_cast<char*>(memory);
  }
  const std::size_t length = mem::MappedLength(size);
  char* base = mem::MapPages(length);
  chunks_.push_back({base, length, true});
  return base;
}

}  // namespace json::detail
