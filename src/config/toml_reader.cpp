/*
 * Reads TOML text into maps of Value in three steps. NestingScan first bounds the nesting on the
 * raw text, toml++ then parses it, and ConvertTable and Convert walk the parsed tree, calling each
 * other for nested tables and passing "too deep" upwards as nullopt. ReadToml runs the steps in
 * that order and turns a failure in any of them into a failed ReadResult whose text starts with
 * "toml: ".
 */
#include "config/toml_reader.h"

// The header-only build keeps the program free of another shared library.
#define TOML_HEADER_ONLY 1
// Only parsing is used, so the printing half is left out. Both macros must stand before the
// include to take effect.
#define TOML_ENABLE_FORMATTERS 0
#include <toml++/toml.h>

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "config/to_text.h"

namespace config {
namespace {

Date FromToml(const toml::date& d, const toml::time& t, int offset_seconds) {
  Date date;
  date.year = d.year;
  date.month = d.month;
  date.day = d.day;
  date.hour = t.hour;
  date.minute = t.minute;
  date.second = t.second;
  date.nanosecond = static_cast<int>(t.nanosecond);
  date.offset_seconds = offset_seconds;
  return date;
}

std::string TimeText(const toml::time& t) {
  Date date = FromToml(toml::date{0, 1, 1}, t, 0);
  // "0000-01-01 " + time + " +0000 UTC": keep the time of day only.
  std::string text = DateText(date);
  // The prefix is 11 characters long and the suffix 10. For 07:30 the whole text has 29, so 29 -
  // 21 = 8 remain: "07:30:00".
  return text.substr(11, text.size() - 11 - 10);
}

// toml++ walks nested tables recursively, and dotted keys nest tables
// without bound, so the text's nesting is bounded before it is parsed.
class NestingScan {
 public:
  explicit NestingScan(std::string_view text) : text_(text) {}

  // True when no key can end up deeper than `limit` levels.
  bool Within(std::size_t limit) {
    // The depth of a key is header + nested + its own parts. Under [a.b], "c.d = [[1]]" starts at
    // 2; the first bracket adds 2 + 1 for the key and itself, the second adds 1, which makes 6.
    std::size_t header = 0;
    std::vector<std::size_t> open;  // depth added by each open "[" or "{"
    std::size_t nested = 0;
    std::size_t last_key = 0;
    bool line_start = true;
    while (pos_ < text_.size()) {
      char c = text_[pos_];
      if (c == '\n') {
        line_start = true;
        ++pos_;
        continue;
      }
      if (c == ' ' || c == '\t' || c == '\r') {
        ++pos_;
        continue;
      }
      if (c == '#') {
        while (pos_ < text_.size() && text_[pos_] != '\n') ++pos_;
        continue;
      }
      bool at_line_start = line_start;
      line_start = false;
      // A bracket opens a header only when it comes first on its line and outside any open
      // bracket; within a multi-line array it starts a nested array.
      if (c == '[' && at_line_start && open.empty()) {
        pos_ += text_.substr(pos_, 2) == "[[" ? 2 : 1;
        SkipBlanks();
        // Header names are full paths from the root, so the new count replaces the old one.
        header = Run();
        if (header > limit) return false;
        continue;
      }
      if (c == '[' || c == '{') {
        ++pos_;
        // The key's parts are charged to its bracket, so the closing bracket can take both back at
        // once.
        open.push_back(last_key + 1);
        nested += last_key + 1;
        // Cleared so that brackets inside this one do not count the key again.
        last_key = 0;
        if (header + nested > limit) return false;
        continue;
      }
      if (c == ']' || c == '}') {
        ++pos_;
        // The closing bracket of a header arrives here with nothing open and changes nothing.
        if (!open.empty()) {
          nested -= open.back();
          open.pop_back();
        }
        continue;
      }
      if (IsKeyStart(c)) {
        // Values pass through here too. Strings are consumed whole, so brackets inside them do not
        // count, and only a run followed by '=' is taken as a key.
        std::size_t parts = Run();
        SkipBlanks();
        if (pos_ < text_.size() && text_[pos_] == '=') {
          last_key = parts;
          if (header + nested + parts > limit) return false;
        }
        continue;
      }
      ++pos_;
    }
    return true;
  }

 private:
  static bool IsBare(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-' ||
           c == '+';
  }
  static bool IsKeyStart(char c) { return IsBare(c) || c == '"' || c == '\''; }

  void SkipBlanks() {
    while (pos_ < text_.size() && (text_[pos_] == ' ' || text_[pos_] == '\t')) ++pos_;
  }

  void SkipString() {
    char quote = text_[pos_];
    // An empty string "" is not mistaken for a triple quote, because all three characters must
    // match.
    bool multi = text_.substr(pos_, 3) == std::string(3, quote);
    pos_ += multi ? 3 : 1;
    while (pos_ < text_.size()) {
      char c = text_[pos_];
      // Only double-quoted strings have escapes. The jump over the escaped character may carry
      // pos_ past the end, so the bounds tests compare by order, not equality.
      if (c == '\\' && quote == '"') {
        pos_ += 2;
      } else if (c == quote && (!multi || text_.substr(pos_, 3) == std::string(3, quote))) {
        pos_ += multi ? 3 : 1;
        return;
      } else if (c == '\n' && !multi) {
        // The line break is left unread so that Within sees a new line start.
        return;
      } else {
        ++pos_;
      }
    }
  }

  // Reads a dotted sequence of bare or quoted parts; returns the part count.
  std::size_t Run() {
    // Dots inside quotes do not split: a . "b.c" counts as two parts.
    std::size_t parts = 0;
    for (;;) {
      if (pos_ >= text_.size()) return parts;
      char c = text_[pos_];
      if (c == '"' || c == '\'') {
        SkipString();
      } else if (IsBare(c)) {
        while (pos_ < text_.size() && IsBare(text_[pos_])) ++pos_;
      } else {
        return parts;
      }
      ++parts;
      SkipBlanks();
      if (pos_ >= text_.size() || text_[pos_] != '.') return parts;
      ++pos_;
      SkipBlanks();
    }
  }

  std::string_view text_;
  std::size_t pos_ = 0;
};

std::optional<Value> Convert(const toml::node& node, std::size_t depth);

std::optional<Value::Map> ConvertTable(const toml::table& table, std::size_t depth) {
  if (depth > kMaxDepth) return std::nullopt;
  Value::Map map;
  for (auto&& [key, child] : table) {
    // The depth is passed on unchanged, as Convert adds the level when the child is a table or an
    // array.
    auto value = Convert(child, depth);
    if (!value) return std::nullopt;
    // TOML treats Key and key as different keys; here they fall together and one value remains.
    SetLowerKey(map, key.str(), std::move(*value));
  }
  return map;
}

std::optional<Value> Convert(const toml::node& node, std::size_t depth) {
  if (const auto* table = node.as_table()) {
    auto map = ConvertTable(*table, depth + 1);
    if (!map) return std::nullopt;
    return Value::MapOf(std::move(*map));
  }
  if (const auto* array = node.as_array()) {
    if (depth + 1 > kMaxDepth) return std::nullopt;
    Value::List items;
    items.reserve(array->size());
    for (const toml::node& child : *array) {
      auto value = Convert(child, depth + 1);
      if (!value) return std::nullopt;
      items.push_back(std::move(*value));
    }
    return Value::ListOf(std::move(items));
  }
  if (const auto* text = node.as_string()) return Value::Text(text->get());
  if (const auto* integer = node.as_integer()) return Value::Int(integer->get());
  if (const auto* number = node.as_floating_point()) return Value::Float(number->get());
  if (const auto* flag = node.as_boolean()) return Value::Bool(flag->get());
  // A date alone becomes midnight with a zero offset.
  if (const auto* date = node.as_date()) return Value::DateTime(FromToml(date->get(), toml::time{0, 0, 0, 0}, 0));
  if (const auto* time = node.as_time()) return Value::Text(TimeText(time->get()));
  if (const auto* stamp = node.as_date_time()) {
    const toml::date_time& dt = stamp->get();
    // toml++ holds the offset in minutes: +05:30 is 330, which gives 19800 seconds.
    int offset = dt.offset ? dt.offset->minutes * 60 : 0;
    return Value::DateTime(FromToml(dt.date, dt.time, offset));
  }
  return Value();
}

}  // namespace

ReadResult ReadToml(std::string_view text) {
  // Must come before the parse, which is the step that recurses on nested input. The limit here is
  // 64 / 2 = 32 levels, lower than the one checked during conversion.
  if (!NestingScan(text).Within(kMaxDepth / 2)) return ReadResult::Fail("toml: nesting too deep");
  try {
    toml::table table = toml::parse(text);
    auto map = ConvertTable(table, 0);
    if (!map) return ReadResult::Fail("toml: nesting too deep");
    ReadResult result;
    result.values = std::move(*map);
    return result;
  } catch (const toml::parse_error& error) {
    // toml::parse_error derives from std::exception, so its handler has to come first to be
    // reached.
    return ReadResult::Fail("toml: " + std::string(error.description()));
  } catch (const std::exception& error) {
    return ReadResult::Fail(std::string("toml: ") + error.what());
  }
}

}  // namespace config
