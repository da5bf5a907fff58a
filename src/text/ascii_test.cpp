/*
 * Checks folding on ASCII and UTF-8 bytes, and runs the three trimming functions over one table.
 */
#include "text/ascii.h"

#include <gtest/gtest.h>

namespace text {
namespace {

TEST(Ascii, CaseFoldingLeavesOtherBytesAlone) {
  EXPECT_EQ(LowerAscii("Remote-PATH_9 \xc3\x89"), "remote-path_9 \xc3\x89");
  EXPECT_EQ(UpperAscii("remote-path_9 \xc3\xa9"), "REMOTE-PATH_9 \xc3\xa9");
  EXPECT_TRUE(EqualsIgnoringAsciiCase("Content-Length", "content-LENGTH"));
  // These are É and é in UTF-8: they differ in case, but not in ASCII letters, so they stay
  // unequal.
  EXPECT_FALSE(EqualsIgnoringAsciiCase("\xc3\x89", "\xc3\xa9"));
  EXPECT_FALSE(EqualsIgnoringAsciiCase("ab", "abc"));
}

TEST(Ascii, TrimsTheGivenBlanksOnly) {
  struct Case {
    std::string_view in, blanks, start, end, both;
  } cases[] = {
      {" \ta b\t ", kBlanks, "a b\t ", " \ta b", "a b"},
      {"\r\n x \n", kBlanks, "\r\n x \n", "\r\n x \n", "\r\n x \n"},
      {"\r\n x \n", " \t\r\n", "x \n", "\r\n x", "x"},
      {"  \t ", kBlanks, "", "", ""},
      {"", kBlanks, "", "", ""},
  };
  // With kBlanks, the outer carriage return and line feed stop the trimming at once; the wider set
  // removes them.
  for (const Case& c : cases) {
    EXPECT_EQ(TrimStart(c.in, c.blanks), c.start);
    EXPECT_EQ(TrimEnd(c.in, c.blanks), c.end);
    EXPECT_EQ(Trim(c.in, c.blanks), c.both);
  }
}

}  // namespace
}  // namespace text
