#include "text/controls.h"

#include <gtest/gtest.h>

#include <string>

namespace text {
namespace {

TEST(EscapeControls, TextsWithoutControlsStayAsTheyAre) {
  for (std::string_view text : {"", "save failed (create): open ./a b: permission denied", "C:\\x\\u\\\\",
                                "caf\xc3\xa9 \xe2\x80\xa8 \xc2\xa0 \xe2\x80\xa9\xe2\x80\xaf\xe2\x81\xa5\xe2\x81\xaa",
                                "\xf0\x9f\x98\x80 \xef\xbf\xbd"}) {
    EXPECT_EQ(EscapeControls(text), text);
    EXPECT_FALSE(HasControls(text));
  }
}

TEST(EscapeControls, ControlsBecomeVisibleAndReadBackOneWay) {
  struct Case {
    std::string in, out;
  } cases[] = {
      {"a\x1b[31mb", "a\\x1b[31mb"},
      {"line\nnext\r\t", "line\\x0anext\\x0d\\x09"},
      {std::string("nul\x00"
                   "del\x7f",
                   8),
       "nul\\x00del\\x7f"},
      {"csi\xc2\x9b"
       "1m \xc2\x80\xc2\x9f \xc2\xa0",
       "csi\\u009b1m \\u0080\\u009f \xc2\xa0"},
      // Once escapes appear, a backslash that would start one is doubled.
      {"\\x1b \x1b", "\\\\x1b \\x1b"},
      {"\\u009b \\\\ \\a \\\x1b \\", "\\\\u009b \\\\\\ \\a \\\\\\x1b \\"},
      // Bytes that start no valid UTF-8 sequence: raw C1 (0x9b is CSI on an
      // 8-bit terminal), stray, cut short, overlong or surrogate.
      {"\xff\x1b\xc2", "\\xff\\x1b\\xc2"},
      {"\x9b"
       "31m \x80\x9f \xff\xfe",
       "\\x9b31m \\x80\\x9f \\xff\\xfe"},
      {"\xc0\xaf \xed\xa0\x80 \xe2\x80", "\\xc0\\xaf \\xed\\xa0\\x80 \\xe2\\x80"},
      {"caf\xc3\xa9\x9b", "caf\xc3\xa9\\x9b"},
      // Bidirectional embeddings, overrides and isolates, the ends of each range.
      {"a\xe2\x80\xae"
       "b\xe2\x80\xaa \xe2\x81\xa6\xe2\x81\xa9",
       "a\\u202eb\\u202a \\u2066\\u2069"},
      {"\\u202e \\\xe2\x80\xae \\\x9b", "\\\\u202e \\\\\\u202e \\\\\\x9b"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.in));
    EXPECT_TRUE(HasControls(c.in));
    const std::string escaped = EscapeControls(c.in);
    EXPECT_EQ(escaped, c.out);
    EXPECT_FALSE(HasControls(escaped));
    EXPECT_EQ(UnescapeControls(escaped), c.in);
  }
}

}  // namespace
}  // namespace text
