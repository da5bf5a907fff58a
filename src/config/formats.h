// The configuration file formats and their readers.
//
// Contract: the supported format names are exactly the twelve extensions of
// kFormats, in lower case, in the order in which a search tries them; each
// maps to one reader.
#pragma once

#include <array>
#include <string_view>

#include "config/reader.h"

namespace config {

// A format: its name (a file extension) and the reader of its files.
struct Format {
  std::string_view name;
  ReadResult (*read)(std::string_view text);
};

// Every format, in search order.
extern const std::array<Format, 12> kFormats;

// True when `format` is one of kFormats (matched with case).
bool IsSupportedFormat(std::string_view format);

// Parses `text` with the reader of `format`; fails for an unsupported format.
ReadResult ParseFormat(std::string_view format, std::string_view text);

}  // namespace config
