#include "config/decimal.h"

#include <charconv>
#include <system_error>
#include "text/ascii.h"

namespace config {
namespace {

using text::IsDigit;

// Whether the decimal `digits` (no sign) is below one in magnitude: the
// place of its first significant digit plus its exponent is negative.
bool BelowOne(std::string_view digits) {
  // Power of ten of the first significant digit: 2 for "123", -3 for "0.001". With its exponent,
  // "0.001e2" gives -3 + 2 = -1, which is below one.
  long long place = 0;
  bool significant = false;
  std::size_t pos = 0;
  for (; pos < digits.size() && IsDigit(digits[pos]); ++pos) {
    if (significant) ++place;
    else if (digits[pos] != '0') significant = true;
  }
  if (pos < digits.size() && digits[pos] == '.') {
    for (++pos; pos < digits.size() && IsDigit(digits[pos]); ++pos) {
      if (!significant) --place;
      if (!significant && digits[pos] != '0') significant = true;
    }
  }
  long long exponent = 0;
  if (pos < digits.size() && (digits[pos] == 'e' || digits[pos] == 'E')) {
    bool negative = ++pos < digits.size() && digits[pos] == '-';
    if (pos < digits.size() && (digits[pos] == '-' || digits[pos] == '+')) ++pos;
    for (; pos < digits.size() && IsDigit(digits[pos]); ++pos) {
      // Growth stops once the exponent reaches a thousand million, so a long run of digits cannot
      // overflow it.
      if (exponent < 1'000'000'000) exponent = exponent * 10 + (digits[pos] - '0');
    }
    if (negative) exponent = -exponent;
  }
  return place + exponent < 0;
}

}  // namespace

std::optional<double> ReadDecimal(std::string_view text) {
  double number = 0;
  const char* last = text.data() + text.size();
  auto [end, ec] = std::from_chars(text.data(), last, number);
  if (end != last) return std::nullopt;
  if (ec == std::errc()) return number;
  // Empty text also ends here, since it is an invalid argument, so front() below has a character
  // to read.
  if (ec != std::errc::result_out_of_range) return std::nullopt;
  bool negative = text.front() == '-';
  if (negative) text.remove_prefix(1);
  // "1e-400" goes on to become 0.0 and "-1e-400" -0.0, while "1e400" has no value.
  if (!BelowOne(text)) return std::nullopt;
  return negative ? -0.0 : 0.0;
}

}  // namespace config
