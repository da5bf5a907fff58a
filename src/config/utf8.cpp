/*
 * Replaces surrogates and values above U+10FFFF before json::AppendUtf8 does the actual encoding.
 */
#include "config/utf8.h"

#include "json/utf8.h"

namespace config {

void AppendUtf8(std::string& out, std::uint32_t code) {
  if ((code >= 0xD800 && code < 0xE000) || code > 0x10FFFF) code = json::kReplacementCharacter;
  json::AppendUtf8(out, code);
}

}  // namespace config
