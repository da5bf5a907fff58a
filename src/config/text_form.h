// The text form of a configuration value, as option lookups answer it.
//
// Contract:
// - text: unchanged; boolean: "true" or "false"; integer: decimal digits
//   with a leading "-" when negative.
// - float: the shortest decimal that reads back as the same double, never
//   with an exponent (1e3 gives "1000"); infinities and NaN give "inf",
//   "-inf" and "nan".
// - date: "YYYY-MM-DD hh:mm:ss[.fraction] +hhmm ZONE", the fraction without
//   trailing zeros and only when not zero, ZONE "UTC" for a zero offset and
//   the offset itself otherwise ("2024-01-02 00:00:00 +0000 UTC").
// - list and map: empty text. null: no text at all (absent).
#pragma once

#include <optional>
#include <string>

#include "config/value.h"

namespace config {

// The text form of `value`; nullopt for null.
std::optional<std::string> TextForm(const Value& value);

// The shortest plain decimal form of `number` (no exponent).
std::string FloatText(double number);

// The text form of a date, as described above.
std::string DateText(const Date& date);

}  // namespace config
