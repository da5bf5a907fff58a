#include <cstdint>
#include <limits>

#include <gtest/gtest.h>

#include "config/to_text.h"
#include "config/value.h"

namespace config {
namespace {

TEST(ToText, ScalarsFollowTheTextTable) {
  struct Case {
    Value value;
    const char* text;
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
      {Value::DateTime(Date{2024, 1, 2}), "2024-01-02 00:00:00 +0000 UTC"},
      {Value::DateTime(Date{2001, 12, 14, 21, 59, 43, 100000000, -5 * 3600}),
       "2001-12-14 21:59:43.1 -0500 -0500"},
      {Value::DateTime(Date{2024, 2, 29, 23, 5, 9, 123456789, 5 * 3600 + 30 * 60}),
       "2024-02-29 23:05:09.123456789 +0530 +0530"},
      {Value::ListOf({Value::Int(1), Value::Int(2)}), ""},
      {Value::MapOf({{"a", Value::Int(1)}}), ""},
  };
  for (const Case& c : cases) {
    auto text = ToText(c.value);
    ASSERT_TRUE(text.has_value()) << c.text;
    EXPECT_EQ(*text, c.text);
  }
}

TEST(ToText, NullIsAbsent) { EXPECT_FALSE(ToText(Value()).has_value()); }

TEST(ToText, ExtremeFloatsHaveNoExponent) {
  std::string largest = FloatText(std::numeric_limits<double>::max());
  EXPECT_EQ(largest.size(), 309u);
  EXPECT_EQ(largest.find('e'), std::string::npos);
  std::string smallest = FloatText(std::numeric_limits<double>::denorm_min());
  EXPECT_TRUE(smallest.starts_with("0.000"));
  EXPECT_TRUE(smallest.ends_with("5"));
  EXPECT_EQ(FloatText(-0.0), "-0");
}

TEST(Value, CopiesShareTheNode) {
  Value list = Value::ListOf({Value::Text("x")});
  Value copy = list;
  EXPECT_EQ(copy.AsList(), list.AsList());
  EXPECT_EQ(list.kind(), Value::Kind::kList);
  EXPECT_EQ(Value().kind(), Value::Kind::kNull);
  EXPECT_EQ(list.AsMap(), nullptr);
}

TEST(Value, SetLowerKeyLowersAndLaterWins) {
  Value::Map map;
  SetLowerKey(map, "Remote-Path", Value::Text("a"));
  SetLowerKey(map, "REMOTE-PATH", Value::Text("b"));
  ASSERT_EQ(map.size(), 1u);
  EXPECT_EQ(*map.at("remote-path").AsText(), "b");
}

}  // namespace
}  // namespace config
