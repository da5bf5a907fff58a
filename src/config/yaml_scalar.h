// Resolution of unquoted YAML scalars into typed values.
//
// Contract (a quoted scalar is never resolved; it is always text):
// - "true", "True", "TRUE", "false", "False", "FALSE" are booleans; no other
//   spelling (yes, on, y, ...) is.
// - "", "~", "null", "Null", "NULL" are null.
// - Four digits and a hyphen that read as a date (year-month-day, optionally
//   a time of day after "T", "t" or blanks, a fraction, and a zone "Z" or
//   +hh[:mm] / -hh[:mm]) give a date; without a zone the date is in UTC.
// - A text that begins with a digit or a sign loses its underscores (so
//   "_1" stays text, "1_" gives 1). Then an optional sign, then 0x
//   (hexadecimal), 0o or a leading 0 (octal), 0b (binary) or decimal digits
//   give an integer of the int64/uint64 range; a decimal with a point or an
//   exponent, or an integer too large for that range, gives a float. A
//   float too small for a double is zero of its sign; one too large is text.
// - Anything else is text, kept exactly as written.
#pragma once

#include <optional>
#include <string_view>

#include "config/value.h"

namespace config {

// Resolves an unquoted scalar by the rules above.
Value ResolvePlainScalar(std::string_view text);

// Reads a YAML date or date-time; nullopt when `text` is not one.
std::optional<Date> ParseYamlDate(std::string_view text);

// Reads a YAML number (underscores allowed); nullopt when `text` is not one.
std::optional<Value> ParseYamlNumber(std::string_view text);

}  // namespace config
