/*
 * Checks ResolvePlainScalar with two tables of scalars, where a row gives the plain text, the kind
 * it must resolve to and the text form of the result. Both tests run the same kind of loop:
 * resolve the scalar, compare the kind, then compare what TextForm returns. The expectations are
 * non-fatal, so one run reports each failing row. The date and number readers are reached only
 * through ResolvePlainScalar, so the rows also fix the order in which kinds are tried.
 */
#include <string>

#include <gtest/gtest.h>

#include "config/text_form.h"
#include "config/yaml_scalar.h"

namespace config {
namespace {

// One row of a table. `text` is a std::string rather than a pointer because one row builds its
// expected digits by concatenation, and the row must own the result.
struct Case {
  const char* plain;
  Value::Kind kind;
  std::string text;  // the text form; unused for null
};

// Many rows stand in pairs on both sides of a limit, and a change to the resolver should keep both
// halves. 18446744073709551615 is the last integer and 18446744073709551616 the first float;
// -9223372036854775808 is an integer and one less is a float. With a prefix the far side is text
// instead: 0xFFFFFFFFFFFFFFFF is an integer, 0x10000000000000000 is text. "017" is octal and gives
// 15, whereas "09" has no octal reading and gives the float 9.
TEST(ResolvePlainScalar, KindsAndTexts) {
  // The date rows work the same way. February 29 is a date in 2024 and text in 2023; a zone of
  // +23:59 is taken and +24 is not; second 60 is refused. The fraction .1234567891 loses its tenth
  // digit and is not rounded. The zone -00:30 checks that the sign survives an hour of zero. A
  // refused date must come back as text exactly as written, which is why those rows repeat the
  // input.
  const Case cases[] = {
      // Booleans: the six spellings only.
      {"true", Value::Kind::kBool, "true"},
      {"True", Value::Kind::kBool, "true"},
      {"TRUE", Value::Kind::kBool, "true"},
      {"false", Value::Kind::kBool, "false"},
      {"False", Value::Kind::kBool, "false"},
      {"FALSE", Value::Kind::kBool, "false"},
      {"tRUE", Value::Kind::kText, "tRUE"},
      {"yes", Value::Kind::kText, "yes"},
      {"on", Value::Kind::kText, "on"},
      {"y", Value::Kind::kText, "y"},
      {"Off", Value::Kind::kText, "Off"},
      // Null spellings.
      {"", Value::Kind::kNull, ""},
      {"~", Value::Kind::kNull, ""},
      {"null", Value::Kind::kNull, ""},
      {"Null", Value::Kind::kNull, ""},
      {"NULL", Value::Kind::kNull, ""},
      {"nULL", Value::Kind::kText, "nULL"},
      // Integers.
      {"1337", Value::Kind::kInteger, "1337"},
      {"-1337", Value::Kind::kInteger, "-1337"},
      {"+12", Value::Kind::kInteger, "12"},
      {"0", Value::Kind::kInteger, "0"},
      {"-0", Value::Kind::kInteger, "0"},
      {"0x10", Value::Kind::kInteger, "16"},
      {"0xff", Value::Kind::kInteger, "255"},
      {"-0x10", Value::Kind::kInteger, "-16"},
      {"0o17", Value::Kind::kInteger, "15"},
      {"017", Value::Kind::kInteger, "15"},
      {"0b101", Value::Kind::kInteger, "5"},
      {"-0b101", Value::Kind::kInteger, "-5"},
      {"1_000", Value::Kind::kInteger, "1000"},
      {"0x_1_0", Value::Kind::kInteger, "16"},
      {"9223372036854775807", Value::Kind::kInteger, "9223372036854775807"},
      {"-9223372036854775808", Value::Kind::kInteger, "-9223372036854775808"},
      {"18446744073709551615", Value::Kind::kInteger, "18446744073709551615"},
      // Floats.
      {"1.5", Value::Kind::kFloat, "1.5"},
      {"1e3", Value::Kind::kFloat, "1000"},
      {"-1.25E-2", Value::Kind::kFloat, "-0.0125"},
      {".5", Value::Kind::kFloat, "0.5"},
      {"1.", Value::Kind::kFloat, "1"},
      {"09", Value::Kind::kFloat, "9"},
      {"1_0.5", Value::Kind::kFloat, "10.5"},
      {"18446744073709551616", Value::Kind::kFloat, "18446744073709552000"},
      {"-9223372036854775809", Value::Kind::kFloat, "-9223372036854776000"},
      // Dates.
      {"2024-01-02", Value::Kind::kDate, "2024-01-02 00:00:00 +0000 UTC"},
      {"2024-1-2", Value::Kind::kDate, "2024-01-02 00:00:00 +0000 UTC"},
      {"2001-12-14t21:59:43.10-05:00", Value::Kind::kDate, "2001-12-14 21:59:43.1 -0500 -0500"},
      {"2001-12-14 21:59:43.10 -5", Value::Kind::kDate, "2001-12-14 21:59:43.1 -0500 -0500"},
      {"2001-12-15T02:59:43.1Z", Value::Kind::kDate, "2001-12-15 02:59:43.1 +0000 UTC"},
      {"2001-12-15 2:59:43", Value::Kind::kDate, "2001-12-15 02:59:43 +0000 UTC"},
      {"2024-02-29", Value::Kind::kDate, "2024-02-29 00:00:00 +0000 UTC"},
      {"2023-02-29", Value::Kind::kText, "2023-02-29"},
      {"2024-13-01", Value::Kind::kText, "2024-13-01"},
      {"2024-01-02x", Value::Kind::kText, "2024-01-02x"},
      {"2024-01-02T25:00:00Z", Value::Kind::kText, "2024-01-02T25:00:00Z"},
      // The edges of the integer range through every base, and of a date's fields.
      {"0xFFFFFFFFFFFFFFFF", Value::Kind::kInteger, "18446744073709551615"},
      {"-0x8000000000000000", Value::Kind::kInteger, "-9223372036854775808"},
      {"-0x8000000000000001", Value::Kind::kText, "-0x8000000000000001"},
      {"-18446744073709551615", Value::Kind::kFloat, "-18446744073709552000"},
      {"0o1777777777777777777777", Value::Kind::kInteger, "18446744073709551615"},
      {"0o2000000000000000000000", Value::Kind::kText, "0o2000000000000000000000"},
      {"00", Value::Kind::kInteger, "0"},
      {"0o", Value::Kind::kText, "0o"},
      {"0b", Value::Kind::kText, "0b"},
      {"0000-01-01", Value::Kind::kDate, "0000-01-01 00:00:00 +0000 UTC"},
      {"9999-12-31T23:59:59Z", Value::Kind::kDate, "9999-12-31 23:59:59 +0000 UTC"},
      {"2024-01-02T00:00:60Z", Value::Kind::kText, "2024-01-02T00:00:60Z"},
      {"2024-01-02T23:60:00Z", Value::Kind::kText, "2024-01-02T23:60:00Z"},
      {"2024-00-02", Value::Kind::kText, "2024-00-02"},
      {"2024-01-00", Value::Kind::kText, "2024-01-00"},
      {"2024-001-02", Value::Kind::kText, "2024-001-02"},
      {"2001-12-14T21:59:43.1234567891Z", Value::Kind::kDate, "2001-12-14 21:59:43.123456789 +0000 UTC"},
      {"2001-12-14T21:59:43.000000001Z", Value::Kind::kDate, "2001-12-14 21:59:43.000000001 +0000 UTC"},
      {"2001-12-14T21:59:43+23:59", Value::Kind::kDate, "2001-12-14 21:59:43 +2359 +2359"},
      {"2001-12-14T21:59:43+24", Value::Kind::kText, "2001-12-14T21:59:43+24"},
      {"2001-12-14T21:59:43+05:60", Value::Kind::kText, "2001-12-14T21:59:43+05:60"},
      {"2001-12-14T21:59:43+05:3", Value::Kind::kText, "2001-12-14T21:59:43+05:3"},
      {"2001-12-14T21:59:43-00:30", Value::Kind::kDate, "2001-12-14 21:59:43 -0030 -0030"},
      // Texts.
      {"/242855/1", Value::Kind::kText, "/242855/1"},
      {"0x", Value::Kind::kText, "0x"},
      {"0b102", Value::Kind::kText, "0b102"},
      {"_", Value::Kind::kText, "_"},
      {"+", Value::Kind::kText, "+"},
      {"1e", Value::Kind::kText, "1e"},
      {".inf", Value::Kind::kText, ".inf"},
      {".nan", Value::Kind::kText, ".nan"},
      {"1:20", Value::Kind::kText, "1:20"},
      {"1e999", Value::Kind::kText, "1e999"},
      {"0x1p3", Value::Kind::kText, "0x1p3"},
      {"0x10000000000000000", Value::Kind::kText, "0x10000000000000000"},
  };
  for (const Case& c : cases) {
    Value value = ResolvePlainScalar(c.plain);
    // The scalar is streamed into the message because all rows share this line, so the line number
    // alone would not tell which one failed. The quotes make an empty scalar visible.
    EXPECT_EQ(value.kind(), c.kind) << '"' << c.plain << '"';
    // For a null the kind settles the row, and the text column is only a filler.
    if (c.kind != Value::Kind::kNull) {
      // A value without a text form becomes "<null>" here, so it shows up as an ordinary mismatch
      // instead of an empty optional being read.
      EXPECT_EQ(TextForm(value).value_or("<null>"), c.text) << c.plain;
    }
  }
}

// Underscores leave only a text that begins like a number; a float beyond
// the double range is text when too large and zero of its sign when too small.
TEST(ResolvePlainScalar, UnderscoresAndTheEdgesOfTheDoubleRange) {
  // Underscores go before the sign and prefix are looked at, so "-_1" gives -1 and "0x_10" gives
  // 16. The float rows test the value, not the exponent alone: "0.001e312" is 1e309 and too large,
  // "0.00001e-320" is 1e-325 and too small, and "0e999" is plain zero. "2e-324" lies below half of
  // the smallest positive double, about 4.9e-324, and so rounds to zero. The twenty-digit
  // exponents exceed 64 bits, so they catch an exponent counter that wraps.
  const Case cases[] = {
      {"_1", Value::Kind::kText, "_1"},
      {"_1.5", Value::Kind::kText, "_1.5"},
      {"__", Value::Kind::kText, "__"},
      {"._5", Value::Kind::kText, "._5"},
      {"1_", Value::Kind::kInteger, "1"},
      {"1__0", Value::Kind::kInteger, "10"},
      {"0x_10", Value::Kind::kInteger, "16"},
      {"0b_1_", Value::Kind::kInteger, "1"},
      {"-_1", Value::Kind::kInteger, "-1"},
      {"+_1", Value::Kind::kInteger, "1"},
      {"-_", Value::Kind::kText, "-_"},
      {"1_.5_", Value::Kind::kFloat, "1.5"},
      {"1e-400", Value::Kind::kFloat, "0"},
      {"-1e-400", Value::Kind::kFloat, "-0"},
      {"+1e-400", Value::Kind::kFloat, "0"},
      {"-.1e-400", Value::Kind::kFloat, "-0"},
      {"0.00001e-320", Value::Kind::kFloat, "0"},
      {"2e-324", Value::Kind::kFloat, "0"},
      {"-1e-99999999999999999999", Value::Kind::kFloat, "-0"},
      {"-0.0", Value::Kind::kFloat, "-0"},
      {"0e999", Value::Kind::kFloat, "0"},
      {"1e308", Value::Kind::kFloat, "1" + std::string(308, '0')},
      {"1e309", Value::Kind::kText, "1e309"},
      {"-1e400", Value::Kind::kText, "-1e400"},
      {"0.001e312", Value::Kind::kText, "0.001e312"},
      {"1e99999999999999999999", Value::Kind::kText, "1e99999999999999999999"},
  };
  for (const Case& c : cases) {
    Value value = ResolvePlainScalar(c.plain);
    EXPECT_EQ(value.kind(), c.kind) << '"' << c.plain << '"';
    // No row here is null, so the text is compared each time. It is also what tells "-0" from "0":
    // the kind is the same for both, and the two doubles compare equal.
    EXPECT_EQ(TextForm(value).value_or("<null>"), c.text) << c.plain;
  }
}

}  // namespace
}  // namespace config
