/*
 * Turns a configuration value into the text that a lookup returns. TextForm chooses by kind and
 * hands floats and dates to their own formatters. Only null gives no text at all, which lets the
 * caller move on to another source; lists and maps give an empty string, which still counts as an
 * answer.
 */
#include "config/text_form.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "json/writer.h"

namespace config {

std::string FloatText(double number) {
  if (std::isnan(number)) return "nan";
  if (std::isinf(number)) return number < 0 ? "-inf" : "inf";
  char buffer[json::kMaxPlainDecimal];
  return std::string(buffer, json::WritePlainDecimal(buffer, number));
}

std::string DateText(const Date& date) {
  char buffer[96];
  int n = std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d %02d:%02d:%02d", date.year, date.month, date.day,
                        date.hour, date.minute, date.second);
  std::string out(buffer, n > 0 ? static_cast<std::size_t>(n) : 0);
  if (date.nanosecond != 0) {
    // Padding to nine digits keeps the place value: 1 becomes "000000001", and 120000000 is
    // trimmed to "12".
    std::snprintf(buffer, sizeof buffer, "%09d", date.nanosecond);
    std::string fraction(buffer);
    while (!fraction.empty() && fraction.back() == '0') fraction.pop_back();
    out += '.';
    out += fraction;
  }
  int offset = date.offset_seconds;
  // The sign is taken before the division, since -1800 / 3600 is 0 and would lose it; this way
  // -1800 gives "-0030".
  char sign = offset < 0 ? '-' : '+';
  offset = std::abs(offset);
  std::snprintf(buffer, sizeof buffer, "%c%02d%02d", sign, offset / 3600, offset / 60 % 60);
  std::string zone(buffer);
  out += ' ';
  out += zone;
  out += ' ';
  out += date.offset_seconds == 0 ? std::string("UTC") : zone;
  return out;
}

std::optional<std::string> TextForm(const Value& value) {
  switch (value.kind()) {
    case Value::Kind::kNull: return std::nullopt;
    case Value::Kind::kText: return *value.AsText();
    case Value::Kind::kBool: return *value.AsBool() ? "true" : "false";
    case Value::Kind::kInteger: {
      const Integer& i = *value.AsInt();
      std::string digits = std::to_string(i.magnitude);
      // A zero held with the negative mark prints as "0", not "-0".
      return i.negative && i.magnitude != 0 ? "-" + digits : digits;
    }
    case Value::Kind::kFloat: return FloatText(*value.AsFloat());
    case Value::Kind::kDate: return DateText(*value.AsDate());
    case Value::Kind::kList:
    case Value::Kind::kMap: return std::string();
  }
  return std::string();
}

}  // namespace config
