/*
 * Finds control characters and turns them into visible escapes that can be read back.
 * ControlLength is the one definition of a control character, used by both the test and the
 * escaping. A text without any is returned as it is, even if it looks escaped, so UnescapeControls
 * must not be applied to such a text.
 */
#include "text/controls.h"

namespace text {
namespace {

constexpr char kHex[] = "0123456789abcdef";

// Length of the control character at the start of the non-empty `text`, or 0.
std::size_t ControlLength(std::string_view text) noexcept {
  // Where char is signed, a byte of 0x80 or more would be negative and pass for one below 0x20.
  const auto lead = static_cast<unsigned char>(text[0]);
  if (lead < 0x20 || lead == 0x7f) return 1;
  // U+0080 to U+009F are 0xc2 and then the code's own value; 0xc2 0xa0 is already the no-break
  // space.
  if (lead == 0xc2 && text.size() > 1) {
    const auto second = static_cast<unsigned char>(text[1]);
    if (second >= 0x80 && second < 0xa0) return 2;
  }
  return 0;
}

}  // namespace

bool HasControls(std::string_view text) noexcept {
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (ControlLength(text.substr(i)) != 0) return true;
  }
  return false;
}

std::string EscapeControls(std::string_view text) {
  if (!HasControls(text)) return std::string(text);
  std::string out;
  out.reserve(text.size() + 16);
  while (!text.empty()) {
    const std::size_t length = ControlLength(text);
    if (length == 1) {
      const auto byte = static_cast<unsigned char>(text[0]);
      out += "\\x";
      out += kHex[byte >> 4];
      out += kHex[byte & 0xf];
    } else if (length == 2) {
      const auto code = static_cast<unsigned char>(text[1]);
      out += "\\u00";
      out += kHex[code >> 4];
      out += kHex[code & 0xf];
    } else {
      out += text[0];
      // Only the next byte decides. Two backslashes before a blank become three: the first is
      // doubled because a backslash follows, the second is not.
      if (text[0] == '\\' && text.size() > 1) {
        const char next = text[1];
        if (next == '\\' || next == 'x' || next == 'u' || ControlLength(text.substr(1)) != 0) out += '\\';
      }
      text.remove_prefix(1);
      continue;
    }
    text.remove_prefix(length);
  }
  return out;
}

std::string UnescapeControls(std::string_view escaped) {
  // The value of a lower-case hex digit, as EscapeControls writes them; npos for any other byte.
  auto hex = [](char c) { return std::string_view(kHex).find(c); };
  auto is_hex = [&hex](char c) { return hex(c) != std::string_view::npos; };
  std::string out;
  out.reserve(escaped.size());
  for (std::size_t i = 0; i < escaped.size(); ++i) {
    const std::string_view rest = escaped.substr(i);
    if (rest.starts_with("\\\\")) {
      out += '\\';
      // Skipping the second backslash keeps it from starting an escape: \\x1b reads back as the
      // four characters \x1b.
      ++i;
    } else if (rest.size() >= 4 && rest.starts_with("\\x") && is_hex(rest[2]) && is_hex(rest[3])) {
      out += static_cast<char>(hex(rest[2]) * 16 + hex(rest[3]));
      i += 3;
    } else if (rest.size() >= 6 && rest.starts_with("\\u00") && is_hex(rest[4]) && is_hex(rest[5])) {
      out += '\xc2';
      out += static_cast<char>(hex(rest[4]) * 16 + hex(rest[5]));
      i += 5;
    } else {
      out += escaped[i];
    }
  }
  return out;
}

}  // namespace text
