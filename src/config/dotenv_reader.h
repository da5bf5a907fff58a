// Reads a dotenv file (lines of NAME=value) into configuration values.
//
// Contract:
// - Blank lines and lines starting with "#" are skipped; "export " before a
//   name is allowed.
// - A name holds only letters, digits, underscores and dots; any other
//   name, or a line without "=", fails the whole read.
// - A value in single quotes is kept literally; one in double quotes has
//   \n, \r, \t, \", \\ and \$ decoded; both may span lines. After the closing
//   quote only blanks and a "#" comment may follow. An unquoted value ends at
//   the line end or at a "#" after a blank, and is trimmed.
// - Values are texts; names are stored in lower case, never split at dots.
#pragma once

#include <string_view>

#include "config/reader.h"

namespace config {

// Parses dotenv `text`.
ReadResult ReadDotenv(std::string_view text);

}  // namespace config
