// The storage of arrays and objects, shared by the value and the tree
// builder: one block per container holding the count, the capacity, the
// arena it lives in (null for a malloc'd block), then the elements.
// Elements are relocated bytewise (a Value is trivially relocatable).
#pragma once

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <span>

#include "json/arena.h"
#include "json/value.h"

namespace json {

template <typename T>
struct Value::Block {
  std::size_t size;
  std::size_t capacity;
  detail::Arena* arena;

  T* begin() noexcept { return std::launder(reinterpret_cast<T*>(this + 1)); }
  T* end() noexcept { return begin() + size; }
  std::span<T> Elements() noexcept { return {begin(), size}; }

  static std::size_t Bytes(std::size_t capacity) {
    if (capacity > (SIZE_MAX - sizeof(Block)) / sizeof(T)) throw std::bad_alloc();
    return sizeof(Block) + capacity * sizeof(T);
  }
  // A block with room for `capacity` elements and none in it, in `arena`
  // or, without one, from malloc.
  static Block* Allocate(std::size_t capacity, detail::Arena* arena = nullptr) {
    void* memory = arena != nullptr ? arena->Allocate(Bytes(capacity)) : std::malloc(Bytes(capacity));
    if (memory == nullptr) throw std::bad_alloc();
    return ::new (memory) Block{0, capacity, arena};
  }
  // Destroys the elements and frees a malloc'd block.
  static void Free(Block* block) noexcept {
    std::destroy(block->begin(), block->end());
    std::free(block);
  }
  // Relocates the elements into a block with room for `capacity`, in the
  // same arena; a malloc'd block is freed, an arena block left behind.
  static Block* Grow(Block* block, std::size_t capacity, detail::Arena* arena) {
    Block* grown = Allocate(capacity, arena);
    if (block != nullptr) {
      // NOLINTNEXTLINE(bugprone-undefined-memory-manipulation): a Value is trivially relocatable
      if (block->size != 0) std::memcpy(static_cast<void*>(grown->begin()), block->begin(), block->size * sizeof(T));
      grown->size = block->size;
      if (block->arena == nullptr) std::free(block);
    }
    return grown;
  }
  // A deep copy in a malloc'd block.
  static Block* Clone(Block* block) {
    Block* copy = Allocate(block->size);
    try {
      for (T& element : block->Elements()) {
        ::new (static_cast<void*>(copy->end())) T(element);
        ++copy->size;
      }
    } catch (...) {
      Free(copy);
      throw;
    }
    return copy;
  }
};

}  // namespace json
