// Large anonymous mappings on huge-page boundaries, and a byte block that
// grows in them without copying what is already there.
//
// The mappings are not advised for huge pages unless AdviseHugePages says
// so. Advised, 100 MB take a few hundred page faults instead of tens of
// thousands, but where the system has to find and clear fresh 2 MiB pages
// (a virtual machine whose host takes freed memory back) a run costs more
// than with ordinary pages: bench/json/run.sh prints both.
#pragma once

#include <cstddef>
#include <cstring>
#include <string_view>
#include <utility>

namespace mem {

// The size from which memory is mapped rather than taken from malloc.
inline constexpr std::size_t kHugePage = std::size_t{2} << 20;

// Whether mappings made from now on are advised for huge pages (off at
// start); for benchmarks that compare the two.
void AdviseHugePages(bool advise) noexcept;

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

// A byte block that grows at its end: malloc'd while small, then a mapping,
// grown with mremap (which moves pages without copying them).
class GrowingBlock {
 public:
  GrowingBlock() = default;
  GrowingBlock(const GrowingBlock&) = delete;
  GrowingBlock& operator=(const GrowingBlock&) = delete;
  GrowingBlock(GrowingBlock&& other) noexcept { *this = std::move(other); }
  GrowingBlock& operator=(GrowingBlock&& other) noexcept;
  ~GrowingBlock() { Free(data_, mapped_); }

  char* data() const noexcept { return data_; }
  std::size_t size() const noexcept { return size_; }
  // The bytes written so far.
  std::string_view view() const noexcept { return {data_, size_}; }
  // Appends `bytes`.
  void Append(std::string_view bytes) {
    if (bytes.empty()) return;
    std::memcpy(Room(bytes.size()), bytes.data(), bytes.size());
    Commit(bytes.size());
  }
  // Room for `n` more bytes past size(); returns where they go. Throws
  // std::bad_alloc.
  char* Room(std::size_t n) {
    if (capacity_ - size_ < n) Grow(n);
    return data_ + size_;
  }
  // Adds `n` bytes written at Room() to the size.
  void Commit(std::size_t n) noexcept { size_ += n; }
  // Cuts the size back to `size` (at most size()).
  void Truncate(std::size_t size) noexcept { size_ = size; }
  // Gives back the unused tail of a malloc'd block (a mapping's tail was
  // never touched).
  void ShrinkToFit() noexcept;
  // Gives the memory of the huge pages (kHugePage) wholly within bytes
  // [begin, end) of a mapped block back to the system, for a reader that is
  // done with them: they read as zeros afterwards. A malloc'd block is left
  // as it is.
  void DiscardPages(std::size_t begin, std::size_t end) noexcept;
  // Hands the block over, leaving this one empty: its bytes and the length
  // of its mapping (0 for a malloc'd block), for Free().
  std::pair<char*, std::size_t> Release() noexcept;
  // Frees a block handed over by Release().
  static void Free(char* data, std::size_t mapped) noexcept;

 private:
  void Grow(std::size_t n);

  char* data_ = nullptr;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
  std::size_t mapped_ = 0;  // the mapping's length, 0 while data_ is malloc'd
};

}  // namespace mem
