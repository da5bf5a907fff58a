// Reads a TOML file into configuration values (through toml++).
//
// Contract: keys before the first table header are top-level keys; tables
// become maps, arrays lists. Integers, floats, booleans and strings keep
// their kinds; a date, or a date-time (a local one taken as UTC), becomes a
// date; a time of day alone becomes the text "hh:mm:ss[.fraction]". Any
// parse error, or nesting deeper than kMaxDepth, fails the read.
#pragma once

#include <string_view>

#include "config/reader.h"

namespace config {

// Parses TOML `text`.
ReadResult ReadToml(std::string_view text);

}  // namespace config
