// The configuration file formats and their readers.
//
// Contract: the supported format names are exactly the twelve extensions
// below, in lower case, in the order in which a search tries them; each
// maps to one reader.
#pragma once

#include <array>
#include <string_view>

#include "config/reader.h"

namespace config {

// Format names (file extensions) in search order.
inline constexpr std::array<std::string_view, 12> kFormats = {
    "json", "toml", "yaml", "yml", "properties", "props", "prop", "hcl", "tfvars", "dotenv", "env", "ini"};

// True when `format` is one of kFormats (matched with case).
bool IsSupportedFormat(std::string_view format);

// Parses `text` with the reader of `format`; fails for an unsupported format.
ReadResult ParseFormat(std::string_view format, std::string_view text);

}  // namespace config
