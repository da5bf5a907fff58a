/*
 * Reads Java-style properties text in three stages. LogicalLines joins continued lines and drops
 * comments, ReadProperties splits each line into key and value and decodes both, and the dotted
 * key is then entered in a Tree. Once all lines are in, ToValue turns the tree into nested maps.
 * The tree is needed because a later line may replace a text by a map or the reverse.
 */
#include "config/properties_reader.h"

#include <algorithm>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "text/ascii.h"
#include "text/utf8.h"

namespace config {
namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\f'; }
bool IsLineEnd(char c) { return c == '\n' || c == '\r'; }

// Splits `text` into logical lines, joining continued natural lines. The
// continuation backslashes are removed; escapes are left in place.
std::vector<std::string> LogicalLines(std::string_view text) {
  std::vector<std::string> lines;
  std::size_t pos = 0;
  while (pos < text.size()) {
    while (pos < text.size() && (IsBlank(text[pos]) || IsLineEnd(text[pos]))) ++pos;
    if (pos == text.size()) break;
    bool comment = text[pos] == '#' || text[pos] == '!';
    std::string line;
    for (;;) {
      std::size_t end = pos;
      while (end < text.size() && !IsLineEnd(text[end])) ++end;
      std::string_view natural = text.substr(pos, end - pos);
      // An odd number of trailing backslashes continues the line; an even number is made up of
      // escaped backslashes. So "a\" goes on with the next line and "a\\" does not.
      std::size_t backslashes = 0;
      while (backslashes < natural.size() && natural[natural.size() - 1 - backslashes] == '\\') ++backslashes;
      pos = end;
      // A carriage return and line feed together count as one line end; otherwise the line feed
      // would look like an empty line and end a continuation early.
      if (pos < text.size() && text[pos] == '\r') {
        ++pos;
        if (pos < text.size() && text[pos] == '\n') ++pos;
      } else if (pos < text.size()) {
        ++pos;
      }
      // A comment is never continued, even if it ends in a backslash.
      if (comment || backslashes % 2 == 0) {
        line += natural;
        break;
      }
      line += natural.substr(0, natural.size() - 1);
      while (pos < text.size() && IsBlank(text[pos])) ++pos;
      if (pos == text.size()) break;
    }
    if (!comment) lines.push_back(std::move(line));
  }
  return lines;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Reads the four hex digits of a \u escape at `pos`.
std::optional<unsigned> ReadHex4(std::string_view text, std::size_t pos) {
  if (pos + 4 > text.size()) return std::nullopt;
  unsigned code = 0;
  for (std::size_t i = 0; i < 4; ++i) {
    int d = HexDigit(text[pos + i]);
    if (d < 0) return std::nullopt;
    code = code * 16 + static_cast<unsigned>(d);
  }
  return code;
}

// Decodes the escapes of one key or value.
std::optional<std::string> Unescape(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\') {
      out += text[i];
      continue;
    }
    // A backslash with nothing after it is dropped.
    if (++i == text.size()) break;
    switch (char c = text[i]) {
      case 't': out += '\t'; break;
      case 'n': out += '\n'; break;
      case 'r': out += '\r'; break;
      case 'f': out += '\f'; break;
      case 'u': {
        auto code = ReadHex4(text, i + 1);
        if (!code) return std::nullopt;
        // Leaves i on the last hex digit, as the loop adds one more.
        i += 4;
        if (*code >= 0xD800 && *code < 0xDC00 && i + 2 < text.size() && text[i + 1] == '\\' && text[i + 2] == 'u') {
          auto low = ReadHex4(text, i + 3);
          if (low && *low >= 0xDC00 && *low < 0xE000) {
            *code = 0x10000 + ((*code - 0xD800) << 10) + (*low - 0xDC00);
            i += 6;
          }
        }
        text::AppendUtf8OrReplacement(out, *code);
        break;
      }
      // The backslash goes and the character stays, so \: gives ":".
      default: out += c; break;
    }
  }
  return out;
}

// A mutable tree of dotted keys.
struct Tree {
  std::optional<std::string> leaf;
  std::map<std::string, Tree, std::less<>> children;
};

Value ToValue(const Tree& tree) {
  if (tree.leaf) return Value::Text(*tree.leaf);
  Value::Map map;
  for (const auto& [key, child] : tree.children) map.emplace(key, ToValue(child));
  return Value::MapOf(std::move(map));
}

}  // namespace

ReadResult ReadProperties(std::string_view text) {
  Tree root;
  for (const std::string& line : LogicalLines(text)) {
    std::string_view rest = line;
    std::size_t end = 0;
    while (end < rest.size() && rest[end] != '=' && rest[end] != ':' && !IsBlank(rest[end])) {
      end += rest[end] == '\\' ? 2 : 1;
    }
    end = std::min(end, rest.size());
    std::string_view raw_key = rest.substr(0, end);
    std::size_t pos = end;
    while (pos < rest.size() && IsBlank(rest[pos])) ++pos;
    // At most one separator is consumed: "a = = b" has the value "= b". A line with a key alone
    // gets an empty value.
    if (pos < rest.size() && (rest[pos] == '=' || rest[pos] == ':')) ++pos;
    while (pos < rest.size() && IsBlank(rest[pos])) ++pos;
    auto key = Unescape(raw_key);
    auto value = Unescape(rest.substr(pos));
    if (!key || !value) return ReadFailure("properties: malformed \\uxxxx encoding");

    // Walk the dotted levels, replacing leaves that are in the way; the
    // top-level map is the first level, each dot opens one more.
    Tree* node = &root;
    std::size_t level = 1;
    // A view into `key`, which was decoded first, so a dot written as an escape splits the key as
    // well.
    std::string_view remaining = *key;
    for (;;) {
      std::size_t dot = remaining.find('.');
      std::string part = text::LowerAscii(remaining.substr(0, dot));
      // After "a=1", the line "a.b=2" drops the text "1" so that "a" can become a map.
      node->leaf.reset();
      node = &node->children[part];
      if (dot == std::string_view::npos) break;
      // For "a.b.c" the two dots raise the level to 3. The limit also bounds the recursion in
      // ToValue.
      if (++level > kMaxDepth) return ReadFailure("properties: key nested too deeply");
      remaining.remove_prefix(dot + 1);
    }
    // The reverse case: a later "a=3" discards everything stored below "a".
    node->children.clear();
    node->leaf = std::move(*value);
  }
  Value::Map values;
  for (const auto& [key, child] : root.children) values.emplace(key, ToValue(child));
  return values;
}

}  // namespace config
