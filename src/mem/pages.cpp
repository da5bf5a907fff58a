/*
 * Provides memory that is malloc'd below 2 MiB and mapped in whole huge pages from there on.
 * GrowingBlock::Room calls Grow when space runs short; Grow moves the bytes into a mapping once
 * and afterwards resizes that mapping. mapped_ records which kind the block is, and Free relies on
 * it, so pointer and length must stay together.
 */
#include "mem/pages.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

namespace mem {

namespace {

// Set only by benchmarks, before any mapping is made.
bool advise_huge_pages = false;

void Advise(char* base, std::size_t length) noexcept {
  if (advise_huge_pages) madvise(base, length, MADV_HUGEPAGE);
}

}  // namespace

void AdviseHugePages(bool advise) noexcept { advise_huge_pages = advise; }

std::size_t MappedLength(std::size_t length) {
  // The margin covers both the rounding here and the extra huge page MapPages adds. One byte gives
  // 2 MiB, and 2 MiB + 1 gives 4 MiB.
  if (length > SIZE_MAX - 2 * kHugePage) throw std::bad_alloc();
  return (length + kHugePage - 1) / kHugePage * kHugePage;
}

char* MapPages(std::size_t length) {
  length = MappedLength(length);
  // Map a huge page more than needed, then trim both ends so that the
  // mapping starts on a huge-page boundary.
  void* mapped = mmap(nullptr, length + kHugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mapped == MAP_FAILED) throw std::bad_alloc();
  auto* raw = static_cast<char*>(mapped);
  const auto address = reinterpret_cast<std::uintptr_t>(raw);
  // An address 0x1000 past a boundary gives a head of 0x1ff000 and leaves 0x1000 to trim at the
  // end. The outer remainder makes the head 0, not a whole huge page, when the address is already
  // aligned.
  const std::size_t head = (kHugePage - address % kHugePage) % kHugePage;
  char* base = raw + head;
  if (head != 0) munmap(raw, head);
  if (kHugePage - head != 0) munmap(base + length, kHugePage - head);
  Advise(base, length);
  return base;
}

char* RemapPages(char* base, std::size_t old_length, std::size_t length) {
  length = MappedLength(length);
  void* moved = mremap(base, old_length, length, MREMAP_MAYMOVE);
  if (moved == MAP_FAILED) throw std::bad_alloc();
  Advise(static_cast<char*>(moved), length);
  return static_cast<char*>(moved);
}

void UnmapPages(char* base, std::size_t length) noexcept { munmap(base, length); }

// Doubles from at least 256: an empty block asked for 1000 bytes gets 1024. Members change only
// after an allocation succeeds, so a throw leaves the block as it was.
void GrowingBlock::Grow(std::size_t n) {
  std::size_t capacity = capacity_ < 256 ? 256 : capacity_;
  while (capacity - size_ < n) {
    if (capacity > SIZE_MAX / 2) throw std::bad_alloc();
    capacity *= 2;
  }
  if (capacity >= kHugePage) {
    if (mapped_ != 0) {
      data_ = RemapPages(data_, mapped_, capacity);
    } else {
      char* mapped = MapPages(capacity);
      if (size_ != 0) std::memcpy(mapped, data_, size_);
      std::free(data_);
      data_ = mapped;
    }
    // A block shrunk to 1,500,000 bytes doubles to 3,000,000, which is mapped as 4 MiB; the whole
    // mapping counts as capacity.
    mapped_ = capacity_ = MappedLength(capacity);
    return;
  }
  void* block = std::realloc(data_, capacity);
  if (block == nullptr) throw std::bad_alloc();
  data_ = static_cast<char*>(block);
  capacity_ = capacity;
}

void GrowingBlock::ShrinkToFit() noexcept {
  if (mapped_ != 0 || size_ == capacity_) return;
  // Asks for at least one byte, since realloc to size zero may free the block.
  if (void* block = std::realloc(data_, size_ == 0 ? 1 : size_)) {
    data_ = static_cast<char*>(block);
    capacity_ = size_ == 0 ? 1 : size_;
  }
}

void GrowingBlock::DiscardPages(std::size_t begin, std::size_t end) noexcept {
  if (mapped_ == 0) return;
  // A mapping starts on a huge-page boundary (MapPages).
  begin = (begin + kHugePage - 1) / kHugePage * kHugePage;
  end = std::min(end, size_) / kHugePage * kHugePage;
  if (begin < end) madvise(data_ + begin, end - begin, MADV_DONTNEED);
}

GrowingBlock& GrowingBlock::operator=(GrowingBlock&& other) noexcept {
  if (this != &other) {
    Free(data_, mapped_);
    data_ = std::exchange(other.data_, nullptr);
    size_ = std::exchange(other.size_, 0);
    capacity_ = std::exchange(other.capacity_, 0);
    mapped_ = std::exchange(other.mapped_, 0);
  }
  return *this;
}

std::pair<char*, std::size_t> GrowingBlock::Release() noexcept {
  const std::pair<char*, std::size_t> block(data_, mapped_);
  data_ = nullptr;
  size_ = capacity_ = mapped_ = 0;
  return block;
}

void GrowingBlock::Free(char* data, std::size_t mapped) noexcept {
  if (mapped != 0) {
    UnmapPages(data, mapped);
  } else {
    std::free(data);
  }
}

}  // namespace mem
