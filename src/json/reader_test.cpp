#include "json/reader.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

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
      // The edges of the double range: the last number that rounds to the
      // largest double or to the smallest one, and the first beyond.
      {"1.7976931348623158e308", "1.7976931348623157e+308"},
      {"1.7976931348623159e308", "null"},
      {"-1.7976931348623159e308", "null"},
      {"100e306", "1e+308"},
      {"1000e306", "null"},
      {"0.00001e309", "1e+304"},
      {"3e-324", "5e-324"},
      {"2e-324", "0"},
      {"-2e-324", "-0"},
      {"0.1e-323", "0"},
      {"1e99999999999999999999", "null"},
      {"1e-99999999999999999999", "0"},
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
      {R"("\ud800\u0041")",
       "\"\xef\xbf\xbd"
       "A\""},
      {R"("A\u0000B")", R"("A\u0000B")"},
      {R"("\u0030\u0039\u0041\u0046\u0061\u0066\u004a\u004F\u004f")", R"("09AFafJOO")"},
      {R"("\u001f\u0020\u007e\u007f\u0080")", "\"\\u001f ~\x7f\xc2\x80\""},
      {R"("\u07ff\u0800\uffff")", "\"\xdf\xbf\xe0\xa0\x80\xef\xbf\xbf\""},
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

// Every edge of the two surrogate ranges: a high half (D800-DBFF) followed
// at once by a low half (DC00-DFFF) is one character; a lone, reversed or
// interrupted half is U+FFFD; the code units just outside are characters.
TEST(ReaderTest, SurrogateEscapesAtEveryBoundary) {
  const Case cases[] = {
      {R"("\ud800\udc00")", "\"\xf0\x90\x80\x80\""},  // U+10000
      {R"("\ud800\udfff")", "\"\xf0\x90\x8f\xbf\""},  // U+103FF
      {R"("\udbff\udc00")", "\"\xf4\x8f\xb0\x80\""},  // U+10FC00
      {R"("\udbff\udfff")", "\"\xf4\x8f\xbf\xbf\""},  // U+10FFFF
      {R"("\ud83d\udc00")", "\"\xf0\x9f\x90\x80\""},  // U+1F400
      {R"("\uD83D\uDC00")", "\"\xf0\x9f\x90\x80\""},  // upper-case digits
      {R"("\uDbFf\udFfF")", "\"\xf4\x8f\xbf\xbf\""},  // mixed case
      {R"("\ud7ff")", "\"\xed\x9f\xbf\""},            // just below: a character
      {R"("\ue000")", "\"\xee\x80\x80\""},            // just above: a character
      {R"("\ud800")", "\"\xef\xbf\xbd\""},            // lone halves
      {R"("\udbff")", "\"\xef\xbf\xbd\""},
      {R"("\udc00")", "\"\xef\xbf\xbd\""},
      {R"("\udfff")", "\"\xef\xbf\xbd\""},
      {R"("\udc00\ud800")", "\"\xef\xbf\xbd\xef\xbf\xbd\""},  // reversed
      {R"("\udfff\udbff")", "\"\xef\xbf\xbd\xef\xbf\xbd\""},
      {R"("\ud800\ud800")", "\"\xef\xbf\xbd\xef\xbf\xbd\""},  // two high halves
      {R"("\udbff\udbff\udfff")", "\"\xef\xbf\xbd\xf4\x8f\xbf\xbf\""},
      {R"("\udc00\udc00")", "\"\xef\xbf\xbd\xef\xbf\xbd\""},  // two low halves
      {R"("\ud7ff\udc00")", "\"\xed\x9f\xbf\xef\xbf\xbd\""},  // not a high half before a low one
      {R"("\ud800\ue000")", "\"\xef\xbf\xbd\xee\x80\x80\""},  // a high half before no low one
      {R"("\udbff\udbff")", "\"\xef\xbf\xbd\xef\xbf\xbd\""},
      {R"("\ud800x\udc00")", "\"\xef\xbf\xbdx\xef\xbf\xbd\""},  // interrupted
      {R"("\ud800\\udc00")", "\"\xef\xbf\xbd\\\\udc00\""},      // an escaped backslash between
      {"\"\\ud800\xf0\x9f\x90\x80\"", "\"\xef\xbf\xbd\xf0\x9f\x90\x80\""},
      {R"("a\ud83d\udc00z\ud83d")", "\"a\xf0\x9f\x90\x80z\xef\xbf\xbd\""},
      {R"({"\ud83d\udc00":"\udc00"})", "{\"\xf0\x9f\x90\x80\":\"\xef\xbf\xbd\"}"},
      // The same characters written in UTF-8: surrogates are not UTF-8.
      {"\"\xed\x9f\xbf\xee\x80\x80\xf4\x8f\xbf\xbf\"", "\"\xed\x9f\xbf\xee\x80\x80\xf4\x8f\xbf\xbf\""},
      {"\"\xed\xbf\xbf\"", "\"\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input);
    const std::optional<Value> value = Parse(c.input);
    ASSERT_TRUE(value.has_value());
    EXPECT_EQ(ToText(*value), c.written);
  }
  // A high half before an escape that is cut short or not hexadecimal.
  for (std::string_view bad : {R"("\ud800\u")", R"("\ud800\udc0")", R"("\ud800\udc0g")", R"("\ud800\")"}) {
    EXPECT_FALSE(Parse(bad).has_value()) << bad;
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
      // The bytes next to each range of hexadecimal digits.
      "\"\\u004/\"",
      "\"\\u004:\"",
      "\"\\u004@\"",
      "\"\\u004G\"",
      "\"\\u004`\"",
      "\"\\u004g\"",
      "\"\\u/041\"",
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

// Objects in one text that repeat a member count, with the same keys in the
// same or another order, other keys, repeated or long keys, decode each as
// it would alone.
TEST(ReaderTest, ObjectsOfOneShapeOrALookalikeDecodeAsAlone) {
  const std::string_view objects[] = {
      R"({"b":1,"a":2})",
      R"({"b":3,"a":4})",
      R"({"c":5,"a":6})",
      R"({"a":7,"b":8})",
      R"({"b":9,"b":10})",
      R"({"b":11,"a":12})",
      R"({"b\u0000":13,"a":14})",
      R"({"long key number one":1,"long key number nil":2})",
      R"({"long key number one":3,"long key number nil":4})",
      R"({"long key number one":5,"long key number two":6})",
      R"({"long key number one":7,"long key number one":8})",
      R"({"a":1,"b":{"b":2,"a":3},"c":[{"b":4,"a":5}]})",
      R"({"c":1,"b":{"a":2,"b":3},"a":[{"a":4,"b":5}]})",
      R"({"!!":1,"!":2,"!!!!!!!!":3,"!!!!!!!":4,"!!!!!!!!!!!!!!":5,"!!!!!!!!!!!!!":6})",
  };
  std::string array = "[";
  for (std::string_view object : objects) array.append(object).append(",");
  array.back() = ']';
  const std::optional<Value> all = Parse(array);
  ASSERT_TRUE(all.has_value());
  ASSERT_EQ(all->size(), std::size(objects));
  for (std::size_t i = 0; i < std::size(objects); ++i) {
    SCOPED_TRACE(objects[i]);
    const std::optional<Value> alone = Parse(objects[i]);
    ASSERT_TRUE(alone.has_value());
    EXPECT_EQ((*all)[i], *alone);
    EXPECT_EQ(ToText((*all)[i]), ToText(*alone));
  }
  EXPECT_EQ(ToText((*all)[3]), R"({"a":7,"b":8})");
  EXPECT_EQ(ToText((*all)[4]), R"({"b":10})");
  // A short key is the prefix of a longer one, whatever follows it in the text.
  EXPECT_EQ(ToText((*all)[13]), R"({"!":2,"!!":1,"!!!!!!!":4,"!!!!!!!!":3,"!!!!!!!!!!!!!":6,"!!!!!!!!!!!!!!":5})");
}

TEST(ReaderTest, LongTextsWithEscapesThroughoutDecodeWhole) {
  std::string input = "\"";
  std::string expected;
  for (int i = 0; i < 20000; ++i) {
    input += R"(chunk \"q\" \u00e9\ud83c\udf89\n)";
    expected += "chunk \"q\" \xc3\xa9\xf0\x9f\x8e\x89\n";
  }
  input += "\"";
  const std::optional<Value> value = Parse(input);
  ASSERT_TRUE(value.has_value());
  EXPECT_EQ(value->AsText(), expected);
}

// Every number decodes to the double nearest its value: checked against
// std::from_chars on edge cases and on a sweep of numbers with up to 18
// digits and exponents around the range of exactly held powers of ten.
TEST(ReaderTest, NumbersDecodeToTheNearestDouble) {
  std::vector<std::string> numbers = {
      "0",
      "-0",
      "0.0",
      "-0.0",
      "1e22",
      "1e23",
      "1e-22",
      "1e-23",
      "9007199254740993",
      "0.1",
      "0.3",
      "2.5e-3",
      "1E+2",
      "12e-0",
      "123456789012345e7",
      "123456789012345e8",
      "0.000000000000000000001",
      "999999999999999.9",
      "1.7976931348623157e308",
      "4.9e-324",
      "100000000000000000000000",
      "-123.456e-7",
      "0.00000000000000000000000000001e30",
  };
  std::uint64_t state = 0x9e3779b97f4a7c15u;
  auto next = [&state](std::uint64_t bound) {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    return state % bound;
  };
  for (int i = 0; i < 200000; ++i) {
    std::string number = next(2) != 0 ? "-" : "";
    const std::uint64_t digits = 1 + next(18);
    const std::uint64_t point = next(digits + 1);  // digits before the point
    number += point == 0 ? "0" : "";
    for (std::uint64_t d = 0; d < digits; ++d) {
      if (d == point && d != 0) number += '.';
      if (d == point && d == 0) number += '.';
      number += static_cast<char>('0' + (d == 0 && point != 0 ? 1 + next(9) : next(10)));
    }
    if (next(2) != 0) number += "e" + std::to_string(static_cast<long>(next(61)) - 30);
    numbers.push_back(number);
  }
  for (const std::string& number : numbers) {
    double expected = 0;
    const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), expected);
    ASSERT_EQ(end, number.data() + number.size()) << number;
    if (error != std::errc()) continue;  // out of range: decided by other rules
    const std::optional<Value> value = Parse(number);
    ASSERT_TRUE(value.has_value()) << number;
    const double decoded = value->AsNumber();
    ASSERT_EQ(std::memcmp(&decoded, &expected, sizeof decoded), 0) << number;
  }
}

// A text read from a block that the reader uses up (and gives back as it
// goes) decodes as the same text read in place, across many huge pages:
// texts, keys, escapes and numbers that straddle page boundaries included.
TEST(ReaderTest, UsedUpBlocksDecodeAsTheTextInPlace) {
  std::string text = "[";
  for (int i = 0; text.size() < 5 * mem::kHugePage; ++i) {
    text += "{\"name\":\"" + std::string(static_cast<std::size_t>(i % 97), 'n') +
            "\\u00e9\",\"n\":" + std::to_string(i * 1.5) + ",\"" + std::string(static_cast<std::size_t>(i % 31), 'k') +
            "\":[true,null,\"\\\"x\\\"\"]},";
  }
  text += "{}]";
  for (const std::string& input : {text, text.substr(0, text.size() - 1), text + "x", std::string("[1]")}) {
    SCOPED_TRACE(input.size());
    const std::optional<Value> in_place = Parse(input);
    mem::GrowingBlock block;
    block.Append(input);
    const std::optional<Value> used_up = Parse(std::move(block));
    ASSERT_EQ(used_up.has_value(), in_place.has_value());
    if (in_place) {
      EXPECT_TRUE(*used_up == *in_place);
    }
  }
}

// An array wider than several huge pages of entries keeps every element in
// place (the builder hands its entries over a page at a time).
TEST(ReaderTest, WideArraysKeepEveryElement) {
  constexpr int kCount = 400000;  // 6.4 MB of entries
  std::string text = "[";
  for (int i = 0; i < kCount; ++i) text += std::to_string(i) + ",";
  text += "[\"last\"]]";
  const std::optional<Value> value = Parse(text);
  ASSERT_TRUE(value.has_value());
  ASSERT_EQ(value->size(), std::size_t{kCount} + 1);
  for (int i = 0; i < kCount; ++i) ASSERT_EQ((*value)[static_cast<std::size_t>(i)].AsNumber(), i) << i;
  EXPECT_EQ(ToText((*value)[kCount]), "[\"last\"]");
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
