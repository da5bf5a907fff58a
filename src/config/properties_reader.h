// Reads a Java properties file into configuration values.
//
// Contract:
// - Logical lines: a line ending in an odd number of backslashes goes on in
//   the next line (whose leading blanks are dropped). Blank lines and lines
//   starting with "#" or "!" are skipped.
// - The key ends at the first unescaped "=", ":" or blank; blanks around
//   the separator are dropped; the rest of the line is the value.
// - Escapes \t \n \r \f and \uXXXX are decoded (UTF-8 out, surrogate pairs
//   joined); a backslash before any other character keeps that character.
//   A malformed \u escape fails the read.
// - Values are texts. A key holding dots is split into levels at the dots
//   ("a.b=1" gives a map "a" holding "b"); a later key wins where a leaf and
//   a map meet. More than kMaxDepth levels fail the read.
#pragma once

#include <string_view>

#include "config/reader.h"

namespace config {

// Parses properties `text`.
ReadResult ReadProperties(std::string_view text);

}  // namespace config
