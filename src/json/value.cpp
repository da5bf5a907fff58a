#include "json/value.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <utility>

namespace json {

namespace {

// A long text lives in one heap block: its length, then its bytes.
struct HeapText {
  std::size_t length;
  char* Bytes() noexcept { return reinterpret_cast<char*>(this + 1); }
};

HeapText* NewHeapText(std::string_view text) {
  void* block = std::malloc(sizeof(HeapText) + text.size());
  if (block == nullptr) throw std::bad_alloc();
  auto* heap = ::new (block) HeapText{text.size()};
  if (!text.empty()) std::memcpy(heap->Bytes(), text.data(), text.size());
  return heap;
}

bool KeyLess(const Member& a, const Member& b) noexcept { return a.Key() < b.Key(); }

}  // namespace

template <typename T>
T* Value::Pointer() const noexcept {
  T* pointer;
  std::memcpy(&pointer, bytes_ + 8, sizeof pointer);
  return pointer;
}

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
    bytes_[1] = kHeapText;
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

Value Value::ArrayOf(std::vector<Value> items) {
  Value v = Array();
  if (!items.empty()) v.SetPointer(std::make_unique<ItemList>(std::move(items)).release());
  return v;
}

Value Value::ObjectFromMembers(std::vector<Member> members) {
  Value v = Object();
  if (members.empty()) return v;
  bool ordered = true;
  for (std::size_t i = 1; i < members.size() && ordered; ++i) {
    ordered = members[i - 1].Key() < members[i].Key();
  }
  if (!ordered) {
    std::stable_sort(members.begin(), members.end(), KeyLess);
    // Keep the last of each run of equal keys.
    std::size_t out = 0;
    for (std::size_t i = 0; i < members.size(); ++i) {
      if (i + 1 < members.size() && members[i].Key() == members[i + 1].Key()) continue;
      if (out != i) members[out] = std::move(members[i]);
      ++out;
    }
    members.erase(members.begin() + static_cast<std::ptrdiff_t>(out), members.end());
  }
  v.SetPointer(std::make_unique<MemberList>(std::move(members)).release());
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

Value::~Value() { Release(); }

void Value::CopyFrom(const Value& other) {
  Reset();
  switch (other.kind()) {
    case Kind::kText:
      if (other.bytes_[1] == kHeapText) {
        bytes_[0] = other.bytes_[0];
        bytes_[1] = kHeapText;
        SetPointer(NewHeapText(other.AsText()));
        return;
      }
      break;
    case Kind::kArray:
      if (auto* items = other.Pointer<ItemList>()) {
        bytes_[0] = other.bytes_[0];
        SetPointer(std::make_unique<ItemList>(*items).release());
        return;
      }
      break;
    case Kind::kObject:
      if (auto* members = other.Pointer<MemberList>()) {
        bytes_[0] = other.bytes_[0];
        SetPointer(std::make_unique<MemberList>(*members).release());
        return;
      }
      break;
    default:
      break;
  }
  std::memcpy(bytes_, other.bytes_, sizeof bytes_);
}

void Value::Release() noexcept {
  switch (kind()) {
    case Kind::kText:
      if (bytes_[1] == kHeapText) std::free(Pointer<HeapText>());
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
  auto detach_children = [&pending](Value& parent) {
    auto detach = [&pending](Value& child) {
      if ((child.IsArray() || child.IsObject()) && child.Pointer<void>() != nullptr) {
        pending.emplace_back();
        std::memcpy(pending.back().bytes_, child.bytes_, sizeof child.bytes_);
        child.Reset();
      }
    };
    if (parent.IsArray()) {
      for (Value& item : *parent.Pointer<ItemList>()) detach(item);
    } else {
      for (Member& member : *parent.Pointer<MemberList>()) detach(member.value);
    }
  };
  auto free_node = [](Value& node) {
    if (node.IsArray()) {
      delete node.Pointer<ItemList>();
    } else {
      delete node.Pointer<MemberList>();
    }
    node.Reset();
  };
  try {
    detach_children(root);
    free_node(root);
    while (!pending.empty()) {
      Value node = std::move(pending.back());
      pending.pop_back();
      detach_children(node);
      free_node(node);
    }
  } catch (...) {
    // Out of memory for the work list: what is left is freed recursively.
    if (root.Pointer<void>() != nullptr) free_node(root);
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

std::string_view Value::AsText() const noexcept {
  if (!IsText()) return {};
  if (bytes_[1] == kHeapText) {
    auto* heap = Pointer<HeapText>();
    return {heap->Bytes(), heap->length};
  }
  return {reinterpret_cast<const char*>(bytes_ + 2), bytes_[1]};
}

std::size_t Value::size() const noexcept {
  if (IsArray()) {
    auto* items = Pointer<ItemList>();
    return items ? items->size() : 0;
  }
  if (IsObject()) {
    auto* members = Pointer<MemberList>();
    return members ? members->size() : 0;
  }
  return 0;
}

std::span<const Value> Value::Items() const noexcept {
  if (!IsArray() || Pointer<ItemList>() == nullptr) return {};
  return *Pointer<ItemList>();
}

std::span<Value> Value::Items() noexcept {
  if (!IsArray() || Pointer<ItemList>() == nullptr) return {};
  return *Pointer<ItemList>();
}

Value::ItemList& Value::EnsureArray() {
  if (!IsArray()) *this = Array();
  bytes_[1] = 0;
  if (Pointer<ItemList>() == nullptr) SetPointer(std::make_unique<ItemList>().release());
  return *Pointer<ItemList>();
}

Value::MemberList& Value::EnsureObject() {
  if (!IsObject()) *this = Object();
  bytes_[1] = 0;
  if (Pointer<MemberList>() == nullptr) SetPointer(std::make_unique<MemberList>().release());
  return *Pointer<MemberList>();
}

void Value::push_back(Value item) { EnsureArray().push_back(std::move(item)); }

std::span<const Member> Value::Members() const noexcept {
  if (!IsObject() || Pointer<MemberList>() == nullptr) return {};
  return *Pointer<MemberList>();
}

const Value* Value::Find(std::string_view key) const noexcept {
  auto members = Members();
  auto it = std::lower_bound(members.begin(), members.end(), key,
                             [](const Member& m, std::string_view k) { return m.Key() < k; });
  if (it == members.end() || it->Key() != key) return nullptr;
  return &it->value;
}

Value* Value::Find(std::string_view key) noexcept {
  return const_cast<Value*>(std::as_const(*this).Find(key));
}

Value& Value::operator[](std::string_view key) {
  MemberList& members = EnsureObject();
  auto it = std::lower_bound(members.begin(), members.end(), key,
                             [](const Member& m, std::string_view k) { return m.Key() < k; });
  if (it == members.end() || it->Key() != key) it = members.insert(it, Member{Value(key), Value()});
  return it->value;
}

bool Value::Erase(std::string_view key) noexcept {
  if (!IsObject() || Pointer<MemberList>() == nullptr) return false;
  MemberList& members = *Pointer<MemberList>();
  auto it = std::lower_bound(members.begin(), members.end(), key,
                             [](const Member& m, std::string_view k) { return m.Key() < k; });
  if (it == members.end() || it->Key() != key) return false;
  members.erase(it);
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
