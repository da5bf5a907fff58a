/*
 * Checks the text form of each kind of value and two properties of the value type: copies share
 * one node, and keys that differ only in case collapse into one. The main table feeds built values
 * straight to TextForm, with no reader involved, so a failure here points at the formatting or the
 * value type and not at parsing.
 */
#include <cstdint>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "config/text_form.h"
#include "config/value.h"

namespace config {
namespace {

TEST(TextForm, ScalarsFollowTheTextTable) {
  // The integer rows reach both ends of the range: the smallest int64 has magnitude
  // 9223372036854775808, which int64 itself cannot hold, and the largest uint64 has no negative
  // form. The date rows use whole seconds for the zone: 5 * 3600 + 30 * 60 is 19800, printed as
  // +0530, and -30 * 60 keeps its sign although its hour part is 0.
  struct Case {
    Value value;
    std::string text;
  } cases[] = {
      {Value::Text("/242855/1"), "/242855/1"},
      {Value::Text(""), ""},
      {Value::Bool(true), "true"},
      {Value::Bool(false), "false"},
      {Value::Int(1337), "1337"},
      {Value::Int(-42), "-42"},
      {Value::Int(0), "0"},
      {Value::Int(std::numeric_limits<std::int64_t>::min()), "-9223372036854775808"},
      {Value::Int(Integer{false, std::numeric_limits<std::uint64_t>::max()}), "18446744073709551615"},
      {Value::Float(1.5), "1.5"},
      {Value::Float(1e3), "1000"},
      {Value::Float(0.1), "0.1"},
      {Value::Float(1e21), "1000000000000000000000"},
      {Value::Float(1e-7), "0.0000001"},
      {Value::Float(-2.25), "-2.25"},
      {Value::Float(123456789.125), "123456789.125"},
      // Beyond exact integers: the shortest digits, then zeros.
      {Value::Float(1e23), "100000000000000000000000"},
      {Value::Float(-1e23), "-100000000000000000000000"},
      {Value::Float(123456789012345678901234567890.0), "123456789012345680000000000000"},
      {Value::Float(1.5e300), "15" + std::string(299, '0')},
      {Value::Float(1e15), "1000000000000000"},
      {Value::Float(1234567890123456.7), "1234567890123456.8"},
      {Value::Float(1.25e-10), "0.000000000125"},
      {Value::DateTime(Date{2024, 1, 2}), "2024-01-02 00:00:00 +0000 UTC"},
      {Value::DateTime(Date{2001, 12, 14, 21, 59, 43, 100000000, -5 * 3600}), "2001-12-14 21:59:43.1 -0500 -0500"},
      {Value::DateTime(Date{2024, 2, 29, 23, 5, 9, 123456789, 5 * 3600 + 30 * 60}),
       "2024-02-29 23:05:09.123456789 +0530 +0530"},
      // The edges of the fraction and of the zone offset.
      {Value::DateTime(Date{2024, 1, 2, 0, 0, 0, 1, 0}), "2024-01-02 00:00:00.000000001 +0000 UTC"},
      {Value::DateTime(Date{2024, 1, 2, 0, 0, 0, 120000000, 0}), "2024-01-02 00:00:00.12 +0000 UTC"},
      {Value::DateTime(Date{2024, 1, 2, 0, 0, 0, 0, -30 * 60}), "2024-01-02 00:00:00 -0030 -0030"},
      {Value::DateTime(Date{2024, 1, 2, 0, 0, 0, 0, 14 * 3600}), "2024-01-02 00:00:00 +1400 +1400"},
      {Value::Int(Integer{true, 0}), "0"},
      {Value::ListOf({Value::Int(1), Value::Int(2)}), ""},
      {Value::MapOf({{"a", Value::Int(1)}}), ""},
  };
  for (const Case& c : cases) {
    auto text = TextForm(c.value);
    // Checked before the dereference below; the expected text names the failing row.
    ASSERT_TRUE(text.has_value()) << c.text;
    EXPECT_EQ(*text, c.text);
  }
}

// A default-built value is null and has no text, unlike the empty list or map text, which is
// present but empty.
TEST(TextForm, NullIsAbsent) { EXPECT_FALSE(TextForm(Value()).has_value()); }

// The zeros are counted from the exponent. The largest double has 309 digits, 17 significant and
// 292 zeros; the smallest positive one, 5e-324, has 323 zeros between the point and its 5.
// Negative zero keeps its sign as a float, although an integer zero drops it.
TEST(TextForm, ExtremeFloatsHaveNoExponent) {
  EXPECT_EQ(FloatText(std::numeric_limits<double>::max()), "17976931348623157" + std::string(292, '0'));
  EXPECT_EQ(FloatText(std::numeric_limits<double>::denorm_min()), "0." + std::string(323, '0') + "5");
  EXPECT_EQ(FloatText(-std::numeric_limits<double>::min()), "-0." + std::string(307, '0') + "22250738585072014");
  EXPECT_EQ(FloatText(-0.0), "-0");
}

TEST(Value, CopiesShareTheNode) {
  Value list = Value::ListOf({Value::Text("x")});
  Value copy = list;
  // Compares addresses, not contents: equal pointers mean that the copy refers to the same list
  // and did not duplicate it.
  EXPECT_EQ(copy.AsList(), list.AsList());
  EXPECT_EQ(list.kind(), Value::Kind::kList);
  EXPECT_EQ(Value().kind(), Value::Kind::kNull);
  // Asking for the wrong kind gives a null pointer, which is what ends a dotted lookup at a value
  // that is no map.
  EXPECT_EQ(list.AsMap(), nullptr);
}

TEST(Value, SetLowerKeyLowersAndLaterWins) {
  Value::Map map;
  SetLowerKey(map, "Remote-Path", Value::Text("a"));
  // Both spellings lower to "remote-path", so the second call replaces the value and the map still
  // has one entry.
  SetLowerKey(map, "REMOTE-PATH", Value::Text("b"));
  ASSERT_EQ(map.size(), 1u);
  EXPECT_EQ(*map.at("remote-path").AsText(), "b");
}

}  // namespace
}  // namespace config
