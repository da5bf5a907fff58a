#include "json/reader.h"

#include <gtest/gtest.h>

#include <string>

#include "json/writer.h"

namespace json {
namespace {

struct Case {
  std::string_view input;
  std::string_view written;  // what the decoded value writes as
};

// Valid texts and the compact JSON that their decoded values write.
TEST(ReaderTest, DecodesValidTexts) {
  const Case cases[] = {
      {"null", "null"},
      {" \t\r\n true \n", "true"},
      {"false", "false"},
      {"0", "0"},
      {"-0", "-0"},
      {"-0.0", "-0"},
      {"1.0", "1"},
      {"1e2", "100"},
      {"1E+2", "100"},
      {"0.0000001", "1e-7"},
      {"0.000001", "0.000001"},
      {"1e21", "1e+21"},
      {"1e20", "100000000000000000000"},
      {"123456789012345678", "123456789012345680"},
      {"12345678901234567890", "12345678901234567000"},
      {"1e400", "null"},
      {"-1e400", "null"},
      {"1e-400", "0"},
      {"-1e-400", "-0"},
      {"0e999999999999999999", "0"},
      {"5e-324", "5e-324"},
      {"0.1", "0.1"},
      {"1.5e300", "1.5e+300"},
      {"-1.25e-10", "-1.25e-10"},
      {"1.000000000000000005", "1"},
      {"9007199254740993", "9007199254740992"},
      {R"("\u00e9")", "\"\xc3\xa9\""},
      {R"("\/")", R"("/")"},
      {R"("\u003c")", R"("\u003c")"},
      {R"("\"\\\b\f\n\r\t")", R"("\"\\\b\f\n\r\t")"},
      {R"("\ud834\udd1e")", "\"\xf0\x9d\x84\x9e\""},
      {R"("\uD834\uDD1E")", "\"\xf0\x9d\x84\x9e\""},
      {R"("\ud800")", "\"\xef\xbf\xbd\""},
      {R"("\udc00\ud800")", "\"\xef\xbf\xbd\xef\xbf\xbd\""},
      {R"("\ud800\n")", "\"\xef\xbf\xbd\\n\""},
      {R"("\ud800\u0041")", "\"\xef\xbf\xbd" "A\""},
      {R"("A\u0000B")", R"("A\u0000B")"},
      {"\"\xff\"", "\"\xef\xbf\xbd\""},
      {"\"\xe2\x80\"", "\"\xef\xbf\xbd\xef\xbf\xbd\""},
      {"\"\xed\xa0\x80\"", "\"\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\""},
      {"\"\xc0\xaf\"", "\"\xef\xbf\xbd\xef\xbf\xbd\""},
      {"\"\xf4\x90\x80\x80\"", "\"\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\""},
      {"\"caf\xc3\xa9 \xe6\x97\xa5\"", "\"caf\xc3\xa9 \xe6\x97\xa5\""},
      {"\"\x7f\"", "\"\x7f\""},
      {R"({"b":1,"a":2})", R"({"a":2,"b":1})"},
      {R"({"a":1,"a":2})", R"({"a":2})"},
      {R"({"a":{"x":1},"a":[2]})", R"({"a":[2]})"},
      {R"({ "a" : [ 1 , { } , [ ] ] })", R"({"a":[1,{},[]]})"},
      {R"([{"b":1,"a":2},1,"t",null,[]])", R"([{"a":2,"b":1},1,"t",null,[]])"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input);
    const std::optional<Value> value = Parse(c.input);
    ASSERT_TRUE(value.has_value());
    EXPECT_EQ(ToText(*value), c.written);
  }
}

TEST(ReaderTest, RejectsInvalidTexts) {
  const std::string_view cases[] = {
      "",
      " ",
      "\xef\xbb\xbf{}",
      "{} x",
      "1 2",
      "[1,]",
      "[,1]",
      "{\"a\":1,}",
      "{\"a\" 1}",
      "{a:1}",
      "{\"a\":}",
      "[1 2]",
      "[",
      "]",
      "{\"a\":[}",
      "[}",
      "{]",
      "01",
      "-",
      "1.",
      ".1",
      "1e",
      "1e+",
      "+1",
      "0x10",
      "NaN",
      "Infinity",
      "tru",
      "nul",
      "True",
      "'a'",
      "\"a",
      "\"\\\"",
      "\"\\x\"",
      "\"\\u12\"",
      "\"\\u12g4\"",
      "\"a\tb\"",
      "\"a\nb\"",
      std::string_view("\"a\0b\"", 5),
      std::string_view("1\0", 2),
      "\f1",
      "\"\\U0041\"",
  };
  for (std::string_view input : cases) {
    SCOPED_TRACE(testing::PrintToString(std::string(input)));
    EXPECT_FALSE(Parse(input).has_value());
  }
}

std::string Nested(std::size_t depth, std::string_view open, std::string_view inner, std::string_view close) {
  std::string text;
  for (std::size_t i = 0; i < depth; ++i) text += open;
  text += inner;
  for (std::size_t i = 0; i < depth; ++i) text += close;
  return text;
}

TEST(ReaderTest, LimitsNestingToTenThousandLevels) {
  EXPECT_TRUE(Parse(Nested(kMaxDepth, "[", "", "]")).has_value());
  EXPECT_TRUE(Parse(Nested(kMaxDepth - 1, "[", "{}", "]")).has_value());
  EXPECT_TRUE(Parse(Nested(kMaxDepth, "{\"a\":", "1", "}")).has_value());
  EXPECT_FALSE(Parse(Nested(kMaxDepth + 1, "[", "", "]")).has_value());
  EXPECT_FALSE(Parse(Nested(kMaxDepth, "[", "{}", "]")).has_value());
  EXPECT_FALSE(Parse(Nested(kMaxDepth + 1, "{\"a\":", "1", "}")).has_value());
  EXPECT_FALSE(Parse(Nested(100000, "[", "", "]")).has_value());
  EXPECT_FALSE(Parse(std::string(100000, '[')).has_value());
  const std::optional<Value> deep = Parse(Nested(kMaxDepth, "[", "", "]"));
  ASSERT_TRUE(deep.has_value());
  EXPECT_EQ(ToText(*deep), Nested(kMaxDepth, "[", "", "]"));
  const Value copy = *deep;
  EXPECT_EQ(copy, *deep);
}

TEST(ReaderTest, DecodedValuesHaveTheirKinds) {
  const std::optional<Value> value = Parse(R"({"n":242855,"t":"x","l":[true],"o":{},"z":null})");
  ASSERT_TRUE(value.has_value());
  ASSERT_TRUE(value->IsObject());
  EXPECT_EQ(value->Find("n")->AsNumber(), 242855.0);
  EXPECT_EQ(value->Find("t")->AsText(), "x");
  EXPECT_TRUE(value->Find("l")->IsArray());
  EXPECT_TRUE(value->Find("l")->Items()[0].AsBoolean());
  EXPECT_TRUE(value->Find("o")->IsObject());
  EXPECT_FALSE(value->Find("o")->IsAbsent());
  EXPECT_TRUE(value->Find("z")->IsNull());
}

}  // namespace
}  // namespace json
