#include "json/tree_builder.h"

#include <cstdint>
#include <cstring>
#include <stdexcept>

#include "json/arena.h"
#include "json/block.h"

namespace json::detail {

TreeBuilder::TreeBuilder(std::size_t text_size) : arena_(Arena::Create(text_size)) {}

TreeBuilder::~TreeBuilder() {
  // Whatever was built and not handed over is borrowed from the arena.
  if (arena_ != nullptr) arena_->Unref();
}

void TreeBuilder::PushText(std::string_view text) {
  if (text.size() <= Value::kInlineText) {
    Push(Value(text));
    return;
  }
  if (static_cast<std::uint64_t>(text.size()) >> 48 != 0) throw std::length_error("json: text too long");
  // The arena, then the bytes.
  auto* memory = static_cast<char*>(arena_->Allocate(sizeof(Arena*) + text.size()));
  std::memcpy(memory, &arena_, sizeof(Arena*));
  char* bytes = memory + sizeof(Arena*);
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
  const std::size_t count = stack_.size() - start;
  Value array = Value::Array();
  if (count != 0) {
    auto* block = Value::ItemBlock::Allocate(count, arena_);
    std::memcpy(static_cast<void*>(block->begin()), stack_.data() + start, count * sizeof(Entry));
    block->size = count;
    array.bytes_[1] = Value::kInArena;
    array.SetPointer(block);
  }
  stack_.resize(start);
  Push(array);
  array.Reset();
}

void TreeBuilder::CloseObject(std::size_t start) {
  const std::size_t count = (stack_.size() - start) / 2;
  Value object = Value::Object();
  if (count != 0) {
    auto* block = Value::MemberBlock::Allocate(count, arena_);
    std::memcpy(static_cast<void*>(block->begin()), stack_.data() + start, count * sizeof(Member));
    block->size = count;
    stack_.resize(start);  // the entries now live in the block
    block->size = Value::SortMembers(block->Elements());
    object.bytes_[1] = Value::kInArena;
    object.SetPointer(block);
  }
  stack_.resize(start);
  Push(object);
  object.Reset();
}

Value TreeBuilder::Finish() {
  Value root;
  std::memcpy(root.bytes_, stack_.back().bytes, sizeof(Entry));
  stack_.pop_back();
  if (root.IsBorrowed()) {
    // The root takes over the builder's reference to the arena.
    if (root.kind() == Kind::kText) {
      root.bytes_[1] = Value::kArenaTextRef;
    } else {
      root.bytes_[1] |= Value::kHoldsRef;
    }
    arena_ = nullptr;
  }
  return root;
}

}  // namespace json::detail
