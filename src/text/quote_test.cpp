/*
 * Compares the quoted forms with literal expected texts. The inputs spell out their UTF-8 bytes,
 * so valid characters, the ends of ranges and broken sequences can stand side by side in one
 * table.
 */
#include "text/quote.h"

#include <gtest/gtest.h>

#include <string>

namespace text {
namespace {

TEST(Quote, EscapesWhatTheContractNames) {
  struct Case {
    std::string in, out;
  } cases[] = {
      {"https://h/a b", "\"https://h/a b\""},
      {"a\"b\\c", "\"a\\\"b\\\\c\""},
      {"\a\b\f\n\r\t\v", "\"\\a\\b\\f\\n\\r\\t\\v\""},
      {std::string("\x00\x01\x1b\x1f\x7f", 5), "\"\\x00\\x01\\x1b\\x1f\\x7f\""},
      {"\xc2\x80\xc2\x9b\xc2\xad", "\"\\u0080\\u009b\\u00ad\""},
      {"\xe2\x80\xa8\xe2\x80\xa9\xef\xbb\xbf", "\"\\u2028\\u2029\\ufeff\""},
      // Bidirectional controls, the first and last of each range; their neighbours stay.
      {"\xe2\x80\xaa\xe2\x80\xae\xe2\x81\xa6\xe2\x81\xa9", "\"\\u202a\\u202e\\u2066\\u2069\""},
      {"\xe2\x80\xa9\xe2\x80\xaf\xe2\x81\xa5\xe2\x81\xaa", "\"\\u2029\xe2\x80\xaf\xe2\x81\xa5\xe2\x81\xaa\""},
      {"\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80'", "\"\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80'\""},
      {"\xff\xc3", "\"\\xff\\xc3\""},
      // Surrogates and overlong forms are not UTF-8: each byte is shown.
      {"\xed\xa0\x80", "\"\\xed\\xa0\\x80\""},
      {"\xe0\x80\x80", "\"\\xe0\\x80\\x80\""},
      {"\xc0\xaf", "\"\\xc0\\xaf\""},
      {"\xf4\x90\x80\x80", "\"\\xf4\\x90\\x80\\x80\""},
  };
  // PrintToString keeps the failing input legible when it holds control bytes.
  for (const Case& c : cases) EXPECT_EQ(Quote(c.in), c.out) << testing::PrintToString(c.in);
}

TEST(QuoteLetter, EscapesTheSameWayInSingleQuotes) {
  EXPECT_EQ(QuoteLetter('p'), "'p'");
  // Each form escapes its own mark only: the single quote here, while the double quote below stays
  // plain.
  EXPECT_EQ(QuoteLetter('\''), "'\\''");
  EXPECT_EQ(QuoteLetter('"'), "'\"'");
  EXPECT_EQ(QuoteLetter('\n'), "'\\n'");
  EXPECT_EQ(QuoteLetter('\x1b'), "'\\x1b'");
  // The byte c3 would start a two-byte character; alone it is shown by value.
  EXPECT_EQ(QuoteLetter('\xc3'), "'\\xc3'");
}

}  // namespace
}  // namespace text
