/*
 * Builds and reads the immutable nodes behind Value. The factories go through Make, which moves
 * the data into a new shared node; the accessors look into that node and give nullptr for null or
 * another kind. Null is simply a handle without a node. A pointer from an accessor stays valid
 * only while some Value still holds the node.
 */
#include "config/value.h"

#include <utility>
#include <variant>

#include "text/ascii.h"

namespace config {

struct Value::Node {
  // kind() maps these alternatives by position, so changing their order means changing its switch
  // as well.
  std::variant<std::string, Integer, double, bool, Date, List, Map> data;
};

template <typename T>
Value Value::Make(T data) {
  auto node = std::make_shared<Node>();
  node->data = std::move(data);
  // The node becomes const here, once filled, so no handle can change what others share.
  return Value(std::shared_ptr<const Node>(std::move(node)));
}

Value Value::Text(std::string text) { return Make(std::move(text)); }
Value Value::Int(Integer number) { return Make(number); }
Value Value::Int(std::int64_t number) {
  Integer i;
  // As an example, -42 converts to 2^64 - 42, and 0 minus that wraps round to 42.
  i.negative = number < 0;
  // Negate in unsigned arithmetic so that the smallest int64 is exact.
  i.magnitude = i.negative ? 0 - static_cast<std::uint64_t>(number) : static_cast<std::uint64_t>(number);
  return Int(i);
}
Value Value::Float(double number) { return Make(number); }
Value Value::Bool(bool flag) { return Make(flag); }
Value Value::DateTime(Date date) { return Make(date); }
Value Value::ListOf(List items) { return Make(std::move(items)); }
Value Value::MapOf(Map members) { return Make(std::move(members)); }

Value::Kind Value::kind() const {
  if (!node_) return Kind::kNull;
  switch (node_->data.index()) {
    case 0: return Kind::kText;
    case 1: return Kind::kInteger;
    case 2: return Kind::kFloat;
    case 3: return Kind::kBool;
    case 4: return Kind::kDate;
    case 5: return Kind::kList;
    default: return Kind::kMap;
  }
}

const std::string* Value::AsText() const { return node_ ? std::get_if<std::string>(&node_->data) : nullptr; }
const Integer* Value::AsInt() const { return node_ ? std::get_if<Integer>(&node_->data) : nullptr; }
const double* Value::AsFloat() const { return node_ ? std::get_if<double>(&node_->data) : nullptr; }
const bool* Value::AsBool() const { return node_ ? std::get_if<bool>(&node_->data) : nullptr; }
const Date* Value::AsDate() const { return node_ ? std::get_if<Date>(&node_->data) : nullptr; }
const Value::List* Value::AsList() const { return node_ ? std::get_if<List>(&node_->data) : nullptr; }
const Value::Map* Value::AsMap() const { return node_ ? std::get_if<Map>(&node_->data) : nullptr; }

const Value* Value::Find(std::string_view key) const {
  const Map* map = AsMap();
  if (!map) return nullptr;
  auto it = map->find(key);
  // nullptr means that the key is missing; a key stored with null gives a pointer to a null Value.
  return it == map->end() ? nullptr : &it->second;
}

void SetLowerKey(Value::Map& map, std::string_view key, Value value) {
  map.insert_or_assign(text::LowerAscii(key), std::move(value));
}

}  // namespace config
