#include "cli/quote.h"

#include <gtest/gtest.h>

namespace cli {
namespace {

TEST(QuoteList, BackQuotesOnlyWordsThatNeedNoEscape) {
  EXPECT_EQ(QuoteList({}), "[]");
  EXPECT_EQ(QuoteList({"bogus", "caf\xc3\xa9", "a b"}), "[`bogus` `caf\xc3\xa9` `a b`]");
  EXPECT_EQ(QuoteList({"a`b", "tab\there", "esc\x1b", "del\x7f", "csi\xc2\x9b", "bom\xef\xbb\xbf", "bad\xff"}),
            "[\"a`b\" \"tab\\there\" \"esc\\x1b\" \"del\\x7f\" \"csi\\u009b\" \"bom\\ufeff\" \"bad\\xff\"]");
  EXPECT_EQ(QuoteList({"rlo\xe2\x80\xaehelp", "lri\xe2\x81\xa6"}), "[\"rlo\\u202ehelp\" \"lri\\u2066\"]");
}

}  // namespace
}  // namespace cli
