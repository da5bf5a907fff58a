// Large anonymous mappings advised for huge pages, for the arena and the
// writer's output: a 100 MB tree then takes a few hundred page faults
// instead of tens of thousands.
#pragma once

#include <cstddef>

namespace json::detail {

// The size from which memory is mapped rather than taken from malloc.
inline constexpr std::size_t kHugePage = std::size_t{2} << 20;

// `length` rounded up to whole huge pages.
std::size_t MappedLength(std::size_t length);
// A fresh zeroed mapping of MappedLength(length) bytes starting on a
// huge-page boundary; throws std::bad_alloc.
char* MapPages(std::size_t length);
// The mapping of `old_length` bytes at `base` resized to
// MappedLength(length) bytes, keeping its contents (it may move); throws
// std::bad_alloc, leaving the old mapping in place.
char* RemapPages(char* base, std::size_t old_length, std::size_t length);
// Gives back a mapping of `length` bytes (as returned by MappedLength).
void UnmapPages(char* base, std::size_t length) noexcept;

}  // namespace json::detail
