#include "json/value.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <stdexcept>
#include <utility>

namespace json {

// Arrays and objects keep their elements in one heap block each: the count
// and capacity, then the elements.
template <typename T>
struct Value::Block {
  std::size_t size;
  std::size_t capacity;

  T* begin() noexcept { return std::launder(reinterpret_cast<T*>(this + 1)); }
  T* end() noexcept { return begin() + size; }
  std::span<T> Elements() noexcept { return {begin(), size}; }

  // A block with room for `capacity` elements and none in it.
  static Block* Allocate(std::size_t capacity) {
    if (capacity > (SIZE_MAX - sizeof(Block)) / sizeof(T)) throw std::bad_alloc();
    void* memory = std::malloc(sizeof(Block) + capacity * sizeof(T));
    if (memory == nullptr) throw std::bad_alloc();
    return ::new (memory) Block{0, capacity};
  }
  // Destroys the elements and frees the block.
  static void Free(Block* block) noexcept {
    std::destroy(block->begin(), block->end());
    std::free(block);
  }
  // Moves the elements into a block with room for `capacity`.
  static Block* Grow(Block* block, std::size_t capacity) {
    Block* grown = Allocate(capacity);
    if (block != nullptr) {
      std::uninitialized_move(block->begin(), block->end(), grown->begin());
      grown->size = block->size;
      Free(block);
    }
    return grown;
  }
  // A deep copy.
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

static_assert(sizeof(Value) == 16);

namespace {

static_assert(alignof(Value) <= 2 * sizeof(std::size_t), "block header keeps elements aligned");

// A long text lives in a heap block of exactly its bytes; its length is kept
// in the value.
char* NewHeapText(std::string_view text) {
  void* block = std::malloc(text.size());
  if (block == nullptr) throw std::bad_alloc();
  std::memcpy(block, text.data(), text.size());
  return static_cast<char*>(block);
}

bool KeyLess(const Member& a, const Member& b) noexcept { return a.Key() < b.Key(); }

// A member's place in a sort: the first eight key bytes, big-endian and
// zero-padded, decide the order wherever they differ.
struct SortEntry {
  std::uint64_t prefix;
  std::string_view key;
  std::size_t index;
};

SortEntry MakeSortEntry(std::string_view key, std::size_t index) noexcept {
  std::uint64_t word = 0;
  std::memcpy(&word, key.data(), std::min<std::size_t>(sizeof word, key.size()));
  if constexpr (std::endian::native == std::endian::little) word = __builtin_bswap64(word);
  return {word, key, index};
}

bool EntryLess(const SortEntry& a, const SortEntry& b) noexcept {
  if (a.prefix != b.prefix) return a.prefix < b.prefix;
  return a.key < b.key;
}

// Members of small objects are sorted through a table of entries on the stack.
constexpr std::size_t kSmallObject = 32;

// Sorts a small object's members by key, keeping only the last of each
// repeated key; returns the number of members kept.
std::size_t SortSmallObject(std::span<Member> members) {
  SortEntry entries[kSmallObject];
  const std::size_t n = members.size();
  bool ordered = true;
  for (std::size_t i = 0; i < n; ++i) {
    entries[i] = MakeSortEntry(members[i].Key(), i);
    if (i > 0 && ordered) ordered = EntryLess(entries[i - 1], entries[i]);
  }
  if (ordered) return n;
  // Stable insertion sort.
  for (std::size_t i = 1; i < n; ++i) {
    const SortEntry moving = entries[i];
    std::size_t j = i;
    while (j > 0 && EntryLess(moving, entries[j - 1])) {
      entries[j] = entries[j - 1];
      --j;
    }
    entries[j] = moving;
  }
  // Move the kept members out in order, then back into place.
  alignas(Member) unsigned char storage[kSmallObject * sizeof(Member)];
  auto* sorted = reinterpret_cast<Member*>(storage);
  std::size_t kept = 0;
  for (std::size_t i = 0; i < n; ++i) {
    if (i + 1 < n && entries[i].prefix == entries[i + 1].prefix && entries[i].key == entries[i + 1].key) continue;
    ::new (static_cast<void*>(sorted + kept)) Member(std::move(members[entries[i].index]));
    ++kept;
  }
  std::destroy(members.begin(), members.end());  // releases the dropped duplicates
  std::uninitialized_move(sorted, sorted + kept, members.begin());
  std::destroy(sorted, sorted + kept);
  return kept;
}

// The same for objects of any size.
std::size_t SortLargeObject(std::span<Member> members) {
  bool ordered = true;
  for (std::size_t i = 1; i < members.size() && ordered; ++i) ordered = KeyLess(members[i - 1], members[i]);
  if (ordered) return members.size();
  std::stable_sort(members.begin(), members.end(), KeyLess);
  std::size_t kept = 0;
  for (std::size_t i = 0; i < members.size(); ++i) {
    if (i + 1 < members.size() && members[i].Key() == members[i + 1].Key()) continue;
    if (kept != i) members[kept] = std::move(members[i]);
    ++kept;
  }
  std::destroy(members.begin() + static_cast<std::ptrdiff_t>(kept), members.end());
  return kept;
}

}  // namespace

template <typename T>
void Value::SetPointer(T* pointer) noexcept {
  std::memcpy(bytes_ + 8, &pointer, sizeof pointer);
}

Value::Value(bool boolean) noexcept {
  Reset();
  bytes_[0] = static_cast<unsigned char>(Kind::kBoolean);
  bytes_[8] = boolean ? 1 : 0;
}

Value::Value(double number) noexcept {
  Reset();
  bytes_[0] = static_cast<unsigned char>(Kind::kNumber);
  std::memcpy(bytes_ + 8, &number, sizeof number);
}

Value::Value(std::string_view text) {
  Reset();
  bytes_[0] = static_cast<unsigned char>(Kind::kText);
  if (text.size() <= kInlineText) {
    bytes_[1] = static_cast<unsigned char>(text.size());
    if (!text.empty()) std::memcpy(bytes_ + 2, text.data(), text.size());
  } else {
    if (static_cast<std::uint64_t>(text.size()) >> 48 != 0) throw std::length_error("json: text too long");
    bytes_[1] = kHeapText;
    const auto length = static_cast<std::uint64_t>(text.size());
    for (int i = 0; i < 6; ++i) bytes_[2 + i] = static_cast<unsigned char>(length >> (8 * i));
    SetPointer(NewHeapText(text));
  }
}

Value Value::Object() noexcept {
  Value v;
  v.bytes_[0] = static_cast<unsigned char>(Kind::kObject);
  return v;
}

Value Value::Array() noexcept {
  Value v;
  v.bytes_[0] = static_cast<unsigned char>(Kind::kArray);
  return v;
}

Value Value::AbsentObject() noexcept {
  Value v = Object();
  v.bytes_[1] = kAbsent;
  return v;
}

Value Value::AbsentArray() noexcept {
  Value v = Array();
  v.bytes_[1] = kAbsent;
  return v;
}

Value Value::ArrayFrom(std::span<Value> items) {
  Value v = Array();
  if (items.empty()) return v;
  ItemBlock* block = ItemBlock::Allocate(items.size());
  std::uninitialized_move(items.begin(), items.end(), block->begin());
  block->size = items.size();
  v.SetPointer(block);
  return v;
}

Value Value::ObjectFromMembers(std::vector<Member> members) {
  if (members.empty()) return Object();
  MemberBlock* block = MemberBlock::Allocate(members.size());
  std::uninitialized_move(members.begin(), members.end(), block->begin());
  block->size = members.size();
  return FromMemberBlock(block);
}

Value Value::ObjectFrom(std::span<Value> keys_and_values) {
  const std::size_t count = keys_and_values.size() / 2;
  if (count == 0) return Object();
  MemberBlock* block = MemberBlock::Allocate(count);
  for (std::size_t i = 0; i < count; ++i) {
    ::new (static_cast<void*>(block->end()))
        Member{std::move(keys_and_values[2 * i]), std::move(keys_and_values[2 * i + 1])};
    ++block->size;
  }
  return FromMemberBlock(block);
}

// Takes ownership of a filled block: sorts it and drops all but the last of
// each repeated key.
Value Value::FromMemberBlock(MemberBlock* block) {
  Value v = Object();
  v.SetPointer(block);  // owned by v from here on
  const std::span<Member> members = block->Elements();
  block->size = members.size() <= kSmallObject ? SortSmallObject(members) : SortLargeObject(members);
  return v;
}

Value::Value(const Value& other) { CopyFrom(other); }

Value::Value(Value&& other) noexcept {
  std::memcpy(bytes_, other.bytes_, sizeof bytes_);
  other.Reset();
}

Value& Value::operator=(const Value& other) {
  if (this != &other) {
    Value copy(other);
    *this = std::move(copy);
  }
  return *this;
}

Value& Value::operator=(Value&& other) noexcept {
  if (this != &other) {
    // Take the other's bytes first: `other` may live inside this value.
    unsigned char taken[sizeof bytes_];
    std::memcpy(taken, other.bytes_, sizeof bytes_);
    other.Reset();
    Release();
    std::memcpy(bytes_, taken, sizeof bytes_);
  }
  return *this;
}

void Value::CopyFrom(const Value& other) {
  std::memcpy(bytes_, other.bytes_, sizeof bytes_);
  switch (other.kind()) {
    case Kind::kText:
      if (other.bytes_[1] == kHeapText) SetPointer(NewHeapText(other.AsText()));
      break;
    case Kind::kArray:
      if (auto* block = other.Pointer<ItemBlock>()) SetPointer(ItemBlock::Clone(block));
      break;
    case Kind::kObject:
      if (auto* block = other.Pointer<MemberBlock>()) SetPointer(MemberBlock::Clone(block));
      break;
    default:
      break;
  }
}

void Value::Release() noexcept {
  switch (kind()) {
    case Kind::kText:
      if (bytes_[1] == kHeapText) std::free(Pointer<char>());
      break;
    case Kind::kArray:
    case Kind::kObject:
      if (Pointer<void>() != nullptr) DestroyTree(*this);
      break;
    default:
      break;
  }
  Reset();
}

// Frees a container and everything below it without recursion: nested
// containers are detached onto a work list before their parent is freed.
void Value::DestroyTree(Value& root) noexcept {
  std::vector<Value> pending;
  auto detach = [&pending](Value& child) {
    if ((child.IsArray() || child.IsObject()) && child.Pointer<void>() != nullptr) {
      pending.emplace_back();
      std::memcpy(pending.back().bytes_, child.bytes_, sizeof child.bytes_);
      child.Reset();
    }
  };
  // Detaches the children of `node`, then frees its block.
  auto dismantle = [&detach](Value& node) {
    if (node.IsArray()) {
      auto* block = node.Pointer<ItemBlock>();
      for (Value& item : block->Elements()) detach(item);
      ItemBlock::Free(block);
    } else {
      auto* block = node.Pointer<MemberBlock>();
      for (Member& member : block->Elements()) detach(member.value);
      MemberBlock::Free(block);
    }
    node.Reset();
  };
  try {
    dismantle(root);
    while (!pending.empty()) {
      Value node = std::move(pending.back());
      pending.pop_back();
      dismantle(node);
    }
  } catch (...) {
    // Out of memory for the work list: the child that could not be detached
    // is still attached and is freed recursively with its parent's block.
    if (root.Pointer<void>() != nullptr) {
      if (root.IsArray()) {
        ItemBlock::Free(root.Pointer<ItemBlock>());
      } else {
        MemberBlock::Free(root.Pointer<MemberBlock>());
      }
      root.Reset();
    }
    pending.clear();
  }
}

bool Value::IsAbsent() const noexcept {
  return (IsArray() || IsObject()) && bytes_[1] == kAbsent;
}

bool Value::AsBoolean() const noexcept { return IsBoolean() && bytes_[8] != 0; }

double Value::AsNumber() const noexcept {
  if (!IsNumber()) return 0;
  double number;
  std::memcpy(&number, bytes_ + 8, sizeof number);
  return number;
}

std::string_view Value::HeapText() const noexcept {
  std::uint64_t length = 0;
  for (int i = 5; i >= 0; --i) length = length << 8 | bytes_[2 + i];
  return {Pointer<char>(), static_cast<std::size_t>(length)};
}

std::size_t Value::size() const noexcept {
  if (IsArray()) {
    auto* block = Pointer<ItemBlock>();
    return block ? block->size : 0;
  }
  if (IsObject()) {
    auto* block = Pointer<MemberBlock>();
    return block ? block->size : 0;
  }
  return 0;
}

std::span<const Value> Value::Items() const noexcept {
  if (!IsArray() || Pointer<ItemBlock>() == nullptr) return {};
  return Pointer<ItemBlock>()->Elements();
}

std::span<Value> Value::Items() noexcept {
  if (!IsArray() || Pointer<ItemBlock>() == nullptr) return {};
  return Pointer<ItemBlock>()->Elements();
}

// Makes this a present array with room for `room` more elements.
Value::ItemBlock& Value::EnsureArray(std::size_t room) {
  if (!IsArray()) *this = Array();
  bytes_[1] = 0;
  ItemBlock* block = Pointer<ItemBlock>();
  if (block == nullptr || block->capacity - block->size < room) {
    const std::size_t size = block ? block->size : 0;
    SetPointer(block = ItemBlock::Grow(block, std::max(size + room, size * 2)));
  }
  return *block;
}

// Makes this a present object with room for `room` more members.
Value::MemberBlock& Value::EnsureObject(std::size_t room) {
  if (!IsObject()) *this = Object();
  bytes_[1] = 0;
  MemberBlock* block = Pointer<MemberBlock>();
  if (block == nullptr || block->capacity - block->size < room) {
    const std::size_t size = block ? block->size : 0;
    SetPointer(block = MemberBlock::Grow(block, std::max(size + room, size * 2)));
  }
  return *block;
}

void Value::push_back(Value item) {
  ItemBlock& block = EnsureArray(1);
  ::new (static_cast<void*>(block.end())) Value(std::move(item));
  ++block.size;
}

std::span<const Member> Value::Members() const noexcept {
  if (!IsObject() || Pointer<MemberBlock>() == nullptr) return {};
  return Pointer<MemberBlock>()->Elements();
}

namespace {

// The first member whose key is not less than `key`.
template <typename M>
M* LowerBound(std::span<M> members, std::string_view key) noexcept {
  return std::to_address(std::lower_bound(members.begin(), members.end(), key,
                                          [](const Member& m, std::string_view k) { return m.Key() < k; }));
}

}  // namespace

const Value* Value::Find(std::string_view key) const noexcept {
  const std::span<const Member> members = Members();
  const Member* it = LowerBound(members, key);
  if (it == members.data() + members.size() || it->Key() != key) return nullptr;
  return &it->value;
}

Value* Value::Find(std::string_view key) noexcept {
  return const_cast<Value*>(std::as_const(*this).Find(key));
}

Value& Value::operator[](std::string_view key) {
  if (Value* found = Find(key)) return *found;
  Value name(key);  // `key` may point into this object's storage, which may move
  MemberBlock& block = EnsureObject(1);
  Member* position = LowerBound(block.Elements(), name.AsText());
  Member* last = block.end();
  if (position == last) {
    ::new (static_cast<void*>(last)) Member{std::move(name), Value()};
  } else {
    // Shift the tail one place up and put the new member in the gap.
    ::new (static_cast<void*>(last)) Member(std::move(last[-1]));
    std::move_backward(position, last - 1, last);
    *position = Member{std::move(name), Value()};
  }
  ++block.size;
  return position->value;
}

bool Value::Erase(std::string_view key) noexcept {
  if (!IsObject() || Pointer<MemberBlock>() == nullptr) return false;
  MemberBlock& block = *Pointer<MemberBlock>();
  Member* it = LowerBound(block.Elements(), key);
  if (it == block.end() || it->Key() != key) return false;
  std::move(it + 1, block.end(), it);
  std::destroy_at(block.end() - 1);
  --block.size;
  return true;
}

namespace {

// Compares everything but the children of containers.
bool ShallowEqual(const Value& a, const Value& b) noexcept {
  if (a.kind() != b.kind() || a.IsAbsent() != b.IsAbsent() || a.size() != b.size()) return false;
  switch (a.kind()) {
    case Kind::kBoolean:
      return a.AsBoolean() == b.AsBoolean();
    case Kind::kNumber:
      return a.AsNumber() == b.AsNumber() && std::signbit(a.AsNumber()) == std::signbit(b.AsNumber());
    case Kind::kText:
      return a.AsText() == b.AsText();
    default:
      return true;
  }
}

}  // namespace

bool operator==(const Value& a, const Value& b) noexcept {
  std::vector<std::pair<const Value*, const Value*>> pending;
  const Value* x = &a;
  const Value* y = &b;
  try {
    for (;;) {
      if (!ShallowEqual(*x, *y)) return false;
      if (x->IsArray()) {
        auto xs = x->Items();
        auto ys = y->Items();
        for (std::size_t i = 0; i < xs.size(); ++i) pending.emplace_back(&xs[i], &ys[i]);
      } else if (x->IsObject()) {
        auto xs = x->Members();
        auto ys = y->Members();
        for (std::size_t i = 0; i < xs.size(); ++i) {
          if (xs[i].Key() != ys[i].Key()) return false;
          pending.emplace_back(&xs[i].value, &ys[i].value);
        }
      }
      if (pending.empty()) return true;
      std::tie(x, y) = pending.back();
      pending.pop_back();
    }
  } catch (...) {
    return false;  // out of memory for the work list
  }
}

}  // namespace json
