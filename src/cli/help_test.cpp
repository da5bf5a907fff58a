/*
 * Compares whole help texts, blanks and line breaks included, so a change in spacing, order or
 * section titles fails here. Each test builds its own sample tree, and edits to a node do not
 * reach the others.
 */
#include "cli/help.h"

#include <gtest/gtest.h>

#include "cli/testing.h"

namespace cli {
namespace {

TEST(FlagUsages, SortedAlignedWithDefaults) {
  testing::Tree tree;
  // The tree is not run in this test, so the help flag has to be set up by hand to appear in the
  // list.
  tree.item.InitHelpFlag();
  EXPECT_EQ(FlagUsages(tree.item.AllFlags()),
            "  -a, --all             every item\n"
            "  -c, --config string   config file\n"
            "      --format string   output format (default \"json\")\n"
            "  -h, --help            help for item\n"
            "  -n, --name string     item name\n"
            "  -v, --verbose         talk more");
}

// "item" is padded past the minimum of 11 columns because a longer-named child, itself not listed,
// still sets the width.
TEST(HelpText, GroupWithHiddenChildAndWideNames) {
  testing::Tree tree;
  tree.Run({"get", "--help"});
  EXPECT_EQ(tree.out,
            "Get things\n"
            "\n"
            "Usage:\n"
            "  app get [command]\n"
            "\n"
            "Available Commands:\n"
            "  item             Get an item\n"
            "\n"
            "Flags:\n"
            "  -h, --help   help for get\n"
            "\n"
            "Global Flags:\n"
            "  -c, --config string   config file\n"
            "  -v, --verbose         talk more\n"
            "\n"
            "Use \"app get [command] --help\" for more information about a command.\n");
}

TEST(UsageText, FlagsMarkerAndAliases) {
  testing::Tree tree;
  // The use text already holds "[flags]", so the usage line must not gain a second one at its end.
  tree.remove.use = "remove [flags] [name]";
  tree.remove.aliases = {"rm"};
  EXPECT_EQ(UsageText(tree.remove),
            "Usage:\n"
            "  app remove [flags] [name]\n"
            "\n"
            "Aliases:\n"
            "  remove, rm\n"
            "\n"
            "Global Flags:\n"
            "  -c, --config string   config file\n"
            "  -v, --verbose         talk more\n");
}

}  // namespace
}  // namespace cli
