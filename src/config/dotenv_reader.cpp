/*
 * Scans dotenv text with one cursor, pos_, which the helpers of Scanner share. Run takes a line,
 * checks the name before the "=", then hands the cursor to ReadValue, which consumes the value and
 * leaves its line. Each pass of Run therefore begins at a line start, even after a quoted value
 * that spanned several lines. The first bad line ends the read, and the values gathered so far are
 * dropped.
 */
#include "config/dotenv_reader.h"

#include <algorithm>
#include <optional>
#include <string>

#include "text/ascii.h"

namespace config {
namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v'; }

bool IsNameChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '.';
}

std::string_view Trim(std::string_view text) { return text::Trim(text, " \t\r\f\v"); }

class Scanner {
 public:
  explicit Scanner(std::string_view text) : text_(text) {}

  ReadResult Run() {
    Value::Map values;
    while (pos_ < text_.size()) {
      std::string_view line = Trim(PeekLine());
      if (line.empty() || line.front() == '#') {
        SkipLine();
        continue;
      }
      // The blank after "export" is required, so a name such as "exported" is not cut.
      if (line.starts_with("export") && line.size() > 6 && IsBlank(line[6])) {
        // `line` is a view into text_, so the pointer difference is its offset; setting pos_ from
        // it also steps over leading blanks.
        pos_ = static_cast<std::size_t>(line.data() - text_.data()) + 6;
      } else {
        pos_ = static_cast<std::size_t>(line.data() - text_.data());
      }
      std::size_t line_end = LineEnd();
      // The search runs over the whole text, so an "=" beyond line_end belongs to a later line and
      // must not count.
      std::size_t equals = text_.find('=', pos_);
      if (equals == std::string_view::npos || equals > line_end) return ReadFailure("dotenv: missing '='");
      std::string_view name = Trim(text_.substr(pos_, equals - pos_));
      if (name.empty()) return ReadFailure("dotenv: empty name");
      for (char c : name) {
        if (!IsNameChar(c)) return ReadFailure("dotenv: invalid name '" + std::string(name) + "'");
      }
      pos_ = equals + 1;
      auto value = ReadValue();
      if (!value) return ReadFailure("dotenv: unterminated or malformed value");
      SetLowerKey(values, name, Value::Text(std::move(*value)));
    }
    return values;
  }

 private:
  std::size_t LineEnd() const {
    std::size_t end = text_.find('\n', pos_);
    return end == std::string_view::npos ? text_.size() : end;
  }
  std::string_view PeekLine() const { return text_.substr(pos_, LineEnd() - pos_); }
  // The clamp matters on a last line without a line feed: LineEnd() + 1 would pass the end, and
  // substr throws for a start beyond the size.
  void SkipLine() { pos_ = std::min(text_.size(), LineEnd() + 1); }

  // Checks that only blanks and a comment remain on the line, then leaves it.
  bool FinishLine() {
    std::string_view rest = Trim(PeekLine());
    if (!rest.empty() && rest.front() != '#') return false;
    SkipLine();
    return true;
  }

  std::optional<std::string> ReadValue() {
    while (pos_ < text_.size() && text_[pos_] != '\n' && IsBlank(text_[pos_])) ++pos_;
    if (pos_ < text_.size() && (text_[pos_] == '\'' || text_[pos_] == '"')) {
      char quote = text_[pos_++];
      std::string value;
      for (;;) {
        if (pos_ >= text_.size()) return std::nullopt;
        char c = text_[pos_++];
        if (c == quote) break;
        if (quote == '"' && c == '\\' && pos_ < text_.size()) {
          char e = text_[pos_++];
          switch (e) {
            case 'n': value += '\n'; break;
            case 'r': value += '\r'; break;
            case 't': value += '\t'; break;
            case '"':
            case '\\':
            case '$': value += e; break;
            default:
              // An unknown escape keeps its backslash, so \d stays two characters.
              value += '\\';
              value += e;
              break;
          }
          continue;
        }
        value += c;
      }
      if (!FinishLine()) return std::nullopt;
      return value;
    }
    std::string_view line = PeekLine();
    // Starts at 1 because it looks at the character before: "a#b #c" is cut to "a#b ", which the
    // final Trim shortens to "a#b".
    for (std::size_t i = 1; i < line.size(); ++i) {
      if (line[i] == '#' && IsBlank(line[i - 1])) {
        line = line.substr(0, i);
        break;
      }
    }
    if (!line.empty() && line.front() == '#') line = {};
    SkipLine();
    return std::string(Trim(line));
  }

  std::string_view text_;
  std::size_t pos_ = 0;
};

}  // namespace

ReadResult ReadDotenv(std::string_view text) { return Scanner(text).Run(); }

}  // namespace config
