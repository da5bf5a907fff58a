#include "cli/quote.h"

#include <cstdint>

namespace cli {
namespace {

constexpr char kHex[] = "0123456789abcdef";

// Length of the valid UTF-8 sequence at the start of `s` and its code point,
// or 0 when the first byte does not start one.
size_t DecodeUtf8(std::string_view s, uint32_t& cp) {
  auto b = [&](size_t i) { return static_cast<unsigned char>(s[i]); };
  unsigned char c = b(0);
  if (c < 0x80) {
    cp = c;
    return 1;
  }
  size_t n = c >= 0xF0 && c <= 0xF4 ? 4 : c >= 0xE0 ? (c <= 0xEF ? 3 : 0) : c >= 0xC2 ? 2 : 0;
  if (n == 0 || s.size() < n) return 0;
  cp = c & (0xFF >> (n + 1));
  for (size_t i = 1; i < n; ++i) {
    if ((b(i) & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (b(i) & 0x3F);
  }
  if ((n == 3 && (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF))) ||
      (n == 4 && (cp < 0x10000 || cp > 0x10FFFF))) {
    return 0;
  }
  return n;
}

void AppendEscaped(std::string& out, uint32_t cp, std::string_view raw, char quote) {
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
  if (cp == static_cast<uint32_t>(quote)) {
    out += '\\';
    out += quote;
  } else if (cp < 0x20 || cp == 0x7F) {
    out += "\\x";
    out += kHex[cp >> 4];
    out += kHex[cp & 0xF];
  } else if ((cp >= 0x80 && cp < 0xA0) || cp == 0xAD || cp == 0x2028 || cp == 0x2029 ||
             cp == 0xFEFF) {
    out += "\\u";
    for (int shift = 12; shift >= 0; shift -= 4) out += kHex[(cp >> shift) & 0xF];
  } else {
    out += raw;
  }
}

}  // namespace

std::string Quote(std::string_view text) {
  std::string out = "\"";
  while (!text.empty()) {
    uint32_t cp = 0;
    size_t n = DecodeUtf8(text, cp);
    if (n == 0) {
      auto c = static_cast<unsigned char>(text[0]);
      out += "\\x";
      out += kHex[c >> 4];
      out += kHex[c & 0xF];
      n = 1;
    } else {
      AppendEscaped(out, cp, text.substr(0, n), '"');
    }
    text.remove_prefix(n);
  }
  out += '"';
  return out;
}

std::string QuoteLetter(char letter) {
  std::string out = "'";
  auto c = static_cast<unsigned char>(letter);
  if (c >= 0x80) {
    // A lone byte of a multi-byte character: show its value.
    out += "\\x";
    out += kHex[c >> 4];
    out += kHex[c & 0xF];
  } else {
    AppendEscaped(out, c, std::string_view(&letter, 1), '\'');
  }
  out += '\'';
  return out;
}

bool CanBackquote(std::string_view text) {
  while (!text.empty()) {
    uint32_t cp = 0;
    size_t n = DecodeUtf8(text, cp);
    if (n == 0 || cp == '`' || cp == 0xFEFF || (cp < 0x20 && cp != '\t') || cp == 0x7F) return false;
    text.remove_prefix(n);
  }
  return true;
}

std::string QuoteList(const std::vector<std::string>& words) {
  std::string out = "[";
  for (size_t i = 0; i < words.size(); ++i) {
    if (i) out += ' ';
    out += CanBackquote(words[i]) ? '`' + words[i] + '`' : Quote(words[i]);
  }
  out += ']';
  return out;
}

}  // namespace cli
