/*
 * Turns the text of one unquoted YAML scalar into a typed value by trying kinds in a fixed order:
 * null and boolean spellings, then a date, then a number, and text when nothing else fits. The
 * date and number readers report a mismatch as nullopt, so a malformed date or number falls
 * through to the next kind instead of failing the read. The digit helpers walk the text with a
 * position that the caller owns and passes from step to step. No state is kept between calls.
 */
#include "config/yaml_scalar.h"

#include <array>
#include <cstdint>
#include <limits>
#include <string>

#include "config/decimal.h"
#include "text/ascii.h"

namespace config {
namespace {

using text::IsDigit;

// Reads 1..max_digits digits at `pos`; advances `pos`.
std::optional<int> ReadDigits(std::string_view text, std::size_t& pos, std::size_t min_digits, std::size_t max_digits) {
  std::size_t start = pos;
  int value = 0;
  // Stopping at max_digits leaves a surplus digit to the caller's next check: in "2024-001-02" the
  // month takes "00", and the missing hyphen after it rejects the text.
  while (pos < text.size() && pos - start < max_digits && IsDigit(text[pos])) {
    value = value * 10 + (text[pos] - '0');
    ++pos;
  }
  // `pos` has already moved past the digits read and is not put back; callers give up on the whole
  // text here.
  if (pos - start < min_digits) return std::nullopt;
  return value;
}

bool Accept(std::string_view text, std::size_t& pos, char c) {
  if (pos < text.size() && text[pos] == c) {
    ++pos;
    return true;
  }
  return false;
}

bool IsLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

// `month` must be 1 to 12, because it indexes the table.
int DaysInMonth(int year, int month) {
  static constexpr std::array<int, 12> kDays = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && IsLeapYear(year) ? 29 : kDays[static_cast<std::size_t>(month - 1)];
}

// Reads digits in `base` into `magnitude`; false on a bad digit or overflow.
bool ReadMagnitude(std::string_view digits, int base, std::uint64_t& magnitude) {
  // A prefix with nothing after it, such as "0x", is no number.
  if (digits.empty()) return false;
  magnitude = 0;
  for (char c : digits) {
    int d;
    if (c >= '0' && c <= '9') d = c - '0';
    else if (c >= 'a' && c <= 'f') d = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F') d = c - 'A' + 10;
    else return false;
    if (d >= base) return false;
    constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
    auto b = static_cast<std::uint64_t>(base);
    // Tests before multiplying, since unsigned arithmetic would wrap silently. In base 10,
    // 1844674407370955161 may still take a 5 (the limit is exactly that number) but not a 6, whose
    // limit is one lower.
    if (magnitude > (kMax - static_cast<std::uint64_t>(d)) / b) return false;
    magnitude = magnitude * b + static_cast<std::uint64_t>(d);
  }
  return true;
}

// An integer of the int64 ∪ uint64 range, or nullopt.
std::optional<Value> MakeInteger(bool negative, std::uint64_t magnitude) {
  constexpr std::uint64_t kMinMagnitude = std::uint64_t{1} << 63;
  // The least int64 has the magnitude 2^63, so -9223372036854775808 passes and
  // -9223372036854775809 does not. A positive magnitude needs no test, as it already fits uint64.
  if (negative && magnitude > kMinMagnitude) return std::nullopt;
  return Value::Int(Integer{negative, magnitude});
}

// Checks the shape only, of a body whose sign is gone, so that words and prefixed forms never
// reach ReadDecimal. A digit on either side of the point is enough: "1." and ".5" pass, "." and
// "1e" do not.
bool IsDecimalFloat(std::string_view body) {
  std::size_t pos = 0, mantissa_digits = 0;
  while (pos < body.size() && IsDigit(body[pos])) ++pos, ++mantissa_digits;
  if (pos < body.size() && body[pos] == '.') {
    ++pos;
    while (pos < body.size() && IsDigit(body[pos])) ++pos, ++mantissa_digits;
  }
  if (mantissa_digits == 0) return false;
  if (pos < body.size() && (body[pos] == 'e' || body[pos] == 'E')) {
    ++pos;
    if (pos < body.size() && (body[pos] == '+' || body[pos] == '-')) ++pos;
    std::size_t exponent_digits = 0;
    while (pos < body.size() && IsDigit(body[pos])) ++pos, ++exponent_digits;
    if (exponent_digits == 0) return false;
  }
  return pos == body.size();
}

}  // namespace

std::optional<Date> ParseYamlDate(std::string_view text) {
  Date date;
  std::size_t pos = 0;
  auto year = ReadDigits(text, pos, 4, 4);
  if (!year || !Accept(text, pos, '-')) return std::nullopt;
  auto month = ReadDigits(text, pos, 1, 2);
  if (!month || !Accept(text, pos, '-')) return std::nullopt;
  auto day = ReadDigits(text, pos, 1, 2);
  if (!day) return std::nullopt;
  date.year = *year;
  date.month = *month;
  date.day = *day;
  // The month is tested before DaysInMonth is called with it; the short circuit keeps the table
  // index in range.
  if (date.month < 1 || date.month > 12 || date.day < 1 || date.day > DaysInMonth(date.year, date.month)) {
    return std::nullopt;
  }
  // A bare date ends here. Past this test text[pos] exists, so the next line may read it.
  if (pos == text.size()) return date;

  // The time of day.
  if (text[pos] == 'T' || text[pos] == 't') {
    ++pos;
  } else {
    std::size_t blanks = pos;
    while (pos < text.size() && (text[pos] == ' ' || text[pos] == '\t')) ++pos;
    if (pos == blanks) return std::nullopt;
  }
  auto hour = ReadDigits(text, pos, 1, 2);
  if (!hour || !Accept(text, pos, ':')) return std::nullopt;
  auto minute = ReadDigits(text, pos, 2, 2);
  if (!minute || !Accept(text, pos, ':')) return std::nullopt;
  auto second = ReadDigits(text, pos, 2, 2);
  if (!second || *hour > 23 || *minute > 59 || *second > 59) return std::nullopt;
  date.hour = *hour;
  date.minute = *minute;
  date.second = *second;
  if (Accept(text, pos, '.')) {
    int scale = 100'000'000;
    while (pos < text.size() && IsDigit(text[pos])) {
      // The first digit counts 100,000,000 ns, so ".10" adds 100,000,000 and then 0. After nine
      // digits `scale` is 0: further digits are consumed but add nothing, which truncates rather
      // than rounds.
      date.nanosecond += (text[pos] - '0') * scale;
      scale /= 10;
      ++pos;
    }
  }

  // The zone.
  while (pos < text.size() && (text[pos] == ' ' || text[pos] == '\t')) ++pos;
  // Blanks may stand before a zone, but blanks with no zone after them reject the text.
  if (pos == text.size()) return text.back() == ' ' || text.back() == '\t' ? std::nullopt : std::optional(date);
  if (text[pos] == 'Z') {
    ++pos;
  } else if (text[pos] == '+' || text[pos] == '-') {
    int sign = text[pos] == '-' ? -1 : 1;
    ++pos;
    auto zone_hour = ReadDigits(text, pos, 1, 2);
    if (!zone_hour || *zone_hour > 23) return std::nullopt;
    int zone_minute = 0;
    if (Accept(text, pos, ':')) {
      auto m = ReadDigits(text, pos, 2, 2);
      if (!m || *m > 59) return std::nullopt;
      zone_minute = *m;
    }
    // The sign covers hours and minutes together, so "-00:30" gives -1800; a sign held by the zero
    // hour alone would be lost.
    date.offset_seconds = sign * (*zone_hour * 3600 + zone_minute * 60);
  } else {
    return std::nullopt;
  }
  // Leftover characters reject the text: "+0530" reads 05 as the hours, finds no colon and leaves
  // "30".
  if (pos != text.size()) return std::nullopt;
  return date;
}

std::optional<Value> ParseYamlNumber(std::string_view text) {
  // Underscores go only from a text that begins like a number, with a
  // digit or a sign: "_1" stays text.
  if (text.empty()) return std::nullopt;
  bool numeric_start = IsDigit(text[0]) || text[0] == '+' || text[0] == '-';
  if (!numeric_start && text[0] != '.') return std::nullopt;
  std::string plain;
  plain.reserve(text.size());
  for (char c : text) {
    // A text that begins with a point keeps its underscores, so "._5" later fails as a float.
    if (c != '_' || !numeric_start) plain += c;
  }
  std::string_view body = plain;
  bool negative = false;
  if (!body.empty() && (body[0] == '+' || body[0] == '-')) {
    negative = body[0] == '-';
    body.remove_prefix(1);
  }
  // Only a sign, or a sign and underscores as in "-_", was given.
  if (body.empty()) return std::nullopt;

  std::uint64_t magnitude = 0;
  if (body.size() > 1 && body[0] == '0') {
    char prefix = body[1];
    int base = 0;
    if (prefix == 'x' || prefix == 'X') base = 16;
    else if (prefix == 'o' || prefix == 'O') base = 8;
    else if (prefix == 'b' || prefix == 'B') base = 2;
    if (base != 0) {
      // A prefix settles the matter: digits that are bad or too large make the scalar text, with
      // no attempt at a float.
      if (!ReadMagnitude(body.substr(2), base, magnitude)) return std::nullopt;
      return MakeInteger(negative, magnitude);
    }
    // A failed octal reading falls through to the float test: "017" gives 15 here, while "09" and
    // "0.5" stop at the 9 and the point and become floats.
    if (ReadMagnitude(body.substr(1), 8, magnitude)) return MakeInteger(negative, magnitude);
  } else if (ReadMagnitude(body, 10, magnitude)) {
    if (auto number = MakeInteger(negative, magnitude)) return number;
  }

  // Decimal digits that fit no integer, or a point or an exponent: a float.
  // One too small for a double is zero of its sign; one too large is text.
  if (!IsDecimalFloat(body)) return std::nullopt;
  std::optional<double> number = ReadDecimal(body);
  if (!number) return std::nullopt;
  // The sign goes on after reading, so "-0.0" keeps its negative zero.
  return Value::Float(negative ? -*number : *number);
}

Value ResolvePlainScalar(std::string_view text) {
  if (text.empty() || text == "~" || text == "null" || text == "Null" || text == "NULL") return Value();
  if (text == "true" || text == "True" || text == "TRUE") return Value::Bool(true);
  if (text == "false" || text == "False" || text == "FALSE") return Value::Bool(false);
  // The size is tested first so the five indexes are valid. A text that looks like a date but is
  // none, such as "2023-02-29", goes on to the number reader and ends as text.
  if (text.size() >= 5 && IsDigit(text[0]) && IsDigit(text[1]) && IsDigit(text[2]) && IsDigit(text[3]) &&
      text[4] == '-') {
    if (auto date = ParseYamlDate(text)) return Value::DateTime(*date);
  }
  if (auto number = ParseYamlNumber(text)) return *number;
  return Value::Text(std::string(text));
}

}  // namespace config
