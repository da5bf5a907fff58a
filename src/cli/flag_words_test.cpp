#include "cli/flag_words.h"

#include <gtest/gtest.h>

#include "cli/testing.h"

namespace cli {
namespace {

// One token as text: "pos x", "--", "flag name=value", "flag name", "flag
// name missing", "unknown name", "bad word"; shorthands show their letter and
// group ("flag n (n)=x", "unknown x (xy)").
std::string Show(const FlagToken& token, const Args& words) {
  std::string name(token.name);
  if (token.shorthand) name += " (" + std::string(token.group) + ")";
  std::string value = token.value ? "=" + std::string(*token.value) : "";
  switch (token.kind) {
    case FlagToken::kPositional: return "pos " + words[token.word];
    case FlagToken::kTerminator: return "--";
    case FlagToken::kFlag: return "flag " + name + value + (token.missing_value ? " missing" : "");
    case FlagToken::kUnknownFlag: return "unknown " + name + value;
    case FlagToken::kBadSyntax: return "bad " + words[token.word] + value;
  }
  return "?";
}

struct WordsCase {
  Args words;
  std::vector<std::string> parse;    // tokens read against the node's flags
  std::vector<std::string> resolve;  // tokens read while resolving; empty: as parse
};

// The node is `app get item`: local --name/-n (text), --format (text),
// --all/-a (boolean); persistent --config/-c (text), --verbose/-v (boolean).
TEST(ReadFlagWords, Table) {
  const WordsCase cases[] = {
      {{}, {}},
      {{"x", "", "-"}, {"pos x", "pos ", "pos -"}},
      {{"--name", "x"}, {"flag name=x"}},
      {{"--name=x=y"}, {"flag name=x=y"}},
      {{"--name="}, {"flag name="}},
      {{"--name", "-v"}, {"flag name=-v"}},
      {{"--name"}, {"flag name missing"}},
      {{"--all", "false"}, {"flag all", "pos false"}},
      {{"--all=0"}, {"flag all=0"}},
      {{"--config", "c.yaml", "--verbose"}, {"flag config=c.yaml", "flag verbose"}},
      {{"-n", "x"}, {"flag n (n)=x"}},
      {{"-nx"}, {"flag n (nx)=x"}},
      {{"-n=x"}, {"flag n (n=x)=x"}},
      {{"-n"}, {"flag n (n) missing"}},
      {{"-avn", "x"},
       {"flag a (avn)", "flag v (vn)", "flag n (n)=x"},
       {"flag a (avn)", "flag v (vn)", "flag n (n)", "pos x"}},
      {{"-van"}, {"flag v (van)", "flag a (an)", "flag n (n) missing"}, {"flag v (van)", "flag a (an)", "flag n (n)"}},
      {{"-a=false", "x"}, {"flag a (a=false)=false", "pos x"}},
      {{"-axv", "y"}, {"flag a (axv)", "unknown x (xv)", "pos y"}},
      {{"-x", "y"}, {"unknown x (x)", "pos y"}, {"unknown x (x)=y"}},
      {{"-=", "y"}, {"unknown = (=)", "pos y"}},
      {{"--bogus", "y"}, {"unknown bogus", "pos y"}, {"unknown bogus=y"}},
      {{"--bogus=1", "y"}, {"unknown bogus=1", "pos y"}},
      {{"---x", "y"}, {"bad ---x", "pos y"}, {"bad ---x=y"}},
      {{"--=x", "y"}, {"bad --=x=x", "pos y"}},
      {{"p", "--", "-n", "--"}, {"pos p", "--", "pos -n", "pos --"}},
      {{"-n", "--", "x"}, {"flag n (n)=--", "pos x"}},
  };
  testing::Tree tree;
  for (const WordsCase& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.words));
    for (FlagReading reading : {FlagReading::kParse, FlagReading::kResolve}) {
      std::vector<std::string> shown;
      for (const FlagToken& token : ReadFlagWords(tree.item, c.words, reading)) shown.push_back(Show(token, c.words));
      bool resolving = reading == FlagReading::kResolve;
      EXPECT_EQ(shown, resolving && !c.resolve.empty() ? c.resolve : c.parse) << (resolving ? "resolve" : "parse");
    }
  }
}

}  // namespace
}  // namespace cli
