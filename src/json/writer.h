// Writes a generic value as compact JSON text.
//
// Contract:
// - No whitespace between tokens; object members in ascending order of key
//   bytes; absent arrays and objects written null.
// - Texts escape the quotation mark, backslash and control characters
//   (\b \f \n \r \t, others \u00XX), and < > & U+2028 U+2029 as \u003c
//   \u003e \u0026 \u2028 \u2029; each byte that is not part of valid UTF-8
//   becomes \ufffd; every other character is written as its UTF-8 bytes.
// - Numbers use the shortest digits that read back as the same double: plain
//   decimal for zero and magnitudes in [1e-6, 1e21), exponent form (1e+21,
//   1.5e-7) otherwise; negative zero is -0.
// - NaN and infinities cannot be written: the result then carries an error.
#pragma once

#include <string>
#include <string_view>

#include "json/value.h"

namespace json {

// The written text, or an error message when the value cannot be written.
struct WriteResult {
  std::string text;
  std::string error;  // empty on success
  bool ok() const noexcept { return error.empty(); }
};

// Writes `value` as compact JSON followed by `trailer` (e.g. "\n").
WriteResult Write(const Value& value, std::string_view trailer = {});

}  // namespace json
