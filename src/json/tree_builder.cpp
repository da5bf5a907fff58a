/*
 * Collects values as raw 16-byte entries on a flat stack and folds runs of them into arena blocks.
 * A caller notes Mark() when a container opens and passes it back to CloseArray or CloseObject,
 * which move the entries above it into a block and push one container entry in their place, so
 * children are finished before parents. Entries are copied as bytes and hold no arena reference of
 * their own; the builder's single reference covers them until Finish() passes it to the root.
 */
#include "json/tree_builder.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <new>
#include <stdexcept>

#include "json/arena.h"
#include "json/block.h"

namespace json::detail {

TreeBuilder::TreeBuilder(std::size_t text_size) : arena_(Arena::Create(text_size)) {}

TreeBuilder::~TreeBuilder() {
  // Whatever was built and not handed over is borrowed from the arena.
  if (arena_ != nullptr) arena_->Unref();
}

void TreeBuilder::PushTextWithSlack(std::string_view text) {
  const std::size_t n = text.size();
  if (std::endian::native != std::endian::little || n > Value::kInlineText) {
    PushText(text);
    return;
  }
  // The value's bytes: kind, length, then text bytes 0-5 in the first word
  // and text bytes 6-13 in the second, zero-padded.
  auto low_bytes = [](std::size_t k) { return k >= 8 ? ~std::uint64_t{0} : (std::uint64_t{1} << (8 * k)) - 1; };
  // For a 10-byte text, `first` keeps text bytes 0-5 because the shift by 16 drops bytes 6 and 7,
  // and `second` supplies bytes 6-9 with the rest masked to zero. The zero padding matters:
  // Matches() compares inline keys as whole values.
  std::uint64_t first, second;
  std::memcpy(&first, text.data(), sizeof first);
  std::memcpy(&second, text.data() + 6, sizeof second);
  first = static_cast<std::uint64_t>(Kind::kText) | std::uint64_t{n} << 8 | (first & low_bytes(n)) << 16;
  second &= low_bytes(n > 6 ? n - 6 : 0);
  char* entry = stack_.Room(sizeof(Entry));
  std::memcpy(entry, &first, sizeof first);
  std::memcpy(entry + 8, &second, sizeof second);
  stack_.Commit(sizeof(Entry));
}

void TreeBuilder::PushText(std::string_view text) {
  if (text.size() <= Value::kInlineText) {
    Push(Value(text));
    return;
  }
  // The length is stored in six bytes of the value, hence the 48-bit limit.
  if (static_cast<std::uint64_t>(text.size()) >> 48 != 0) throw std::length_error("json: text too long");
  // The arena, then the bytes.
  constexpr std::size_t kArenaPointer = sizeof(Arena*);  // NOLINT(bugprone-sizeof-expression): the pointer is stored
  auto* memory = static_cast<char*>(arena_->Allocate(kArenaPointer + text.size()));
  // Value::ArenaOf() finds a text's arena by reading the pointer just before its bytes.
  std::memcpy(memory, &arena_, kArenaPointer);
  char* bytes = memory + kArenaPointer;
  std::memcpy(bytes, text.data(), text.size());
  Value value;
  value.bytes_[0] = static_cast<unsigned char>(Kind::kText);
  value.bytes_[1] = Value::kArenaText;
  const auto length = static_cast<std::uint64_t>(text.size());
  for (int i = 0; i < 6; ++i) value.bytes_[2 + i] = static_cast<unsigned char>(length >> (8 * i));
  value.SetPointer(bytes);
  Push(value);
  value.Reset();  // borrowed: nothing of its own to release
}

void TreeBuilder::CloseArray(std::size_t start) {
  const std::size_t count = Mark() - start;
  Value array = Value::Array();
  if (count != 0) {
    auto* block = Value::ItemBlock::Allocate(count, arena_);
    // From the end, a huge page at a time, each given back once copied: a
    // wide array is never held twice.
    const std::size_t first = start * sizeof(Entry);
    for (std::size_t end = stack_.size(); end > first;) {
      // With a huge page of H bytes and `end` at 2H + 100, this gives 2H, then H. The `- 1` makes
      // an `end` on a boundary step down a whole page instead of yielding an empty range.
      const std::size_t from = std::max(first, (end - 1) / mem::kHugePage * mem::kHugePage);
      std::memcpy(reinterpret_cast<unsigned char*>(block->begin()) + (from - first), stack_.data() + from, end - from);
      stack_.DiscardPages(from, end);
      end = from;
    }
    block->size = count;
    array.bytes_[1] = Value::kInArena;
    array.SetPointer(block);
  }
  stack_.Truncate(start * sizeof(Entry));
  Push(array);
  array.Reset();
}

void TreeBuilder::CloseObject(std::size_t start) {
  const std::size_t count = (Mark() - start) / 2;
  Value object = Value::Object();
  if (count != 0) {
    auto* block = Value::MemberBlock::Allocate(count, arena_);
    auto* members = std::launder(reinterpret_cast<Member*>(EntriesFrom(start)));
    Member* sorted = block->begin();
    if (count > kShapeMembers) {
      block->size = Value::SortMembersInto({members, count}, sorted);
    } else if (Shape& shape = shapes_[count]; shape.sorted != nullptr && Matches(shape, members, count)) {
      // Keys b, a leave slots {1, 0}, so the next object with b, a puts member 0 second and member
      // 1 first. A remembered shape has no repeated keys, so all `count` places get filled.
      for (std::size_t i = 0; i < count; ++i) {
        std::memcpy(static_cast<void*>(sorted + shape.slots[i]), static_cast<void*>(members + i), sizeof(Member));
      }
      block->size = count;
    } else {
      block->size = Value::SortMembersInto({members, count}, sorted, shape.slots);
      // A dropped duplicate has no slot written for it, so such an order must not be reused.
      shape.sorted = block->size == count ? sorted : nullptr;
    }
    object.bytes_[1] = Value::kInArena;
    object.SetPointer(block);
  }
  stack_.Truncate(start * sizeof(Entry));
  Push(object);
  object.Reset();
}

bool TreeBuilder::Matches(const Shape& shape, const Member* members, std::size_t count) noexcept {
  for (std::size_t i = 0; i < count; ++i) {
    const Value& key = members[i].key;
    // Comparing through the slots checks input order too: keys a, b fail against a shape recorded
    // from b, a.
    const Value& known = shape.sorted[shape.slots[i]].key;
    if (key.bytes_[1] <= Value::kInlineText) {
      // Inline texts are stored zero-padded: equal texts have equal bytes.
      if (std::memcmp(key.bytes_, known.bytes_, sizeof key.bytes_) != 0) return false;
    } else if (key.AsText() != known.AsText()) {
      return false;
    }
  }
  return true;
}

Value TreeBuilder::Finish() {
  Value root;
  // Needs at least one entry, or Mark() - 1 wraps around. A byte copy is used since Value's move
  // constructor would take a further arena reference.
  std::memcpy(root.bytes_, EntriesFrom(Mark() - 1), sizeof(Entry));
  stack_.Truncate(stack_.size() - sizeof(Entry));
  if (root.IsBorrowed()) {
    // The root takes over the builder's reference to the arena.
    if (root.kind() == Kind::kText) {
      root.bytes_[1] = Value::kArenaTextRef;
    } else {
      root.bytes_[1] |= Value::kHoldsRef;
    }
    // Keeps the destructor from dropping the reference the root now owns; a root that isn't
    // borrowed leaves it to the destructor.
    arena_ = nullptr;
  }
  return root;
}

}  // namespace json::detail
