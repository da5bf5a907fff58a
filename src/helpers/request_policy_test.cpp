#include "helpers/request_policy.h"

#include <gtest/gtest.h>

namespace helpers {
namespace {

TEST(ParseCheckStatus, OnOffAndUnusable) {
  for (std::string_view on : {"1", "true", "TRUE", "True"}) EXPECT_TRUE(*ParseCheckStatus(on)) << on;
  for (std::string_view off : {"", "0", "false", "FaLsE"}) EXPECT_FALSE(*ParseCheckStatus(off)) << off;
  for (std::string_view bad : {"yes", "2", " 1", "1 ", "on", "01"}) {
    base::Result<bool> parsed = ParseCheckStatus(bad);
    ASSERT_FALSE(parsed.ok()) << bad;
    EXPECT_EQ(parsed.error(), "not 0, 1, false or true");
  }
}

TEST(ParseReadTimeout, WholeSecondsFromOneToADay) {
  const std::pair<std::string_view, long> limits[] = {{"1", 1}, {"30", 30}, {"007", 7}, {"86400", 86400}};
  for (const auto& [value, seconds] : limits) {
    base::Result<std::optional<std::chrono::seconds>> parsed = ParseReadTimeout(value);
    ASSERT_TRUE(parsed.ok() && parsed->has_value()) << value;
    EXPECT_EQ((*parsed)->count(), seconds) << value;
  }
  for (std::string_view none : {"", "0", "000"}) {
    base::Result<std::optional<std::chrono::seconds>> parsed = ParseReadTimeout(none);
    ASSERT_TRUE(parsed.ok()) << none;
    EXPECT_FALSE(parsed->has_value()) << none;
  }
  for (std::string_view bad : {"86401", "-1", "+5", " 5", "5 ", "5s", "1.5", "1e3", "x", "99999999999999999999999"}) {
    base::Result<std::optional<std::chrono::seconds>> parsed = ParseReadTimeout(bad);
    ASSERT_FALSE(parsed.ok()) << bad;
    EXPECT_EQ(parsed.error(), "not a whole number of seconds from 1 to 86400");
  }
}

}  // namespace
}  // namespace helpers
