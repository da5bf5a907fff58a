/*
 * Checks how command lines are resolved, parsed and run against the small tree of cli/testing.h.
 * Two tables drive Resolve and ParseFlags directly, one row per command line, and the Execute
 * tests go through Tree::Run to see the hook, the action and the output streams together. Trees
 * are built afresh because flag values, captured text and counters stay in them after a run.
 */
#include "cli/resolve.h"

#include <gtest/gtest.h>

#include "cli/testing.h"

namespace cli {
namespace {

struct ResolveCase {
  Args args;
  std::string node;  // command path of the resolved node
  Args rest;
  std::string error;
};

// A flag that takes a value hides the next word from the walk: in `--config get get item` the
// first get is the value and the second is the command. `--help` acts the same way here, so
// `--help get item` skips get and the root rejects item. The cluster `-vc` hides nothing, so x is
// rejected.
TEST(Resolve, CommandWordsAmongFlags) {
  const ResolveCase cases[] = {
      {{}, "app", {}, ""},
      {{"get", "item"}, "app get item", {}, ""},
      {{"-c", "x.yaml", "get", "item"}, "app get item", {"-c", "x.yaml"}, ""},
      {{"--config", "get", "get", "item"}, "app get item", {"--config", "get"}, ""},
      {{"-v", "get", "item"}, "app get item", {"-v"}, ""},
      {{"--verbose", "get"}, "app get", {"--verbose"}, ""},
      {{"get", "-n", "item", "item"}, "app get item", {"-n", "item"}, ""},
      // A value-taking flag followed by at most one word ends the scan.
      {{"--help", "get"}, "app", {"--help", "get"}, ""},
      {{"get", "--unknown", "item"}, "app get", {"--unknown", "item"}, ""},
      {{"--", "get"}, "app", {"--", "get"}, ""},
      {{"get", "--", "item"}, "app get", {"--", "item"}, ""},
      {{"get", "bogus", "item"}, "app get", {"bogus", "item"}, ""},
      {{"get", "secret-operation"}, "app get secret-operation", {}, ""},
      {{"", "-", "get"}, "app get", {"", "-"}, ""},
      {{"-vc", "x", "get"}, "app", {"-vc", "x", "get"}, "unknown command \"x\" for \"app\""},
      {{"Get"}, "app", {"Get"}, "unknown command \"Get\" for \"app\"\n\nDid you mean this?\n\tget\n"},
      {{"--help", "get", "item"}, "app", {"--help", "get", "item"}, "unknown command \"item\" for \"app\""},
  };
  for (const ResolveCase& c : cases) {
    testing::Tree tree;
    Resolution r = Resolve(tree.root, c.args);
    SCOPED_TRACE(::testing::PrintToString(c.args));
    EXPECT_EQ(r.node->CommandPath(), c.node);
    EXPECT_EQ(r.rest, c.rest);
    EXPECT_EQ(r.error.value_or(""), c.error);
  }
}

// Members left out of a row are empty or take their defaults, so `{{"-nx"}, "", "x"}` also expects
// both booleans false and no positional words.
struct ParseCase {
  Args words;
  std::string error;
  std::string name;  // value of --name afterwards
  bool all = false;  // value of --all afterwards
  bool verbose = false;
  Args positional;
};

// In a shorthand cluster `-avn x` sets a and v, then n takes x; in `-nx` the value is the rest of
// the same word. A boolean takes a value through `=` but not from the next word, so in `--all
// false` the word false is positional.
TEST(ParseFlags, Table) {
  const ParseCase cases[] = {
      {{"-n", "x"}, "", "x"},
      {{"-nx"}, "", "x"},
      {{"-n=x"}, "", "x"},
      {{"-n="}, "", ""},
      {{"--name", "x"}, "", "x"},
      {{"--name=x=y"}, "", "x=y"},
      {{"--name="}, "", ""},
      {{"--name", "-v"}, "", "-v"},
      {{"-avn", "x"}, "", "x", true, true},
      {{"-van"}, "flag needs an argument: 'n' in -n", "", true, true},
      {{"-a=false", "-v"}, "", "", false, true},
      {{"-a=0"}, "", "", false},
      {{"--all", "false"}, "", "", true, false, {"false"}},
      {{"--all=T", "--all=F"}, "", "", false},
      {{"-n", "a", "-n", "b"}, "", "b"},
      {{"p1", "--", "-n", "x"}, "", "", false, false, {"p1", "-n", "x"}},
      {{"", "-", "p"}, "", "", false, false, {"", "-", "p"}},
      {{"--all=yes"}, "invalid argument \"yes\" for \"-a, --all\" flag: invalid boolean syntax: \"yes\""},
      {{"--format"}, "flag needs an argument: --format"},
      {{"--nope=1"}, "unknown flag: --nope"},
      {{"---x"}, "bad flag syntax: ---x"},
      {{"--=x"}, "bad flag syntax: --=x"},
      {{"-q"}, "unknown shorthand flag: 'q' in -q"},
      {{"-aq"}, "unknown shorthand flag: 'q' in -q"},
      {{"-a\x01"}, "unknown shorthand flag: '\\x01' in -\\x01"},  // control characters shown escaped
      {{"-n"}, "flag needs an argument: 'n' in -n"},
      {{"--nope", "--name", "x"}, "unknown flag: --nope"},
  };
  for (const ParseCase& c : cases) {
    testing::Tree tree;
    tree.item.InitHelpFlag();
    Args positional;
    Error e = ParseFlags(tree.item, c.words, positional);
    SCOPED_TRACE(::testing::PrintToString(c.words));
    EXPECT_EQ(e.value_or(""), c.error);
    // Parsing stops at the first error, so the resulting values are compared just for the rows
    // that expect success.
    if (c.error.empty()) {
      EXPECT_EQ(tree.item.FindFlag("name")->value, c.name);
      EXPECT_EQ(tree.item.FindFlag("all")->value == "true", c.all);
      EXPECT_EQ(tree.verbose, c.verbose);
      EXPECT_EQ(positional, c.positional);
    }
  }
}

// With `--name=` the value equals the default, so it is `changed` that tells a given flag from an
// untouched one.
TEST(ParseFlags, GivenEmptyValueCountsAsChanged) {
  testing::Tree tree;
  Args positional;
  ASSERT_FALSE(ParseFlags(tree.item, {"--name="}, positional));
  EXPECT_TRUE(tree.item.FindFlag("name")->changed);
  EXPECT_FALSE(tree.item.FindFlag("format")->changed);
  EXPECT_EQ(tree.item.FindFlag("format")->value, "json");
}

TEST(Execute, RunOrder) {
  testing::Tree tree;
  EXPECT_FALSE(tree.Run({"get", "item", "-n", "x", "extra"}));
  EXPECT_EQ(tree.ran, "item");
  EXPECT_EQ(tree.positional, Args{"extra"});
  EXPECT_EQ(tree.hook_calls, 1);
}

// The root has an action of its own, so an empty `ran` after `-h` shows that help is handled ahead
// of it. The group get has no action and prints its usage instead.
TEST(Execute, HelpAndGroupsSkipHookAndAction) {
  for (const Args& args : {Args{"get", "item", "--help"}, Args{"get"}, Args{"-h"}}) {
    testing::Tree tree;
    EXPECT_FALSE(tree.Run(args));
    EXPECT_EQ(tree.hook_calls, 0);
    EXPECT_EQ(tree.ran, "");
    EXPECT_NE(tree.out.find("Usage:"), std::string::npos);
    EXPECT_EQ(tree.err, "");
  }
}

TEST(Execute, ActionErrorReportsUsage) {
  testing::Tree tree;
  Error e = tree.Run({"remove"});
  EXPECT_EQ(e.value_or(""), "remove failed");
  EXPECT_EQ(tree.hook_calls, 1);
  // A reverse search from position 0 can match at the start alone, so a result of 0 means "begins
  // with".
  EXPECT_EQ(tree.err.rfind("Error: remove failed\nUsage:\n  app remove [name] [flags]\n", 0), 0u);
  EXPECT_TRUE(tree.err.ends_with("talk more\n\n"));
}

TEST(Execute, ActionErrorShowsControlCharactersEscaped) {
  testing::Tree tree;
  tree.remove.run_e = [](Command&, const Args& a) -> Error { return "cannot remove " + a.at(0); };
  Error e = tree.Run({"remove", "a\x1b[2J\n"});
  // The returned error is escaped as well as the printed one: the escape byte becomes the four
  // characters \x1b and the newline becomes \x0a.
  EXPECT_EQ(e.value_or(""), "cannot remove a\\x1b[2J\\x0a");
  EXPECT_EQ(tree.err.rfind("Error: cannot remove a\\x1b[2J\\x0a\nUsage:", 0), 0u);
}

TEST(Execute, HiddenNodesRunButAreNotListed) {
  testing::Tree tree;
  EXPECT_FALSE(tree.Run({"get", "secret-operation"}));
  EXPECT_EQ(tree.ran, "hidden");
  // Run appends to the captured text, so a second tree keeps this listing apart from the first
  // run.
  testing::Tree other;
  other.Run({"get"});
  EXPECT_EQ(other.out.find("secret"), std::string::npos);
}

TEST(Execute, CompletionRequestCommandExistsOnlyWhenNamed) {
  testing::Tree tree;
  tree.Run({"--help"});
  EXPECT_EQ(tree.root.FindChild("__complete"), nullptr);
  EXPECT_NE(tree.root.FindChild("help"), nullptr);
}

}  // namespace
}  // namespace cli
