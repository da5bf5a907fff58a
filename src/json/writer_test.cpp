/*
 * Compares the writer's output byte for byte with hand-written tables, with std::to_chars, and
 * with its own output for the same value reached another way. Most tests use ToText, which turns
 * an error into an empty string, so those about errors or the trailer call Write. The piecewise
 * tests go through WriteAllPieces, which joins what the sink receives so that it can be held
 * against the whole text. Expectations inside loops carry a trace or a streamed value, because the
 * line alone would not tell which input failed.
 */
#include "json/writer.h"

#include <gtest/gtest.h>

#include <charconv>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "json/reader.h"

namespace json {
namespace {

// Rows sit on both sides of the limits where the form changes. The largest double below 1e21 is
// 999999999999999868928; its shortest digits are sixteen nines, padded with zeros to the full 21
// places. 9007199254740993 is 2^53 + 1, which no double holds, so the literal itself already
// becomes 9007199254740992.
TEST(WriterTest, WritesNumbersInShortestForm) {
  const struct {
    double number;
    std::string_view written;
  } cases[] = {
      {0.0, "0"},
      {-0.0, "-0"},
      {1.0, "1"},
      {-3.0, "-3"},
      {242855.0, "242855"},
      {0.5, "0.5"},
      {0.1, "0.1"},
      {1.0 / 3.0, "0.3333333333333333"},
      {123.456, "123.456"},
      {1e-6, "0.000001"},
      {1.5e-6, "0.0000015"},
      {9.99999e-7, "9.99999e-7"},
      {std::nextafter(1e-6, 0.0), "9.999999999999997e-7"},
      {-1e-6, "-0.000001"},
      {999999999999999.0, "999999999999999"},
      {std::nextafter(1e15, 0.0), "999999999999999.9"},
      {1000000000000000.5, "1000000000000000.5"},
      {1e22, "1e+22"},
      {-5e-324, "-5e-324"},
      {1e-7, "1e-7"},
      {1.25e-10, "1.25e-10"},
      {-1.25e-10, "-1.25e-10"},
      {5e-324, "5e-324"},
      {1e15, "1000000000000000"},
      {1.5e15, "1500000000000000"},
      {1e20, "100000000000000000000"},
      {123456789012345678.0, "123456789012345680"},
      {12345678901234567890.0, "12345678901234567000"},
      {999999999999999868928.0, "999999999999999900000"},
      {1e21, "1e+21"},
      {-1e21, "-1e+21"},
      {1.5e300, "1.5e+300"},
      {std::numeric_limits<double>::max(), "1.7976931348623157e+308"},
      {1e100, "1e+100"},
      {1234.5e18, "1.2345e+21"},
      {9007199254740993.0, "9007199254740992"},
      {0.000123, "0.000123"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.written);
    EXPECT_EQ(ToText(Value(c.number)), c.written);
  }
}

// Numbers between 1e-6 and 1e15 that are not integers are written as the
// shortest fixed form that reads back as the same double: checked against
// std::to_chars on short decimals, their neighbours and arbitrary doubles.
TEST(WriterTest, FractionsMatchTheShortestFixedForm) {
  // The xor-and-shift steps turn zero into zero, so the seed must not be zero. It is fixed so that
  // a failure comes back when the test is run again.
  std::uint64_t state = 0x2545f4914f6cdd1du;
  auto next = [&state]() {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    return state;
  };
  int checked = 0;
  for (int i = 0; i < 300000; ++i) {
    double candidates[4];
    // % binds tighter than >>, so the number is first brought below 10^17 and then loses 0 to 56
    // low bits, which gives digit strings of many lengths. Divided by a power of ten they become
    // decimals: 12345 over 10^3 is 12.345.
    const std::uint64_t digits = next() % 100000000000000000u >> (next() % 57);
    candidates[0] = static_cast<double>(digits) / std::pow(10.0, static_cast<double>(next() % 22));
    // The doubles next to a short decimal usually need 16 or 17 digits, so they catch a writer
    // that rounds to the short one.
    candidates[1] = std::nextafter(candidates[0], 0.0);
    candidates[2] = std::nextafter(candidates[0], 1e300);
    // The mask keeps the 52 fraction bits and leaves the sign clear; exponent fields 1003 to 1072,
    // less the bias of 1023, give 2^-20 to 2^49. The ends reach slightly past 1e-6 and 1e15, and
    // the range check below drops what falls outside.
    const std::uint64_t bits = (next() & 0x000fffffffffffffu) | ((1003 + next() % 70) << 52);  // 2^-20 .. 2^50
    std::memcpy(&candidates[3], &bits, sizeof bits);
    for (double number : candidates) {
      if (next() % 2 == 0) number = -number;
      const double magnitude = std::fabs(number);
      if (!(magnitude >= 1e-6 && magnitude < 1e15) || number == std::trunc(number)) continue;
      // In this range a sign, "0.", five zeros and 17 digits are the longest case, 25 characters.
      // std::to_chars writes no terminator, so the text is taken up to the returned end.
      char expected[64];
      const char* end = std::to_chars(expected, expected + sizeof expected, number, std::chars_format::fixed).ptr;
      ASSERT_EQ(ToText(Value(number)), std::string_view(expected, static_cast<std::size_t>(end - expected)));
      ++checked;
    }
  }
  // Half of the 1,200,000 candidates must get past the filter, or the comparison above could pass
  // having tested next to nothing.
  EXPECT_GT(checked, 600000);
}

TEST(WriterTest, EscapesTexts) {
  const struct {
    std::string_view text;
    std::string_view written;
  } cases[] = {
      {"", R"("")"},
      {"plain / text ~\x7f", "\"plain / text ~\x7f\""},
      {"\"\\", R"("\"\\")"},
      {"\b\f\n\r\t", R"("\b\f\n\r\t")"},
      {std::string_view("\0\x01\x1b\x1f", 4), R"("\u0000\u0001\u001b\u001f")"},
      {"<a href=\"x\">&amp;</a>", R"("\u003ca href=\"x\"\u003e\u0026amp;\u003c/a\u003e")"},
      {"\xe2\x80\xa8\xe2\x80\xa9\xe2\x80\xaa", "\"\\u2028\\u2029\xe2\x80\xaa\""},
      {"caf\xc3\xa9 \xf0\x9d\x84\x9e \xef\xbf\xbd", "\"caf\xc3\xa9 \xf0\x9d\x84\x9e \xef\xbf\xbd\""},
      {"\xff", R"("\ufffd")"},
      {"a\x80z", R"("a\ufffdz")"},
      {"\xe2\x80", R"("\ufffd\ufffd")"},
      {"\xe2\x80x", R"("\ufffd\ufffdx")"},
      {"\xed\xa0\x80", R"("\ufffd\ufffd\ufffd")"},
      {"\xc0\xaf", R"("\ufffd\ufffd")"},
      {"\xf4\x90\x80\x80", R"("\ufffd\ufffd\ufffd\ufffd")"},
      {"\xf0\x9d\x84", R"("\ufffd\ufffd\ufffd")"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::string(c.text)));
    EXPECT_EQ(ToText(Value(c.text)), c.written);
    // Keys follow the same rules.
    Value object = Value::Object();
    object[c.text] = 1;
    std::string member = "{";
    member.append(c.written).append(":1}");
    EXPECT_EQ(ToText(object), member);
  }
}

// `body` between quotation marks.
std::string Quoted(std::string_view body) {
  // Parentheses matter here: with braces the string would hold the character 1 followed by the
  // quotation mark. The body is not escaped, so it must already be in written form.
  std::string text(1, '"');
  text.append(body).push_back('"');
  return text;
}

// Long texts are escaped piece by piece; no character may be cut in two.
TEST(WriterTest, LongTextsKeepCharactersWholeAcrossPieces) {
  const std::string_view separator = "\xe2\x80\xa8";
  // The paddings run across 65536. With 65534, a three-byte character takes offsets 65534 to 65536
  // and so lies on both sides of that boundary.
  for (std::size_t pad = 65530; pad < 65540; ++pad) {
    const std::string padding(pad, 'a');
    for (std::string_view tail : {"\xc3\xa9", "\xe6\x97\xa5", "\xf0\x9d\x84\x9e"}) {
      std::string text = padding;
      text.append(tail).push_back('z');
      ASSERT_EQ(ToText(Value(text)), Quoted(text)) << pad;
    }
    std::string text = padding;
    text.append(separator);
    std::string expected = padding;
    expected.append("\\u2028");
    ASSERT_EQ(ToText(Value(text)), Quoted(expected)) << pad;
    text = padding;
    expected = padding;
    // Five stray continuation bytes are more than any valid character has, so stepping back from a
    // cut to look for a lead byte finds none; each byte must still be replaced once.
    for (int i = 0; i < 5; ++i) {
      text.push_back('\x80');
      expected.append("\\ufffd");
    }
    ASSERT_EQ(ToText(Value(text)), Quoted(expected)) << pad;
  }
}

// Decoded long texts are known to be valid UTF-8 and take the writer's
// shorter path; they must be written exactly as the same text built directly.
TEST(WriterTest, DecodedTextsAreWrittenAsTheSameTextBuiltDirectly) {
  std::vector<std::string> texts = {
      "line\xe2\x80\xa8separator and para\xe2\x80\xa9graph",
      "\xe2\x82\xacuro, \xe2\x80\xa7 and \xe2\x80\xaa beside the separators",
      "<tag> & \"quoted\" \\ back\n\t\x01\x1f and \x7f",
      "\xe6\x97\xa5\xe6\x9c\xac \xce\x95\xce\xbb emoji \xf0\x9f\x8e\x89 caf\xc3\xa9",
      std::string(70000, 'w') + "\xe2\x80\xa8" + std::string(5, '<'),
  };
  // Three bytes replace three, so the length stays 40 while the separator starts at each offset
  // from 10 to 23.
  for (std::size_t at = 10; at < 24; ++at) {
    std::string text(40, 'a');
    text.replace(at, 3, "\xe2\x80\xa9");
    texts.push_back(text);
  }
  for (const std::string& text : texts) {
    SCOPED_TRACE(text.substr(0, 60));
    const std::string written = ToText(Value(text));
    const std::optional<Value> decoded = Parse(written);
    ASSERT_TRUE(decoded.has_value());
    // Without this check the comparison could succeed without the shorter path ever being taken.
    ASSERT_TRUE(decoded->IsKnownUtf8());
    EXPECT_EQ(ToText(*decoded), written);
  }
}

// Bytes must compare as unsigned: 0xc3 comes last here, but as a negative char it would come
// first. A key that is a prefix of another, "a" of "a<", goes before it.
TEST(WriterTest, SortsKeysByTheirOwnBytesNotTheirEscapedForm) {
  Value object = Value::Object();
  object["b"] = 1;
  object["a\x7f"] = 2;
  object["a<"] = 3;  // written \u003c, but '<' (0x3c) sorts before 0x7f
  object["a"] = 4;
  object["\xc3\xa9"] = 5;
  object["Z"] = 6;
  EXPECT_EQ(ToText(object), "{\"Z\":6,\"a\":4,\"a\\u003c\":3,\"a\x7f\":2,\"b\":1,\"\xc3\xa9\":5}");
}

TEST(WriterTest, WritesNestedValuesCompactly) {
  Value value = Value::Object();
  value["list"] = Value::ArrayOf(
      {1, "two", nullptr, true, false, Value::Array(), Value::Object(), Value::AbsentArray(), Value::AbsentObject()});
  value["map"]["inner"] = Value::ArrayOf({Value::ArrayOf({})});
  EXPECT_EQ(ToText(value), R"({"list":[1,"two",null,true,false,[],{},null,null],"map":{"inner":[[]]}})");
}

TEST(WriterTest, AppendsTheTrailer) {
  const base::Result<Encoded> encoded = Write(Value::ArrayOf({1}), "\n");
  ASSERT_TRUE(encoded.ok());
  EXPECT_EQ(encoded->text(), "[1]\n");
}

// The bad number follows members that can be written, so the error has to win over text already
// begun.
TEST(WriterTest, RefusesNonFiniteNumbers) {
  const struct {
    double number;
    std::string_view error;
  } cases[] = {
      {std::numeric_limits<double>::quiet_NaN(), "json: unsupported value: NaN"},
      {std::numeric_limits<double>::infinity(), "json: unsupported value: +Inf"},
      {-std::numeric_limits<double>::infinity(), "json: unsupported value: -Inf"},
  };
  for (const auto& c : cases) {
    Value value = Value::Object();
    value["a"] = "first";
    value["b"] = Value::ArrayOf({1, c.number});
    const base::Result<Encoded> encoded = Write(value, "\n");
    ASSERT_FALSE(encoded.ok());
    EXPECT_EQ(encoded.error(), c.error);
    EXPECT_EQ(ToText(value), "");
  }
}

TEST(WriterTest, WritesLargeOutputsWhole) {
  Value list = Value::Array();
  std::string expected = "[";
  for (int i = 0; i < 100000; ++i) {
    list.push_back("item<" + std::to_string(i) + ">");
    if (i > 0) expected += ',';
    expected += "\"item\\u003c" + std::to_string(i) + "\\u003e\"";
  }
  expected += ']';
  EXPECT_EQ(ToText(list), expected);
}

// The pieces of WriteInPieces, each no larger than a piece and what one
// step adds, joined; `stop_after` pieces are taken, then the sink says stop.
struct Pieces {
  std::string text;
  std::size_t count = 0;
  std::size_t largest = 0;
  base::Error error;
};
Pieces WriteAllPieces(const Value& value, std::size_t stop_after = SIZE_MAX) {
  Pieces pieces;
  pieces.error = WriteInPieces(value, "\n", [&](std::string_view piece) {
    pieces.text += piece;
    pieces.largest = std::max(pieces.largest, piece.size());
    // The count is raised before the comparison, so with stop_after 1 the first piece is taken and
    // the answer is already false.
    return ++pieces.count < stop_after;
  });
  return pieces;
}

// Large values of every kind: long texts (escaped, beyond a piece), wide
// arrays and objects, decoded and built directly.
TEST(WriterTest, PiecesMakeTheSameTextAsTheWhole) {
  std::vector<Value> values;
  // Escaped, this comes to 18 * kPieceSize + 102 bytes between the quotation marks.
  values.emplace_back(std::string(3 * kPieceSize + 17, '<'));  // six bytes written per byte
  values.emplace_back(std::string(kPieceSize, 'a') + "\xe2\x80\xa8" + std::string(kPieceSize, '\x01'));
  Value wide = Value::Array();
  std::string members = "{";
  for (int i = 0; i < 200000; ++i) {
    wide.push_back(i % 3 == 0 ? Value(i * 0.25) : i % 3 == 1 ? Value("text <" + std::to_string(i) + ">") : Value());
    members += (i > 0 ? ",\"key" : "\"key") + std::to_string(i) + "\":[" + std::to_string(i) + ",\"x\"]";
  }
  values.push_back(wide);
  // Members are written in key order, "key10" before "key2", so the source text cannot serve as
  // the expected one; the output of Write does.
  const std::optional<Value> decoded = Parse(members + "}");
  ASSERT_TRUE(decoded.has_value());
  values.push_back(*decoded);
  Value built = Value::Object();
  for (int i = 0; i < 2000; ++i) built["key" + std::to_string(i)] = std::string(600, 'k');
  values.push_back(built);
  values.emplace_back(Value::Object());
  values.emplace_back("small");
  for (const Value& value : values) {
    const base::Result<Encoded> whole = Write(value, "\n");
    ASSERT_TRUE(whole.ok());
    SCOPED_TRACE(whole->text().substr(0, 40));
    const Pieces pieces = WriteAllPieces(value);
    EXPECT_EQ(pieces.error, std::nullopt);
    EXPECT_EQ(pieces.text, whole->text());
    if (whole->text().size() < kPieceSize) {
      EXPECT_EQ(pieces.count, 1u);
    }
    // A piece goes out once it has reached kPieceSize, so the last step may carry it further; the
    // bound is 983,040 bytes. That is below 2 * kPieceSize, which is why a text longer than that
    // must come in at least two pieces.
    EXPECT_LE(pieces.largest, kPieceSize + (std::size_t{7} << 16));
    if (whole->text().size() > 2 * kPieceSize) {
      EXPECT_GE(pieces.count, 2u);
      // A sink that says stop gets no further piece.
      const Pieces first = WriteAllPieces(value, 1);
      // Stopping at the sink's request is not an error.
      EXPECT_EQ(first.error, std::nullopt);
      EXPECT_EQ(first.count, 1u);
      EXPECT_EQ(first.text, whole->text().substr(0, first.text.size()));
    }
  }
}

// A number that cannot be written gives the error before any piece, even
// far into a large value, and in a decoded tree changed afterwards.
TEST(WriterTest, PiecesOfAnUnwritableValueAreNeverHandedOver) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  Value built = Value::Array();
  for (int i = 0; i < 100000; ++i) built.push_back("some text to fill the pieces " + std::to_string(i));
  // Over 3.6 MB of text comes before this, so pieces would be due long before the bad number is
  // reached. The infinity precedes the NaN and is the one reported.
  built.push_back(Value::ArrayOf({1, -std::numeric_limits<double>::infinity(), nan}));
  std::string large = ToText(Value::ArrayOf({built[0], built[1]}));
  // The spaces make the source long without adding to the compact text. Element 0 is the object
  // changed below.
  large = "[" + std::string(3 * kPieceSize, ' ') + "{\"a\":[1,2]}," + large + "]";
  std::optional<Value> decoded = Parse(large);
  ASSERT_TRUE(decoded.has_value());
  (*decoded)[0]["a"][1] = nan;  // changes the decoded tree
  Value envelope = Value::Object();
  // Puts the changed decoded tree inside one built directly, so the check has to go down into it.
  envelope["body"] = std::move(*decoded);
  // The pair holds a reference, so the large trees are not copied.
  for (const auto& [value, error] : {std::pair<const Value&, std::string_view>{built, "json: unsupported value: -Inf"},
                                     {envelope, "json: unsupported value: NaN"}}) {
    const Pieces pieces = WriteAllPieces(value);
    EXPECT_EQ(pieces.error, std::string(error));
    EXPECT_EQ(pieces.count, 0u);
    EXPECT_EQ(CheckWritable(value), std::string(error));
  }
  // The same source parsed afresh passes, so the error above came from the assignment alone.
  EXPECT_EQ(CheckWritable(*Parse(large)), std::nullopt);
}

}  // namespace
}  // namespace json
