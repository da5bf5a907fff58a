#include "cli/quote.h"

#include "text/utf8.h"

namespace cli {
namespace {

// Whether `text` is UTF-8 without back quotes, byte-order marks and control
// characters (C0, DEL, C1): inside back quotes nothing is escaped, and these
// words may come from anyone.
bool CanBackquote(std::string_view text) {
  while (!text.empty()) {
    const text::Decoded decoded = text::DecodeUtf8(text);
    const std::uint32_t cp = decoded.code_point;
    if (decoded.length == 0 || cp == '`' || cp == 0xFEFF || cp < 0x20 || (cp >= 0x7F && cp < 0xA0)) return false;
    text.remove_prefix(decoded.length);
  }
  return true;
}

}  // namespace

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
