#include "text/utf8.h"

#include <gtest/gtest.h>

#include <string>

namespace text {
namespace {

TEST(DecodeUtf8, ValidAndInvalidSequences) {
  struct Case {
    std::string bytes;
    std::uint32_t code_point;
    std::size_t length;  // 0: the first byte starts no valid sequence
  } cases[] = {
      {"A", 'A', 1},
      {"\x7f", 0x7f, 1},
      {"\xc2\x80", 0x80, 2},
      {"\xc3\xa9z", 0xe9, 2},
      {"\xe2\x80\xa8", 0x2028, 3},
      {"\xef\xbf\xbd", 0xfffd, 3},
      {"\xf0\x9f\x98\x80", 0x1f600, 4},
      {"\xf4\x8f\xbf\xbf", 0x10ffff, 4},
      {"\x80", 0, 0},              // lone continuation byte
      {"\xc0\xaf", 0, 0},          // overlong two-byte form
      {"\xc1\xbf", 0, 0},          // overlong two-byte form
      {"\xe0\x80\x80", 0, 0},      // overlong three-byte form
      {"\xe0\x9f\xbf", 0, 0},      // overlong three-byte form
      {"\xed\xa0\x80", 0, 0},      // surrogate U+D800
      {"\xed\xbf\xbf", 0, 0},      // surrogate U+DFFF
      {"\xf0\x8f\xbf\xbf", 0, 0},  // overlong four-byte form
      {"\xf4\x90\x80\x80", 0, 0},  // beyond U+10FFFF
      {"\xf5\x80\x80\x80", 0, 0},  // no such lead byte
      {"\xe2\x82", 0, 0},          // cut short
      {"\xc3z", 0, 0},             // no continuation byte
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.bytes));
    const Decoded decoded = DecodeUtf8(c.bytes);
    EXPECT_EQ(decoded.length, c.length);
    if (c.length != 0) {
      EXPECT_EQ(decoded.code_point, c.code_point);
    }
    EXPECT_EQ(IsUtf8(c.bytes), c.length != 0);
  }
}

TEST(EncodeUtf8, RoundTripsThroughDecoding) {
  for (std::uint32_t cp : {0x0u, 0x41u, 0x7fu, 0x80u, 0x7ffu, 0x800u, 0xd7ffu, 0xe000u, 0xfffdu, 0x10000u, 0x10ffffu}) {
    std::string bytes;
    AppendUtf8(bytes, cp);
    const Decoded decoded = DecodeUtf8(bytes);
    EXPECT_EQ(decoded.length, bytes.size()) << cp;
    EXPECT_EQ(decoded.code_point, cp);
  }
}

}  // namespace
}  // namespace text
