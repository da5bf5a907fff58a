// Reads an INI file into configuration values.
//
// Contract:
// - "[name]" starts a section; keys before the first header belong to the
//   section "DEFAULT". Every key is stored one level down, under its
//   section's name; sections of the same name are merged.
// - Lines are "key = value" or "key: value" (split at the first "=" or ":"),
//   blanks around key and value trimmed; a value wholly in double or single
//   quotes loses them. Blank lines and lines starting with ";" or "#" are
//   skipped. Any other line, or an empty key or section name, fails the read.
// - Values are texts; section names and keys are stored in lower case.
#pragma once

#include <string_view>

#include "config/reader.h"

namespace config {

// Parses INI `text`.
ReadResult ReadIni(std::string_view text);

}  // namespace config
