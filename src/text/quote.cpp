/*
 * Builds the quoted form one character at a time. Both functions give AppendEscaped their own
 * quote mark, so only the mark in use is escaped, and both write bytes that stand for no character
 * as \xHH.
 */
#include "text/quote.h"

#include <cstdint>

#include "text/controls.h"
#include "text/utf8.h"

namespace text {
namespace {

void AppendHexByte(std::string& out, unsigned char byte) {
  out += "\\x";
  AppendHex(out, byte, 2);
}

// `cp` and `raw` are the same character, decoded and as its original bytes; what needs no escape
// is copied from `raw` without encoding it again.
void AppendEscaped(std::string& out, std::uint32_t cp, std::string_view raw, char quote) {
  switch (cp) {
    case '\a': out += "\\a"; return;
    case '\b': out += "\\b"; return;
    case '\f': out += "\\f"; return;
    case '\n': out += "\\n"; return;
    case '\r': out += "\\r"; return;
    case '\t': out += "\\t"; return;
    case '\v': out += "\\v"; return;
    case '\\': out += "\\\\"; return;
    default: break;
  }
  if (cp == static_cast<std::uint32_t>(quote)) {
    out += '\\';
    out += quote;
  } else if (cp < 0x20 || cp == 0x7f) {
    AppendHexByte(out, static_cast<unsigned char>(cp));
  } else if (IsControl(cp) || cp == 0xad || cp == 0x2028 || cp == 0x2029 || cp == 0xfeff) {
    out += "\\u";
    // Four digits hold every value that gets here, the highest being U+FEFF.
    AppendHex(out, cp, 4);
  } else {
    out += raw;
  }
}

}  // namespace

std::string Quote(std::string_view text) {
  std::string out = "\"";
  while (!text.empty()) {
    const Decoded decoded = DecodeUtf8(text);
    std::size_t length = decoded.length;
    if (length == 0) {
      AppendHexByte(out, static_cast<unsigned char>(text[0]));
      // Skips one byte only, so a valid character right after a stray byte is still recognised.
      length = 1;
    } else {
      AppendEscaped(out, decoded.code_point, text.substr(0, length), '"');
    }
    text.remove_prefix(length);
  }
  out += '"';
  return out;
}

std::string QuoteLetter(char letter) {
  std::string out = "'";
  const auto byte = static_cast<unsigned char>(letter);
  if (byte >= 0x80) {
    // A lone byte of a multi-byte character: show its value.
    AppendHexByte(out, byte);
  } else {
    AppendEscaped(out, byte, std::string_view(&letter, 1), '\'');
  }
  out += '\'';
  return out;
}

}  // namespace text
