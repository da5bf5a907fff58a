#include "cli/quote.h"

#include "text/controls.h"
#include "text/utf8.h"

namespace cli {
namespace {

// Whether `text` is UTF-8 without back quotes, byte-order marks and control
// characters (text/controls.h): inside back quotes nothing is escaped, and
// these words may come from anyone.
bool CanBackquote(std::string_view text) {
  while (!text.empty()) {
    const text::Decoded decoded = text::DecodeUtf8(text);
    const std::uint32_t cp = decoded.code_point;
    if (decoded.length == 0 || cp == '`' || cp == 0xFEFF || text::IsControl(cp)) return false;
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
