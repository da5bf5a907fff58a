/*
 * Exercises Result through its two ways of being made, a plain value and Fail, and reads back the
 * side that is held; Half supplies either outcome, chosen by whether its argument is even.
 */
#include "base/result.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace base {
namespace {

Result<int> Half(int n) {
  if (n % 2 != 0) return Fail("odd: " + std::to_string(n));
  return n / 2;
}

TEST(Result, HoldsTheValueOrTheError) {
  const Result<int> half = Half(8);
  ASSERT_TRUE(half.ok());
  EXPECT_EQ(half.value(), 4);
  EXPECT_EQ(*half, 4);

  const Result<int> odd = Half(7);
  ASSERT_FALSE(odd.ok());
  EXPECT_EQ(odd.error(), "odd: 7");
}

TEST(Result, TellsValueAndErrorApartWhenTheyShareAType) {
  const Result<std::string> value = std::string("text");
  const Result<std::string> error = Fail("text");
  EXPECT_TRUE(value.ok());
  EXPECT_EQ(*value, "text");
  EXPECT_EQ(value->size(), 4u);
  EXPECT_FALSE(error.ok());
  EXPECT_EQ(error.error(), "text");
}

TEST(Result, CarriesAStructuredErrorAndMoveOnlyValues) {
  struct Parts {
    std::string where;
    std::string why;
  };
  Result<std::unique_ptr<int>, Parts> failed = Fail(Parts{"here", "because"});
  ASSERT_FALSE(failed.ok());
  EXPECT_EQ(failed.error().where, "here");
  EXPECT_EQ(failed.error().why, "because");

  Result<std::unique_ptr<int>, Parts> held = std::make_unique<int>(3);
  ASSERT_TRUE(held.ok());
  // The cast picks the && overload of value(), which hands the pointer out by move; a unique_ptr
  // cannot be copied.
  std::unique_ptr<int> taken = std::move(held).value();
  EXPECT_EQ(*taken, 3);
}

#ifndef NDEBUG
TEST(ResultDeathTest, AskingForTheSideNotHeldStopsADebugBuild) {
  // The pattern "side" matches the asserted expression, state_.index() == side, which the
  // assertion's message quotes.
  EXPECT_DEATH((void)Half(7).value(), "side");
  EXPECT_DEATH((void)Half(8).error(), "side");
}
#endif

}  // namespace
}  // namespace base
