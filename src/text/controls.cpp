/*
 * Walks a text one character at a time and rewrites what a terminal might act on. CharacterAt
 * decides both how a character is written and how many bytes it takes; HasControls and
 * EscapeControls both rely on it, so they agree on what needs escaping. UnescapeControls goes the
 * other way and reads the digits that AppendHex writes.
 */
#include "text/controls.h"

#include "text/utf8.h"

namespace text {
namespace {

constexpr char kHex[] = "0123456789abcdef";

// How the character at the start of a text is written.
enum class Form {
  kAsIs,
  kByte,       // \xHH
  kCodePoint,  // \uHHHH
};

struct Character {
  Form form = Form::kAsIs;
  std::size_t length = 1;   // bytes
  std::uint32_t value = 0;  // the byte or the code point
};

// The character at the start of the non-empty `text`.
Character CharacterAt(std::string_view text) noexcept {
  const auto lead = static_cast<unsigned char>(text[0]);
  if (lead < 0x80) return {lead < 0x20 || lead == 0x7f ? Form::kByte : Form::kAsIs, 1, lead};
  const Decoded decoded = DecodeUtf8(text);
  // Only the lead byte is consumed, so the next one is judged afresh: a cut-short e2 80 becomes
  // \xe2\x80.
  if (decoded.length == 0) return {Form::kByte, 1, lead};
  return {IsControl(decoded.code_point) ? Form::kCodePoint : Form::kAsIs, decoded.length, decoded.code_point};
}

}  // namespace

void AppendHex(std::string& out, std::uint32_t value, int digits) {
  // Goes from the highest digit down: 0x9b with four digits uses shifts 12, 8, 4 and 0 and gives
  // 009b.
  for (int shift = 4 * (digits - 1); shift >= 0; shift -= 4) out += kHex[(value >> shift) & 0xf];
}

bool IsControl(std::uint32_t code_point) noexcept {
  return code_point < 0x20 || code_point == 0x7f || (code_point >= 0x80 && code_point < 0xa0) ||
         (code_point >= 0x202a && code_point <= 0x202e) || (code_point >= 0x2066 && code_point <= 0x2069);
}

bool HasControls(std::string_view text) noexcept {
  while (!text.empty()) {
    const Character c = CharacterAt(text);
    if (c.form != Form::kAsIs) return true;
    text.remove_prefix(c.length);
  }
  return false;
}

std::string EscapeControls(std::string_view text) {
  if (!HasControls(text)) return std::string(text);
  std::string out;
  out.reserve(text.size() + 16);
  while (!text.empty()) {
    const Character c = CharacterAt(text);
    if (c.form == Form::kByte) {
      out += "\\x";
      AppendHex(out, c.value, 2);
    } else if (c.form == Form::kCodePoint) {
      out += "\\u";
      // Four digits are enough, since IsControl accepts nothing above U+2069.
      AppendHex(out, c.value, 4);
    } else {
      out.append(text.substr(0, c.length));
      if (text[0] == '\\' && text.size() > 1) {
        const char next = text[1];
        // Looks at the character after the backslash. Undoubled, a backslash before ESC would give
        // \\x1b, which reads back as a backslash and the plain text x1b; doubled, it gives \\\x1b.
        if (next == '\\' || next == 'x' || next == 'u' || CharacterAt(text.substr(1)).form != Form::kAsIs) out += '\\';
      }
    }
    text.remove_prefix(c.length);
  }
  return out;
}

std::string UnescapeControls(std::string_view escaped) {
  // The value of `digits` lower-case hex digits, as EscapeControls writes them, at the start of `text`; -1 when
  // they are not there.
  auto hex = [](std::string_view text, std::size_t digits) -> long {
    if (text.size() < digits) return -1;
    long value = 0;
    for (std::size_t i = 0; i < digits; ++i) {
      // Upper-case digits are not found, so \x1B is kept as plain text.
      const std::size_t digit = std::string_view(kHex).find(text[i]);
      if (digit == std::string_view::npos) return -1;
      value = value * 16 + static_cast<long>(digit);
    }
    return value;
  };
  std::string out;
  out.reserve(escaped.size());
  for (std::size_t i = 0; i < escaped.size(); ++i) {
    const std::string_view rest = escaped.substr(i);
    // Tested first so that the second backslash of a pair cannot start an escape.
    if (rest.starts_with("\\\\")) {
      out += '\\';
      ++i;
    } else if (long byte = rest.starts_with("\\x") ? hex(rest.substr(2), 2) : -1; byte >= 0) {
      out += static_cast<char>(byte);
      // The loop's own step takes the fourth byte of \xHH.
      i += 3;
    } else if (long code = rest.starts_with("\\u") ? hex(rest.substr(2), 4) : -1; code >= 0) {
      AppendUtf8OrReplacement(out, static_cast<std::uint32_t>(code));
      i += 5;
    } else {
      out += escaped[i];
    }
  }
  return out;
}

}  // namespace text
