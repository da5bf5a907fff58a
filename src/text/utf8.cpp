/*
 * Validates a text by decoding it to its end, and encodes code points that may be invalid.
 */
#include "text/utf8.h"

namespace text {

bool IsUtf8(std::string_view text) noexcept {
  while (!text.empty()) {
    const std::size_t length = DecodeUtf8(text).length;
    if (length == 0) return false;
    text.remove_prefix(length);
  }
  return true;
}

void AppendUtf8OrReplacement(std::string& out, std::uint32_t code_point) {
  // The gap, 0xd800 to 0xdfff, is the surrogates.
  const bool valid = code_point < 0xd800 || (code_point >= 0xe000 && code_point <= 0x10ffff);
  AppendUtf8(out, valid ? code_point : kReplacementCharacter);
}

}  // namespace text
