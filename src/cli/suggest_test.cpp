/*
 * Pins the distance function with a table and the suggestion rules with the test tree. The words
 * are chosen so that one rule at a time decides the outcome: prefix, distance, letter case or
 * availability.
 */
#include "cli/suggest.h"

#include <gtest/gtest.h>

#include "cli/testing.h"

namespace cli {
namespace {

TEST(EditDistance, Table) {
  struct {
    std::string_view a, b;
    size_t distance;
  } cases[] = {
      {"", "", 0},         {"", "run", 3},    {"rea", "read", 1},   {"rea", "run", 2}, {"kitten", "sitting", 3},
      {"read", "read", 0}, {"abc", "cba", 2}, {"\xc3\xa9", "e", 2},  // bytes, not characters
  };
  for (const auto& c : cases) {
    EXPECT_EQ(EditDistance(c.a, c.b), c.distance) << c.a << " / " << c.b;
    // Swapped arguments must give the same distance, whichever of the two is longer.
    EXPECT_EQ(EditDistance(c.b, c.a), c.distance) << c.b << " / " << c.a;
  }
}

TEST(Suggestions, PrefixDistanceCaseAndAvailability) {
  testing::Tree tree;
  tree.Run({"--help"});  // adds the framework's help command
  EXPECT_EQ(SuggestionsFor(tree.root, "ge"), std::vector<std::string>{"get"});
  EXPECT_EQ(SuggestionsFor(tree.root, "GETT"), std::vector<std::string>{"get"});
  EXPECT_EQ(SuggestionsFor(tree.root, "r"), std::vector<std::string>{"remove"});
  // Lower-cased to "rxmovx", this is two substitutions away from "remove", the largest distance
  // still accepted.
  EXPECT_EQ(SuggestionsFor(tree.root, "rXmovX"), std::vector<std::string>{"remove"});
  // "helper" is two deletions from "help", close enough to match, so the empty result comes from
  // availability.
  EXPECT_TRUE(SuggestionsFor(tree.root, "helper").empty());  // help is never suggested
  EXPECT_TRUE(SuggestionsFor(tree.get, "secret").empty());   // hidden
  EXPECT_EQ(SuggestionText(tree.root, "zzzzzz"), "");
  EXPECT_EQ(SuggestionText(tree.root, "gat"), "\n\nDid you mean this?\n\tget\n");
}

}  // namespace
}  // namespace cli
