/*
 * Rounds sizes up to whole huge pages and maps, resizes and unmaps anonymous memory. The caller
 * owns each mapping and must keep its rounded length, because resizing and unmapping pass the old
 * length on unrounded.
 */
#include "json/pages.h"

#include <sys/mman.h>

#include <cstdint>
#include <new>

namespace json::detail {

std::size_t MappedLength(std::size_t length) {
  // Leaves room for the rounding below and for the extra huge page that MapPages adds, so neither
  // sum wraps.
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
  // For an address at 5 MB, head is 1 MB, base lands on 6 MB and 1 MB remains to trim behind it.
  const std::size_t head = (kHugePage - address % kHugePage) % kHugePage;
  char* base = raw + head;
  if (head != 0) munmap(raw, head);
  if (kHugePage - head != 0) munmap(base + length, kHugePage - head);
  // Only a hint: if it is refused, the mapping still works with ordinary pages.
  madvise(base, length, MADV_HUGEPAGE);
  return base;
}

char* RemapPages(char* base, std::size_t old_length, std::size_t length) {
  length = MappedLength(length);
  void* moved = mremap(base, old_length, length, MREMAP_MAYMOVE);
  if (moved == MAP_FAILED) throw std::bad_alloc();
  madvise(moved, length, MADV_HUGEPAGE);
  return static_cast<char*>(moved);
}

void UnmapPages(char* base, std::size_t length) noexcept { munmap(base, length); }

}  // namespace json::detail
