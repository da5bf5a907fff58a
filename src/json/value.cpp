#include "json/value.h"

#include "json/arena.h"
#include "json/block.h"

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

static_assert(sizeof(Value) == 16);
static_assert(sizeof(Member) == 2 * sizeof(Value), "a member is a key and a value side by side");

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

// A member's place in a sort: the first eight key bytes, big-endian and
// zero-padded, decide the order wherever they differ.
struct SortEntry {
  std::uint64_t prefix;
  std::string_view key;
  std::size_t index;
};

bool EntryLess(const SortEntry& a, const SortEntry& b) noexcept {
  if (a.prefix != b.prefix) return a.prefix < b.prefix;
  return a.key < b.key;
}

// Members of small objects are sorted through a table on the stack.
constexpr std::size_t kSmallObject = 32;

}  // namespace

std::uint64_t Value::TextPrefix() const noexcept {
  if (!IsText()) return 0;
  std::uint64_t word = 0;
  if (bytes_[1] <= kInlineText) {
    // An inline text is stored zero-padded inside the value.
    std::memcpy(&word, bytes_ + 2, sizeof word);
  } else {
    std::memcpy(&word, HeapText().data(), sizeof word);  // longer than 14 bytes
  }
  if constexpr (std::endian::native == std::endian::little) word = __builtin_bswap64(word);
  return word;
}

std::size_t Value::SortMembersInto(std::span<Member> from, Member* to, std::uint8_t* slots) {
  const std::size_t n = from.size();
  SortEntry small_entries[kSmallObject];
  std::vector<SortEntry> large_entries;
  SortEntry* entries = small_entries;
  if (n > kSmallObject) {
    large_entries.resize(n);
    entries = large_entries.data();
  }
  bool ordered = true;
  for (std::size_t i = 0; i < n; ++i) {
    entries[i] = {from[i].key.TextPrefix(), from[i].Key(), i};
    if (i > 0 && ordered) ordered = EntryLess(entries[i - 1], entries[i]);
  }
  if (ordered) {
    // Strictly ascending: no repeated keys either.
    if (n != 0) std::memcpy(static_cast<void*>(to), static_cast<void*>(from.data()), n * sizeof(Member));
    if (slots != nullptr) {
      for (std::size_t i = 0; i < n; ++i) slots[i] = static_cast<std::uint8_t>(i);
    }
    return n;
  }
  if (n <= kSmallObject) {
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
  } else {
    std::stable_sort(entries, entries + n, EntryLess);
  }
  // Of a repeated key the last one (in text order) is kept.
  std::size_t kept = 0;
  for (std::size_t i = 0; i < n; ++i) {
    Member& member = from[entries[i].index];
    if (i + 1 < n && entries[i].prefix == entries[i + 1].prefix && entries[i].key == entries[i + 1].key) {
      std::destroy_at(&member);  // an earlier value of a repeated key
      continue;
    }
    std::memcpy(static_cast<void*>(to + kept), static_cast<void*>(&member), sizeof(Member));
    if (slots != nullptr) slots[entries[i].index] = static_cast<std::uint8_t>(kept);
    ++kept;
  }
  return kept;
}

std::size_t Value::SortMembers(std::span<Member> members) {
  const std::size_t n = members.size();
  if (n < 2) return n;
  // Relocate through a buffer, then back into place.
  alignas(Member) unsigned char small_buffer[kSmallObject * sizeof(Member)];
  std::unique_ptr<unsigned char[]> large_buffer;
  unsigned char* buffer = small_buffer;
  if (n > kSmallObject) {
    large_buffer = std::make_unique_for_overwrite<unsigned char[]>(n * sizeof(Member));
    buffer = large_buffer.get();
  }
  auto* sorted = reinterpret_cast<Member*>(buffer);
  const std::size_t kept = SortMembersInto(members, sorted);
  std::memcpy(static_cast<void*>(members.data()), buffer, kept * sizeof(Member));
  return kept;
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
  block->size = SortMembers(members);
  return v;
}

Value::Value(const Value& other) { CopyFrom(other); }

Value::Value(Value&& other) noexcept {
  std::memcpy(bytes_, other.bytes_, sizeof bytes_);
  other.Reset();
  if (IsBorrowed()) TakeArenaRef();  // taken out of its tree: keep the arena alive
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
    // Take the other first: `other` may live inside this value, and its
    // arena must outlive the release of this value.
    Value taken(std::move(other));
    Release();
    std::memcpy(bytes_, taken.bytes_, sizeof bytes_);
    taken.Reset();
  }
  return *this;
}

void Value::CopyFrom(const Value& other) {
  std::memcpy(bytes_, other.bytes_, sizeof bytes_);
  switch (other.kind()) {
    case Kind::kText:
      if (other.bytes_[1] > kInlineText) {
        bytes_[1] = kHeapText;
        SetPointer(NewHeapText(other.AsText()));
      }
      break;
    case Kind::kArray:
      bytes_[1] &= kAbsent;
      if (auto* block = other.Pointer<ItemBlock>()) SetPointer(ItemBlock::Clone(block));
      break;
    case Kind::kObject:
      bytes_[1] &= kAbsent;
      if (auto* block = other.Pointer<MemberBlock>()) SetPointer(MemberBlock::Clone(block));
      break;
    default: break;
  }
}

detail::Arena* Value::ArenaOf() const noexcept {
  switch (kind()) {
    case Kind::kText:
      if (bytes_[1] == kArenaText || bytes_[1] == kArenaTextRef) {
        // An arena text is preceded by its arena.
        detail::Arena* arena;
        // NOLINTNEXTLINE(bugprone-sizeof-expression): the pointer is stored
        constexpr std::size_t kArenaPointer = sizeof arena;
        std::memcpy(&arena, Pointer<char>() - kArenaPointer, kArenaPointer);
        return arena;
      }
      return nullptr;
    case Kind::kArray: return (bytes_[1] & kInArena) != 0 ? Pointer<ItemBlock>()->arena : nullptr;
    case Kind::kObject: return (bytes_[1] & kInArena) != 0 ? Pointer<MemberBlock>()->arena : nullptr;
    default: return nullptr;
  }
}

void Value::TakeArenaRef() noexcept {
  ArenaOf()->Ref();
  if (kind() == Kind::kText) {
    bytes_[1] = kArenaTextRef;
  } else {
    bytes_[1] |= kHoldsRef;
  }
}

void Value::MarkMutable() const noexcept {
  if (kind() >= Kind::kArray && (bytes_[1] & kInArena) != 0) ArenaOf()->MarkMutated();
}

void Value::Release() noexcept {
  switch (kind()) {
    case Kind::kText:
      if (bytes_[1] == kHeapText) {
        std::free(Pointer<char>());
      } else if (bytes_[1] == kArenaTextRef) {
        ArenaOf()->Unref();
      }
      break;
    case Kind::kArray:
    case Kind::kObject:
      if (Pointer<void>() != nullptr) DestroyTree(*this);
      break;
    default: break;
  }
  Reset();
}

// Releases a container and everything below it without recursion: nested
// containers are detached onto a work list before their parent is released.
// A malloc'd block is freed; an arena block stays in its arena, whose values
// are walked only when something owning memory may have been stored in them.
// References to arenas are dropped last, as their blocks are walked until then.
void Value::DestroyTree(Value& root) noexcept {
  struct Detached {
    alignas(Value) unsigned char bytes[sizeof(Value)];
  };
  std::vector<Detached> pending;
  std::vector<detail::Arena*> unrefs;
  auto detach = [&pending](Value& child) {
    if (child.kind() == Kind::kText) {
      child.Release();
    } else if (child.kind() >= Kind::kArray && child.Pointer<void>() != nullptr) {
      pending.emplace_back();
      std::memcpy(pending.back().bytes, child.bytes_, sizeof child.bytes_);
      child.Reset();
    }
  };
  // Detaches the children of `node`, then releases its block.
  auto dismantle = [&](Value& node) {
    if ((node.bytes_[1] & kInArena) != 0) {
      detail::Arena* arena = node.ArenaOf();
      if (arena->mutated()) {
        if (node.IsArray()) {
          for (Value& item : node.Pointer<ItemBlock>()->Elements()) detach(item);
        } else {
          for (Member& member : node.Pointer<MemberBlock>()->Elements()) {
            detach(member.key);
            detach(member.value);
          }
        }
      }
      if ((node.bytes_[1] & kHoldsRef) != 0) {
        unrefs.push_back(arena);
        node.bytes_[1] &= static_cast<unsigned char>(~kHoldsRef);
      }
    } else if (node.IsArray()) {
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
      Value node;
      std::memcpy(node.bytes_, pending.back().bytes, sizeof node.bytes_);
      pending.pop_back();
      dismantle(node);
    }
  } catch (...) {
    // Out of memory for the work lists: what is left is leaked, never freed
    // twice or touched after its arena is gone.
    root.Reset();
  }
  for (detail::Arena* arena : unrefs) arena->Unref();
}

bool Value::IsAbsent() const noexcept { return (IsArray() || IsObject()) && (bytes_[1] & kAbsent) != 0; }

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
  MarkMutable();
  return Pointer<ItemBlock>()->Elements();
}

// Makes this a present container of `kind` (an empty one from `make` when it
// is of another kind) with room for `room` more elements.
template <class Storage>
Storage& Value::EnsureBlock(Kind kind, Value (*make)() noexcept, std::size_t room) {
  if (this->kind() != kind) *this = make();
  bytes_[1] &= static_cast<unsigned char>(~kAbsent);
  Storage* block = Pointer<Storage>();
  detail::Arena* arena = block != nullptr ? block->arena : nullptr;  // an arena block grows in its arena
  if (arena != nullptr) arena->MarkMutated();
  if (block == nullptr || block->capacity - block->size < room) {
    const std::size_t size = block ? block->size : 0;
    SetPointer(block = Storage::Grow(block, std::max(size + room, size * 2), arena));
  }
  return *block;
}

Value::ItemBlock& Value::EnsureArray(std::size_t room) {
  return EnsureBlock<ItemBlock>(Kind::kArray, &Value::Array, room);
}

Value::MemberBlock& Value::EnsureObject(std::size_t room) {
  return EnsureBlock<MemberBlock>(Kind::kObject, &Value::Object, room);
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
  MarkMutable();
  return const_cast<Value*>(std::as_const(*this).Find(key));
}

Value& Value::operator[](std::string_view key) {
  if (Value* found = Find(key)) return *found;
  Value name(key);  // `key` may point into this object's storage, which may move
  MemberBlock& block = EnsureObject(1);
  Member* position = LowerBound(block.Elements(), name.AsText());
  Member* last = block.end();
  // Relocate the tail one place up and put the new member in the gap.
  std::memmove(static_cast<void*>(position + 1), static_cast<void*>(position),
               static_cast<std::size_t>(last - position) * sizeof(Member));
  ::new (static_cast<void*>(position)) Member{std::move(name), Value()};
  ++block.size;
  return position->value;
}

bool Value::Erase(std::string_view key) noexcept {
  if (!IsObject() || Pointer<MemberBlock>() == nullptr) return false;
  MemberBlock& block = *Pointer<MemberBlock>();
  Member* it = LowerBound(block.Elements(), key);
  if (it == block.end() || it->Key() != key) return false;
  MarkMutable();
  std::destroy_at(it);
  std::memmove(static_cast<void*>(it), static_cast<void*>(it + 1),
               static_cast<std::size_t>(block.end() - (it + 1)) * sizeof(Member));
  --block.size;
  return true;
}

namespace {

// Compares everything but the children of containers.
bool ShallowEqual(const Value& a, const Value& b) noexcept {
  if (a.kind() != b.kind() || a.IsAbsent() != b.IsAbsent() || a.size() != b.size()) return false;
  switch (a.kind()) {
    case Kind::kBoolean: return a.AsBoolean() == b.AsBoolean();
    case Kind::kNumber: return a.AsNumber() == b.AsNumber() && std::signbit(a.AsNumber()) == std::signbit(b.AsNumber());
    case Kind::kText: return a.AsText() == b.AsText();
    default: return true;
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
