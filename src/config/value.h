// A configuration value read from a file: null, text, integer, float,
// boolean, date, list or map.
//
// Contract:
// - A Value is a cheap handle on an immutable node; copies share the node,
//   so one subtree may appear at many places (aliases) without being copied.
// - Maps are ordered by key bytes; the readers store keys in lower case.
// - Readers reject files nested deeper than kMaxDepth, so destroying a tree
//   never recurses deeper than that on the machine stack.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace config {

// Deepest nesting of lists and maps that a configuration file may have,
// counting the top-level map as the first level (so "a: [[1]]" has three).
// Each reader, and destroying what it built, fits in a 128 KiB stack at this
// depth; the tightest is toml++, whose parser recurses per nested value.
inline constexpr std::size_t kMaxDepth = 64;

// An integer of the range int64 ∪ uint64, held as sign and magnitude.
struct Integer {
  bool negative = false;
  std::uint64_t magnitude = 0;
};

// A calendar date and time of day with a fixed offset from UTC.
struct Date {
  int year = 0;
  int month = 1;
  int day = 1;
  int hour = 0;
  int minute = 0;
  int second = 0;
  int nanosecond = 0;
  int offset_seconds = 0;  // east of UTC
};

class Value {
 public:
  enum class Kind { kNull, kText, kInteger, kFloat, kBool, kDate, kList, kMap };
  using List = std::vector<Value>;
  using Map = std::map<std::string, Value, std::less<>>;

  // null.
  Value() = default;
  static Value Text(std::string text);
  static Value Int(Integer number);
  static Value Int(std::int64_t number);
  static Value Float(double number);
  static Value Bool(bool flag);
  static Value DateTime(Date date);
  static Value ListOf(List items);
  static Value MapOf(Map members);

  Kind kind() const;
  bool IsNull() const { return node_ == nullptr; }

  // Accessors; each returns nullptr when the value is of another kind.
  const std::string* AsText() const;
  const Integer* AsInt() const;
  const double* AsFloat() const;
  const bool* AsBool() const;
  const Date* AsDate() const;
  const List* AsList() const;
  const Map* AsMap() const;

  // The member `key` of a map (matched exactly), or nullptr.
  const Value* Find(std::string_view key) const;

 private:
  struct Node;
  template <typename T>
  static Value Make(T data);
  explicit Value(std::shared_ptr<const Node> node) : node_(std::move(node)) {}
  std::shared_ptr<const Node> node_;
};

// Stores `value` under `key` converted to lower case; a later key that
// differs only in letter case replaces the earlier one.
void SetLowerKey(Value::Map& map, std::string_view key, Value value);

}  // namespace config
