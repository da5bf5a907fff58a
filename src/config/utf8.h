// UTF-8 encoding of code points decoded from escapes in configuration files.
#pragma once

#include <cstdint>
#include <string>

namespace config {

// Appends `code` as UTF-8; surrogates and values above U+10FFFF become U+FFFD.
void AppendUtf8(std::string& out, std::uint32_t code);

}  // namespace config
