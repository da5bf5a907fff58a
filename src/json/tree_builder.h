// Builds a decoded tree bottom-up in one arena: the reader pushes scalars,
// texts and keys, and closes each container over the entries pushed since
// it opened. Values built here are borrowed from the arena until Finish()
// hands the root, which holds the arena, to the caller.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "mem/pages.h"
#include "json/value.h"

namespace json::detail {

class TreeBuilder {
 public:
  // A builder for a text of `text_size` bytes.
  explicit TreeBuilder(std::size_t text_size);
  TreeBuilder(const TreeBuilder&) = delete;
  TreeBuilder& operator=(const TreeBuilder&) = delete;
  ~TreeBuilder();

  // Pushes a scalar, a text (also a key) or an empty container.
  void PushNull() { Push(Value()); }
  void PushBoolean(bool boolean) { Push(Value(boolean)); }
  void PushNumber(double number) { Push(Value(number)); }
  void PushText(std::string_view text);
  // The same for a text from which 16 bytes may be read even when it is
  // shorter (as inside a larger text).
  void PushTextWithSlack(std::string_view text);
  void PushEmptyArray() { Push(Value::Array()); }
  void PushEmptyObject() { Push(Value::Object()); }

  // The number of entries pushed and not yet closed over.
  std::size_t Mark() const noexcept { return stack_.size() / sizeof(Entry); }
  // Replaces the entries from `start` on by an array of them.
  void CloseArray(std::size_t start);
  // Replaces the entries from `start` on (alternating keys and values) by an
  // object of them; the later of repeated keys is kept.
  void CloseObject(std::size_t start);

  // The last value pushed, holding the arena when it lives there.
  Value Finish();

 private:
  // A value's bytes, relocated without running its moves or destructor.
  struct Entry {
    alignas(Value) unsigned char bytes[sizeof(Value)];
  };

  // Pushes a value that owns no memory.
  void Push(const Value& value) {
    std::memcpy(stack_.Room(sizeof(Entry)), value.bytes_, sizeof(Entry));
    stack_.Commit(sizeof(Entry));
  }
  // The entries from `start` on.
  unsigned char* EntriesFrom(std::size_t start) const noexcept {
    return reinterpret_cast<unsigned char*>(stack_.data()) + start * sizeof(Entry);
  }

  // Whether the keys of `members` are those of `shape` in the same order.
  struct Shape;
  static bool Matches(const Shape& shape, const Member* members, std::size_t count) noexcept;

  // Objects with at most this many members remember their order.
  static constexpr std::size_t kShapeMembers = 32;
  // The last object closed with a given member count, sorted, and the place
  // each member went: the objects of one text often repeat their keys in
  // the same order, and then need no sort.
  struct Shape {
    const Member* sorted = nullptr;  // in the arena; null when unknown
    std::uint8_t slots[kShapeMembers];
  };

  Arena* arena_;
  mem::GrowingBlock stack_;  // of Entry; a wide array's entries can take megabytes
  std::array<Shape, kShapeMembers + 1> shapes_{};
};

}  // namespace json::detail
