#include "config/hcl_reader.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <system_error>
#include <vector>

#include "config/decimal.h"
#include "text/ascii.h"
#include "text/utf8.h"

namespace config {
namespace {

using text::IsDigit;
bool IsIdentStart(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || static_cast<unsigned char>(c) >= 0x80;
}
bool IsIdentChar(char c) { return IsIdentStart(c) || IsDigit(c) || c == '-' || c == '.'; }

class Parser {
 public:
  explicit Parser(std::string_view text) : text_(text) {}

  ReadResult Run() {
    auto body = ParseBody(false, 1);
    if (!body) return ReadFailure("hcl: " + error_ + " at offset " + std::to_string(pos_));
    return std::move(*body);
  }

 private:
  bool AtEnd() const { return pos_ >= text_.size(); }
  // Gives '\0' past the end, so callers can compare characters without testing AtEnd first. A loop
  // that consumes whatever is not a given character still needs AtEnd, or it would not stop.
  char Peek(std::size_t ahead = 0) const { return pos_ + ahead < text_.size() ? text_[pos_ + ahead] : '\0'; }

  template <typename T = bool>
  std::optional<T> Fail(std::string message) {
    // Keeps the first message: the innermost parser reports the precise cause, and a later one
    // must not replace it.
    if (error_.empty()) error_ = std::move(message);
    return std::nullopt;
  }

  // Skips blanks and comments, and line ends too when `newlines`.
  bool SkipSpace(bool newlines) {
    while (!AtEnd()) {
      char c = Peek();
      if (c == ' ' || c == '\t' || c == '\r' || (newlines && c == '\n')) {
        ++pos_;
      } else if (c == '#' || (c == '/' && Peek(1) == '/')) {
        while (!AtEnd() && Peek() != '\n') ++pos_;
      } else if (c == '/' && Peek(1) == '*') {
        std::size_t end = text_.find("*/", pos_ + 2);
        // Fail returns an empty optional, so has_value() turns it into the false that the bool
        // methods return.
        if (end == std::string_view::npos) return Fail("unterminated comment").has_value();
        pos_ = end + 2;
      } else {
        break;
      }
    }
    return true;
  }

  // After an item: the line must end (or a "," or the closing "}" follow).
  bool EndItem(bool nested) {
    if (!SkipSpace(false)) return false;
    // The terminator is only looked at, not consumed; the loop in ParseBody skips the line end or
    // comma, or closes the body at "}".
    if (AtEnd() || Peek() == '\n' || Peek() == ',' || (nested && Peek() == '}')) return true;
    return Fail("expected a line end after an item").has_value();
  }

  std::optional<std::string> ParseIdentifier() {
    if (!IsIdentStart(Peek())) return Fail<std::string>("expected an identifier");
    std::size_t start = pos_;
    while (!AtEnd() && IsIdentChar(Peek())) ++pos_;
    return std::string(text_.substr(start, pos_ - start));
  }

  std::optional<std::string> ParseKey() {
    if (Peek() == '"') return ParseString();
    return ParseIdentifier();
  }

  // Parses items until the end of the text, or until "}" when `nested`,
  // into the map of nesting level `level` (the top level is 1).
  std::optional<Value::Map> ParseBody(bool nested, std::size_t level) {
    if (level > kMaxDepth) return Fail<Value::Map>("nesting too deep");
    // Attributes go straight into the result, while blocks are collected by type until the body
    // ends, since a type can occur many times. `defined` holds attribute keys as written, whereas
    // both maps use lower-case keys.
    Value::Map attributes;
    std::map<std::string, Value::List> blocks;
    std::set<std::string> defined;
    for (;;) {
      if (!SkipSpace(true)) return std::nullopt;
      if (AtEnd()) {
        if (nested) return Fail<Value::Map>("unclosed '{'");
        break;
      }
      // Commas are skipped like blanks, which lets the same loop read a one-line object such as {a
      // = 1, b = 2}.
      if (Peek() == ',') {
        ++pos_;
        continue;
      }
      if (Peek() == '}') {
        if (!nested) return Fail<Value::Map>("unexpected '}'");
        ++pos_;
        break;
      }
      auto key = ParseKey();
      if (!key) return std::nullopt;
      std::string lower = text::LowerAscii(*key);
      if (!SkipSpace(false)) return std::nullopt;
      // Only a "=" or ":" tells an attribute from a block, so the key is read first and the choice
      // is made here.
      if (Peek() == '=' || Peek() == ':') {
        ++pos_;
        if (!SkipSpace(true)) return std::nullopt;
        auto value = ParseExpression(level + 1);
        if (!value || !EndItem(nested)) return std::nullopt;
        // Repeats are found by the spelling in the text: "a" twice fails, but "A" and "a" are two
        // definitions and the later value is stored under "a".
        if (!defined.insert(*key).second || blocks.contains(lower)) {
          return Fail<Value::Map>("attribute '" + *key + "' defined twice");
        }
        attributes.insert_or_assign(lower, std::move(*value));
        continue;
      }
      // Each label adds a map level between the list and the body. For a top-level block with one
      // label the list is level 2, the label's map 3 and the body 4, which is 1 + 2 + 1.
      std::vector<std::string> labels;
      while (Peek() == '"' || IsIdentStart(Peek())) {
        auto label = ParseKey();
        if (!label || !SkipSpace(false)) return std::nullopt;
        labels.push_back(text::LowerAscii(*label));
      }
      if (Peek() != '{') return Fail<Value::Map>("expected '=' or a block");
      ++pos_;
      // The block goes into a list, inside one map per label.
      auto body = ParseBody(true, level + 2 + labels.size());
      if (!body || !EndItem(nested)) return std::nullopt;
      if (defined.contains(*key)) return Fail<Value::Map>("block '" + *key + "' defined as an attribute");
      Value block = Value::MapOf(std::move(*body));
      // Wraps from the last label to the first so that the first ends up outermost: labels a and b
      // give {a: {b: body}}.
      for (auto label = labels.rbegin(); label != labels.rend(); ++label) {
        Value::Map wrapper;
        wrapper.emplace(*label, std::move(block));
        block = Value::MapOf(std::move(wrapper));
      }
      // Blocks of one type are appended in text order and not merged, even when their labels are
      // equal.
      blocks[lower].push_back(std::move(block));
    }
    for (auto& [type, list] : blocks) {
      // Catches the pairs that the checks in the loop miss because they differ in case, such as
      // attribute "A" with block "a".
      if (attributes.contains(type)) return Fail<Value::Map>("block '" + type + "' defined as an attribute");
      attributes.emplace(type, Value::ListOf(std::move(list)));
    }
    return attributes;
  }

  // Parses an expression; a list or object would have nesting level `level`.
  std::optional<Value> ParseExpression(std::size_t level) {
    char c = Peek();
    if (c == '"') {
      auto text = ParseString();
      if (!text) return std::nullopt;
      return Value::Text(std::move(*text));
    }
    if (c == '<' && Peek(1) == '<') {
      auto text = ParseHeredoc();
      if (!text) return std::nullopt;
      return Value::Text(std::move(*text));
    }
    if (c == '[') return ParseList(level);
    if (c == '{') {
      // ParseBody expects the cursor behind the "{" and consumes the matching "}" itself.
      ++pos_;
      auto members = ParseBody(true, level);
      if (!members) return std::nullopt;
      return Value::MapOf(std::move(*members));
    }
    if (c == '-' || IsDigit(c)) return ParseNumber();
    if (IsIdentStart(c)) {
      // An identifier may contain "." and "-", so the whole of "true.x" is one word here and fails
      // as a variable instead of yielding true.
      auto word = ParseIdentifier();
      if (!word) return std::nullopt;
      if (*word == "true") return Value::Bool(true);
      if (*word == "false") return Value::Bool(false);
      if (*word == "null") return Value();
      return Fail<Value>("variables are not supported: " + *word);
    }
    return Fail<Value>("expected an expression");
  }

  std::optional<Value> ParseList(std::size_t level) {
    if (level > kMaxDepth) return Fail<Value>("nesting too deep");
    ++pos_;  // '['
    Value::List items;
    for (;;) {
      if (!SkipSpace(true)) return std::nullopt;
      // Testing for "]" before each item accepts both an empty list and a trailing comma: [1, 2,]
      // has two items. A comma with no item before it, as in [,], fails in ParseExpression.
      if (Peek() == ']') break;
      auto item = ParseExpression(level + 1);
      if (!item) return std::nullopt;
      items.push_back(std::move(*item));
      if (!SkipSpace(true)) return std::nullopt;
      if (Peek() == ',') {
        ++pos_;
        continue;
      }
      if (Peek() != ']') return Fail<Value>("expected ',' or ']'");
    }
    ++pos_;  // ']'
    return Value::ListOf(std::move(items));
  }

  std::optional<Value> ParseNumber() {
    std::size_t start = pos_;
    if (Peek() == '-') ++pos_;
    if (!IsDigit(Peek())) return Fail<Value>("expected a number");
    while (IsDigit(Peek())) ++pos_;
    bool integral = true;
    // The point counts as a fraction only with a digit behind it. In "1." it is left in place and
    // then rejected below, because "." is an identifier character.
    if (Peek() == '.' && IsDigit(Peek(1))) {
      integral = false;
      ++pos_;
      while (IsDigit(Peek())) ++pos_;
    }
    if (Peek() == 'e' || Peek() == 'E') {
      integral = false;
      ++pos_;
      if (Peek() == '+' || Peek() == '-') ++pos_;
      if (!IsDigit(Peek())) return Fail<Value>("malformed exponent");
      while (IsDigit(Peek())) ++pos_;
    }
    // Rejects text glued to the number, such as 12ab or 1-2, which would otherwise be cut short
    // without notice.
    if (IsIdentChar(Peek())) return Fail<Value>("malformed number");
    std::string_view digits = text_.substr(start, pos_ - start);
    const char* first = digits.data();
    const char* last = first + digits.size();
    if (integral) {
      std::int64_t number = 0;
      auto [end, ec] = std::from_chars(first, last, number);
      // An integer outside the 64-bit range does not fail here but falls through to the decimal
      // reader: 9223372036854775807 stays an integer, 9223372036854775808 becomes a float.
      if (ec == std::errc() && end == last) return Value::Int(number);
    }
    // One too small for a double is zero of its sign.
    std::optional<double> number = ReadDecimal(digits);
    if (!number) return Fail<Value>("number out of range");
    return Value::Float(*number);
  }

  // Reads exactly `count` digits at the cursor; callers ask for 4 or 8, and 8 hex digits just fill
  // the 32 bits of `code`.
  std::optional<std::uint32_t> ReadHex(std::size_t count) {
    std::uint32_t code = 0;
    for (std::size_t i = 0; i < count; ++i) {
      char c = Peek();
      int d = IsDigit(c) ? c - '0' : (c >= 'a' && c <= 'f') ? c - 'a' + 10 : (c >= 'A' && c <= 'F') ? c - 'A' + 10 : -1;
      if (d < 0) return Fail<std::uint32_t>("malformed unicode escape");
      code = code * 16 + static_cast<std::uint32_t>(d);
      ++pos_;
    }
    return code;
  }

  // Copies a "${...}" or "%{...}" template sequence as written.
  bool CopyTemplate(std::string& out) {
    std::size_t start = pos_;
    pos_ += 2;
    // Counts the "{" already passed, so the loop ends at the brace that closes the template.
    // Braces within quotes are not counted: in ${f("}")} the first "}" is text.
    std::size_t braces = 1;
    bool in_string = false;
    while (braces > 0) {
      if (AtEnd()) return Fail("unterminated template").has_value();
      char c = text_[pos_++];
      if (in_string) {
        // Steps over the escaped character so that \" does not end the inner string.
        if (c == '\\') ++pos_;
        else if (c == '"') in_string = false;
        else if (c == '\n') return Fail("newline in a string").has_value();
      } else if (c == '"') {
        in_string = true;
      } else if (c == '{') {
        ++braces;
      } else if (c == '}') {
        --braces;
      }
    }
    if (pos_ > text_.size()) return Fail("unterminated template").has_value();
    out += text_.substr(start, pos_ - start);
    return true;
  }

  std::optional<std::string> ParseString() {
    ++pos_;  // opening quote
    std::string out;
    for (;;) {
      if (AtEnd()) return Fail<std::string>("unterminated string");
      char c = text_[pos_];
      if (c == '"') {
        ++pos_;
        return out;
      }
      if (c == '\n') return Fail<std::string>("newline in a string");
      // The doubled sign must be tested before the template case. For $${a} this writes "${" and
      // moves past three characters, and the rest is read as ordinary text, so no closing brace is
      // demanded.
      if ((c == '$' || c == '%') && Peek(1) == c && Peek(2) == '{') {
        out += c;
        out += '{';
        pos_ += 3;
        continue;
      }
      if ((c == '$' || c == '%') && Peek(1) == '{') {
        if (!CopyTemplate(out)) return std::nullopt;
        continue;
      }
      if (c != '\\') {
        out += c;
        ++pos_;
        continue;
      }
      ++pos_;
      // At the end of the text this gives '\0', which no case matches, so a trailing backslash
      // fails as an invalid escape.
      char e = Peek();
      ++pos_;
      switch (e) {
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case '"': out += '"'; break;
        case '\\': out += '\\'; break;
        case 'u':
        case 'U': {
          auto code = ReadHex(e == 'u' ? 4 : 8);
          if (!code) return std::nullopt;
          text::AppendUtf8OrReplacement(out, *code);
          break;
        }
        default: return Fail<std::string>("invalid escape");
      }
    }
  }

  std::optional<std::string> ParseHeredoc() {
    pos_ += 2;  // "<<"
    // An identifier cannot start with "-", so the sign can only be the indentation flag.
    bool indented = Peek() == '-';
    if (indented) ++pos_;
    auto marker = ParseIdentifier();
    if (!marker) return std::nullopt;
    if (Peek() == '\r') ++pos_;
    if (Peek() != '\n') return Fail<std::string>("heredoc marker must end its line");
    ++pos_;
    std::vector<std::string_view> lines;
    for (;;) {
      if (AtEnd()) return Fail<std::string>("unterminated heredoc");
      std::size_t end = text_.find('\n', pos_);
      if (end == std::string_view::npos) end = text_.size();
      std::string_view line = text_.substr(pos_, end - pos_);
      std::string_view trimmed = text::TrimEnd(text::TrimStart(line), " \t\r");
      if (trimmed == *marker) {
        // Stops at the line feed, not behind it, so that EndItem still finds the line end it
        // requires after an attribute.
        pos_ = end;
        break;
      }
      lines.push_back(line);
      pos_ = std::min(end + 1, text_.size());
      if (end == text_.size()) return Fail<std::string>("unterminated heredoc");
    }
    // npos stands for "no line with text seen" and is also the largest value, so the first min
    // replaces it. Lines of only spaces and tabs do not count: indents of 4 and 2 around an empty
    // line give 2.
    std::size_t indent = std::string_view::npos;
    if (indented) {
      for (std::string_view line : lines) {
        std::size_t blanks = line.find_first_not_of(" \t");
        if (blanks != std::string_view::npos) indent = std::min(indent, blanks);
      }
    }
    std::string out;
    for (std::string_view line : lines) {
      // The inner min protects lines shorter than the common indentation, which just become empty.
      if (indented && indent != std::string_view::npos) line.remove_prefix(std::min(indent, line.size()));
      out += line;
      out += '\n';
    }
    return out;
  }

  std::string_view text_;
  std::size_t pos_ = 0;
  std::string error_;
};

}  // namespace

ReadResult ReadHcl(std::string_view text) { return Parser(text).Run(); }

}  // namespace config
