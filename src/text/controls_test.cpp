/*
 * Checks that texts without controls pass unchanged, and that the others take the expected form,
 * hold no control afterwards and unescape to the input.
 */
#include "text/controls.h"

#include <gtest/gtest.h>

#include <string>

namespace text {
namespace {

TEST(EscapeControls, TextsWithoutControlsStayAsTheyAre) {
  for (std::string_view text : {"", "save failed (create): open ./a b: permission denied", "C:\\x\\u\\\\",
                                "caf\xc3\xa9 \xe2\x80\xa8 \xff\xfe \xc2\xa0"}) {
    EXPECT_EQ(EscapeControls(text), text);
    EXPECT_FALSE(HasControls(text));
  }
}

// Some literals are split because a hex escape takes in every hex digit after it: "\x00del" would
// swallow "de". The length of 8 keeps the embedded NUL.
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
      {"\xff\x1b\xc2", "\xff\\x1b\xc2"},
  };
  for (const Case& c : cases) {
    // Names the input in the failure message, since the checks below are shared by all rows.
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
