/*
 * Parses JSON text with the json codec and copies the resulting tree into configuration values by
 * recursion. ReadJson checks the top level before converting, so an empty result from Convert can
 * only mean excessive depth.
 */
#include "config/json_reader.h"

#include <optional>
#include <string>

#include "json/reader.h"
#include "json/value.h"

namespace config {
namespace {

// Converts `value`, which would be a container of nesting level `level`.
std::optional<Value> Convert(const json::Value& value, std::size_t level) {
  switch (value.kind()) {
    case json::Kind::kNull: return Value();
    case json::Kind::kBoolean: return Value::Bool(value.AsBoolean());
    case json::Kind::kNumber: return Value::Float(value.AsNumber());
    case json::Kind::kText: return Value::Text(std::string(value.AsText()));
    case json::Kind::kArray: {
      // Only containers are checked against the limit. In {"a": [1]} the object has level 1 and
      // the array 2; the number is passed level 3 but ignores it, so scalars may sit inside the
      // deepest allowed container.
      if (level > kMaxDepth) return std::nullopt;
      Value::List items;
      items.reserve(value.size());
      for (const json::Value& item : value.Items()) {
        auto converted = Convert(item, level + 1);
        if (!converted) return std::nullopt;
        items.push_back(std::move(*converted));
      }
      return Value::ListOf(std::move(items));
    }
    case json::Kind::kObject: {
      if (level > kMaxDepth) return std::nullopt;
      Value::Map members;
      for (const json::Member& member : value.Members()) {
        auto converted = Convert(member.value, level + 1);
        if (!converted) return std::nullopt;
        SetLowerKey(members, member.Key(), std::move(*converted));
      }
      return Value::MapOf(std::move(members));
    }
  }
  // Reached only if kind() gives none of the listed values; the result is then the same as for
  // null.
  return Value();
}

}  // namespace

ReadResult ReadJson(std::string_view text) {
  std::optional<json::Value> parsed = json::Parse(text);
  if (!parsed) return ReadFailure("json: invalid JSON text");
  if (!parsed->IsObject()) return ReadFailure("json: the top level is not an object");
  auto converted = Convert(*parsed, 1);
  if (!converted) return ReadFailure("json: nesting too deep");
  // The dereference relies on the IsObject check above, since Convert turns an object into a map.
  return *converted->AsMap();
}

}  // namespace config
