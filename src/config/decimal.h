// Decimal numbers of the configuration formats as doubles.
//
// Contract: `text` is a decimal: an optional "-", digits, an optional
// fraction and an optional exponent. The result
// is the nearest double; a value too small for a double gives zero of its
// sign, one too large gives nullopt. Any other text gives nullopt.
#pragma once

#include <optional>
#include <string_view>

namespace config {

// Reads the decimal `text` as described above.
std::optional<double> ReadDecimal(std::string_view text);

}  // namespace config
