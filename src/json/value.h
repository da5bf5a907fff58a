// A generic JSON value: null, boolean, number (double), text, array or
// object, where an array or object may also be absent (written null).
//
// Contract:
// - An object's members are kept sorted by the bytes of their keys, keys
//   unique; inserting an existing key replaces its value.
// - Texts are byte strings; the writer escapes bytes that are not UTF-8.
// - A Value is a 16-byte value type; copies are deep, moves are cheap.
//   Destroying, comparing and writing do not recurse on the machine stack
//   per nesting level; copying does (fine for the reader's 10,000 levels).
// - A decoded tree keeps its containers and long texts in one arena that
//   the tree's values share: a value moved out of the tree keeps the arena
//   alive, a copy is a tree of its own. Any value stays valid after the tree
//   it came from is changed, moved or destroyed.
#pragma once

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace json {

enum class Kind : std::uint8_t { kNull, kBoolean, kNumber, kText, kArray, kObject };

struct Member;

namespace detail {
class Arena;
class TreeBuilder;
}  // namespace detail

class Value {
 public:
  // null.
  Value() noexcept { Reset(); }
  Value(std::nullptr_t) noexcept { Reset(); }  // NOLINT(google-explicit-constructor)
  Value(bool boolean) noexcept;                // NOLINT(google-explicit-constructor)
  Value(double number) noexcept;               // NOLINT(google-explicit-constructor)
  template <std::integral T>
  requires(!std::same_as<T, bool> && !std::same_as<T, char>) Value(T number)
  noexcept : Value(static_cast<double>(number)) {}                   // NOLINT
  Value(std::string_view text);                                      // NOLINT(google-explicit-constructor)
  Value(const char* text) : Value(std::string_view(text)) {}         // NOLINT
  Value(const std::string& text) : Value(std::string_view(text)) {}  // NOLINT

  // A present, empty object ({}).
  static Value Object() noexcept;
  // A present, empty array ([]).
  static Value Array() noexcept;
  // An absent object (a null map): written null, becomes present when written to.
  static Value AbsentObject() noexcept;
  // An absent array (a null list): written null, becomes present when appended to.
  static Value AbsentArray() noexcept;
  // An array holding `items` in order.
  static Value ArrayOf(std::vector<Value> items) { return ArrayFrom(items); }
  // An array of `items`, moved out of the span (which is left holding nulls).
  static Value ArrayFrom(std::span<Value> items);

  Value(const Value& other);
  Value(Value&& other) noexcept;
  Value& operator=(const Value& other);
  Value& operator=(Value&& other) noexcept;
  ~Value() {
    if (OwnsMemory()) Release();
  }

  Kind kind() const noexcept { return static_cast<Kind>(bytes_[0]); }
  bool IsNull() const noexcept { return kind() == Kind::kNull; }
  bool IsBoolean() const noexcept { return kind() == Kind::kBoolean; }
  bool IsNumber() const noexcept { return kind() == Kind::kNumber; }
  bool IsText() const noexcept { return kind() == Kind::kText; }
  bool IsArray() const noexcept { return kind() == Kind::kArray; }
  bool IsObject() const noexcept { return kind() == Kind::kObject; }
  // True for an absent array or object.
  bool IsAbsent() const noexcept;

  // The boolean; false for other kinds.
  bool AsBoolean() const noexcept;
  // The number; 0 for other kinds.
  double AsNumber() const noexcept;
  // The text's bytes; empty for other kinds. Valid while the value lives unchanged.
  std::string_view AsText() const noexcept {
    if (!IsText()) return {};
    if (bytes_[1] <= kInlineText) return {reinterpret_cast<const char*>(bytes_ + 2), bytes_[1]};
    return HeapText();
  }

  // True for a text known to be valid UTF-8: a long text of a decoded tree
  // (the reader checks every text it stores).
  bool IsKnownUtf8() const noexcept { return IsText() && (bytes_[1] == kArenaText || bytes_[1] == kArenaTextRef); }

  // Number of array elements or object members; 0 for other kinds.
  std::size_t size() const noexcept;
  bool empty() const noexcept { return size() == 0; }

  // Array elements in order; empty for other kinds.
  std::span<const Value> Items() const noexcept;
  std::span<Value> Items() noexcept;
  // Array element `index` (must be below size()).
  const Value& operator[](std::size_t index) const noexcept { return Items()[index]; }
  Value& operator[](std::size_t index) noexcept { return Items()[index]; }
  // Appends to an array; a value of another kind becomes an array first.
  void push_back(Value item);

  // Object members sorted by key bytes; empty for other kinds.
  std::span<const Member> Members() const noexcept;
  // The member value for `key`, or nullptr (also for other kinds).
  const Value* Find(std::string_view key) const noexcept;
  Value* Find(std::string_view key) noexcept;
  // The member value for `key`, inserted as null when missing; a value of
  // another kind becomes an empty object first.
  Value& operator[](std::string_view key);
  // Sets member `key` to `value`, replacing an earlier one.
  void Set(std::string_view key, Value value) { (*this)[key] = std::move(value); }
  // Removes member `key`; returns whether it was there.
  bool Erase(std::string_view key) noexcept;

  // Deep equality: same kind, same absence, same numbers (bit for bit apart
  // from NaN, which equals nothing), texts, elements and members.
  friend bool operator==(const Value& a, const Value& b) noexcept;

  // Builds an object from members whose keys may repeat, in any order:
  // sorts them by key bytes and keeps the later of each repeated key.
  static Value ObjectFromMembers(std::vector<Member> members);
  // The same from alternating keys (texts) and values, moved out of the span.
  static Value ObjectFrom(std::span<Value> keys_and_values);

 private:
  friend class detail::TreeBuilder;
  friend class Encoder;
  template <typename T>
  struct Block;  // block: size, capacity, arena (or null), then the elements
  using ItemBlock = Block<Value>;
  using MemberBlock = Block<Member>;
  // Text tags beyond the inline lengths: a malloc'd text, a text in an arena
  // (borrowed from the tree around it), one in an arena holding a reference.
  static constexpr std::uint8_t kHeapText = 0xff;
  static constexpr std::uint8_t kArenaText = 0xfe;
  static constexpr std::uint8_t kArenaTextRef = 0xfd;
  // Container tag bits: absent; block in an arena; holding an arena reference.
  static constexpr std::uint8_t kAbsent = 1;
  static constexpr std::uint8_t kInArena = 2;
  static constexpr std::uint8_t kHoldsRef = 4;
  static constexpr std::size_t kInlineText = 14;

  void Reset() noexcept {
    for (auto& b : bytes_) b = 0;
  }
  // Whether a long text or a present, non-empty container is held.
  bool OwnsMemory() const noexcept {
    return kind() >= Kind::kText && (kind() != Kind::kText || bytes_[1] > kInlineText) && Pointer<void>() != nullptr;
  }
  // The arena holding this text's bytes or container's block, or null.
  detail::Arena* ArenaOf() const noexcept;
  // A value in an arena that holds no reference to it: valid only inside
  // its arena's tree.
  bool IsBorrowed() const noexcept {
    if (kind() == Kind::kText) return bytes_[1] == kArenaText;
    return kind() >= Kind::kArray && (bytes_[1] & (kInArena | kHoldsRef)) == kInArena;
  }
  // Turns a borrowed value into one that holds a reference to its arena.
  void TakeArenaRef() noexcept;
  // Records that this arena container may be changed through a reference.
  void MarkMutable() const noexcept;
  std::string_view HeapText() const noexcept;
  void Release() noexcept;
  void CopyFrom(const Value& other);
  // Sorts members by key, keeping the last of each repeated key; relocates
  // members bytewise. Returns the number kept.
  static std::size_t SortMembers(std::span<Member> members);
  // The same, relocating the kept members from `from` into `to` (room for
  // from.size()) in order. With `slots` (room for from.size(), and at most
  // 256 members), slots[i] receives the place of member i when no key repeats.
  static std::size_t SortMembersInto(std::span<Member> from, Member* to, std::uint8_t* slots = nullptr);
  // A text's first eight bytes, big-endian and zero-padded; 0 for other kinds.
  std::uint64_t TextPrefix() const noexcept;
  template <typename T>
  T* Pointer() const noexcept {
    T* pointer;
    std::memcpy(&pointer, bytes_ + 8, sizeof pointer);  // NOLINT(bugprone-sizeof-expression): the pointer is stored
    return pointer;
  }
  template <typename T>
  void SetPointer(T* pointer) noexcept {
    std::memcpy(bytes_ + 8, &pointer, sizeof pointer);  // NOLINT(bugprone-sizeof-expression): the pointer is stored
  }
  template <class Storage>
  Storage& EnsureBlock(Kind kind, Value (*make)() noexcept, std::size_t room);
  ItemBlock& EnsureArray(std::size_t room);
  MemberBlock& EnsureObject(std::size_t room);
  static Value FromMemberBlock(MemberBlock* block);
  static void DestroyTree(Value& root) noexcept;

  // [0] kind, [1] tag (inline text length or text tag; container bits), [2..16)
  // inline text bytes, zero after the text (so equal texts have equal bytes),
  // or [2..8) a heap text's length; [8..16) also the number, boolean or pointer.
  alignas(8) unsigned char bytes_[16];
};

// An object member: key (always a text) and value.
struct Member {
  Value key;
  Value value;
  std::string_view Key() const noexcept { return key.AsText(); }
  friend bool operator==(const Member& a, const Member& b) noexcept = default;
};

}  // namespace json
