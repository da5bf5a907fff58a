#include "cli/completion.h"

#include <gtest/gtest.h>

#include <regex>

#include "cli/completion_request.h"
#include "cli/completion_script.h"
#include "cli/testing.h"

namespace cli {
namespace {

// The framework's test tree, plus a group with hidden leaves only (put > hidden)
// and the completion nodes, which write to the tree's output.
struct App : testing::Tree {
  Command put{"put", "Put things"};
  Command put_hidden{"hidden", "Not listed either"};

  App() {
    put_hidden.run = [](Command&, const Args&) {};
    put_hidden.hidden = true;
    root.AddCommand(put);
    put.AddCommand(put_hidden);
    root.hide_completion_command = true;
    Command& completion = root.AddOwnedCommand(NewCompletionCommand(root, output));
    completion.hidden = true;
    // Attached before the framework's own request node, so runs resolve to this one.
    root.AddOwnedCommand(NewCompleteRequestCommand(root, output));
  }
};

// One typed command line with the exact reply expected on `out` and the directive name expected on
// `err`.
struct RequestCase {
  Args words;  // after the request word
  std::string reply;
  std::string directive;
};

TEST(CompleteRequest, RepliesForTypedWords) {
  const RequestCase cases[] = {
      // Command words at every level; hidden nodes and empty groups are left out, help is not.
      {{""}, "get\tGet things\nhelp\tHelp about any command\nremove\tRemove a thing\n:1\n", "NoFiles"},
      {{"g"}, "get\tGet things\n:1\n", "NoFiles"},
      {{"get", ""}, "item\tGet an item\n:1\n", "NoFiles"},
      {{"get", "s"}, ":1\n", "NoFiles"},
      {{"completion", ""},
       "bash\tGenerate the autocompletion script for bash\n"
       "fish\tGenerate the autocompletion script for fish\n"
       "powershell\tGenerate the autocompletion script for powershell\n"
       "zsh\tGenerate the autocompletion script for zsh\n:1\n",
       "NoFiles"},
      // Persistent flags and their values before the command words.
      {{"--config", "x", "g"}, "get\tGet things\n:1\n", "NoFiles"},
      {{"-v", "--config=x", "get", "i"}, "item\tGet an item\n:1\n", "NoFiles"},
      // Flag names: local, help and inherited, sorted by long name.
      {{"get", "item", "--"},
       "--all\tevery item\n--config\tconfig file\n--format\toutput format\n"
       "--help\thelp for item\n--name\titem name\n--verbose\ttalk more\n:1\n",
       "NoFiles"},
      {{"get", "item", "-"},
       "--all\tevery item\n-a\tevery item\n--config\tconfig file\n-c\tconfig file\n"
       "--format\toutput format\n--help\thelp for item\n-h\thelp for item\n"
       "--name\titem name\n-n\titem name\n--verbose\ttalk more\n-v\ttalk more\n:1\n",
       "NoFiles"},
      {{"get", "--he"}, "--help\thelp for get\n:1\n", "NoFiles"},
      // Flags already on the line are not offered again.
      {{"get", "item", "-n", "x", "-va", "--f"}, "--format\toutput format\n:1\n", "NoFiles"},
      {{"get", "item", "--name=x", "--n"}, ":1\n", "NoFiles"},
      // A flag's value: nothing to offer, the shell may complete file names.
      {{"get", "item", "--name", ""}, ":0\n", "Default"},
      {{"get", "item", "-n", "it"}, ":0\n", "Default"},
      {{"get", "item", "-an", ""}, ":0\n", "Default"},
      {{"--config", ""}, ":0\n", "Default"},
      {{"get", "item", "--name=i"}, ":0\n", "Default"},
      // Boolean flags take no value; positional words and "--" end command words.
      {{"get", "item", "-a", ""}, ":1\n", "NoFiles"},
      {{"get", "x", ""}, ":1\n", "NoFiles"},
      {{"get", "item", "--", "-"}, ":1\n", "NoFiles"},
      // The help command completes command paths.
      {{"help", "g"}, "get\tGet things\n:1\n", "NoFiles"},
      {{"help", "get", ""}, "item\tGet an item\n:1\n", "NoFiles"},
      {{"help", "bogus", ""}, ":1\n", "NoFiles"},
      // An unknown command word before the cursor cannot be completed.
      {{"bogus", ""}, ":2\n", "Error"},
  };
  for (const RequestCase& c : cases) {
    App app;
    Args args{"__complete"};
    args.insert(args.end(), c.words.begin(), c.words.end());
    SCOPED_TRACE(::testing::PrintToString(args));
    EXPECT_EQ(app.Run(args), std::nullopt);
    EXPECT_EQ(app.out, c.reply);
    EXPECT_EQ(app.err, "Completion ended with directive: " + c.directive + "\n");
    EXPECT_EQ(app.hook_calls, 1);
  }
}

TEST(CompleteRequest, OffersWhatAFlagsValueTakes) {
  struct Case {
    Args words;  // after "get item"
    std::string reply;
  };
  const Case cases[] = {
      // Fixed words, those that start with the typed text, with no description.
      {{"--kind", ""}, "new\nnext\nold\n:1\n"},
      {{"-k", "ne"}, "new\nnext\n:1\n"},
      {{"-ak", "o"}, "old\n:1\n"},
      {{"-k", "x"}, ":1\n"},
      // After "=": the whole word, "--kind=" included.
      {{"--kind=n"}, "--kind=new\n--kind=next\n:1\n"},
      {{"--kind="}, "--kind=new\n--kind=next\n--kind=old\n:1\n"},
      {{"--kind=a=b"}, ":1\n"},
      // Directories, nothing, or files (the shell's).
      {{"--dir", "s"}, ":4\n"},
      {{"--dir=s"}, ":4\n"},
      {{"-i", ""}, ":1\n"},
      {{"--id="}, ":1\n"},
      {{"--name", ""}, ":0\n"},
      {{"--name=x"}, ":0\n"},
      // A boolean takes no value; an unknown flag's value is the shell's.
      {{"--all="}, ":1\n"},
      {{"--bogus=x"}, ":0\n"},
  };
  for (const Case& c : cases) {
    App app;
    app.item.LocalFlags().AddText("kind", "k", "", "kind of item").completion = {ValueCompletion::kWords,
                                                                                 {"new", "next", "old"}};
    app.item.LocalFlags().AddText("dir", "", "", "where to put it").completion = {ValueCompletion::kDirectories, {}};
    app.item.LocalFlags().AddText("id", "i", "", "remote id").completion = {ValueCompletion::kNothing, {}};
    Args words{"get", "item"};
    words.insert(words.end(), c.words.begin(), c.words.end());
    SCOPED_TRACE(::testing::PrintToString(words));
    EXPECT_EQ(FormatCompletions(Complete(app.root, words), true), c.reply);
  }
}

// Calls Complete() and FormatCompletions() directly. A tab or line break inside a description
// would otherwise break the format of one candidate per line.
TEST(CompleteRequest, DescriptionsStayOnOneLineOrAreLeftOut) {
  App app;
  // The tab must become a blank and everything from the line break on must go, leaving "Get
  // things".
  app.get.short_desc = "Get\tthings\nand more";
  Completions completions = Complete(app.root, {"g"});
  EXPECT_EQ(FormatCompletions(completions, true), "get\tGet things\n:1\n");
  EXPECT_EQ(FormatCompletions(completions, false), "get\n:1\n");
}

// The scripts pass the word under the cursor even when it is empty, so a request with no word at
// all is an error.
TEST(CompleteRequest, NeedsAWord) {
  App app;
  EXPECT_EQ(app.Run({"__complete"}), "requires at least 1 arg(s), only received 0");
  // Nothing may reach `out` on failure, since that is the stream the scripts parse.
  EXPECT_EQ(app.out, "");
  EXPECT_EQ(app.err,
            "Error: requires at least 1 arg(s), only received 0\n"
            "Usage:\n"
            "  app __complete [command-line] [flags]\n"
            "\n"
            "Aliases:\n"
            "  __complete, __completeNoDesc\n"
            "\n"
            "Flags:\n"
            "  -h, --help   help for __complete\n"
            "\n"
            "Global Flags:\n"
            "  -c, --config string   config file\n"
            "  -v, --verbose         talk more\n"
            "\n");
  // The hook has run although the arguments were rejected.
  EXPECT_EQ(app.hook_calls, 1);
}

TEST(CompleteRequest, FlagsAreWordsToComplete) {
  App app;
  // Flag parsing is off: "--help" is the word under the cursor, not a request for help.
  EXPECT_EQ(app.Run({"__complete", "--help"}), std::nullopt);
  // With no command word before it, the flag is looked up on the root, hence "help for app". "-h"
  // is missing because a prefix of "--" rules out short forms.
  EXPECT_EQ(app.out, "--help\thelp for app\n:1\n");
}

TEST(DirectiveNames, NamesEachBit) {
  EXPECT_EQ(DirectiveNames(kDirectiveDefault), "Default");
  EXPECT_EQ(DirectiveNames(kDirectiveNoFiles), "NoFiles");
  EXPECT_EQ(DirectiveNames(kDirectiveError), "Error");
  EXPECT_EQ(DirectiveNames(kDirectiveNoFiles | kDirectiveError), "NoFiles, Error");
  EXPECT_EQ(DirectiveNames(kDirectiveDirectories), "Directories");
}

// Runs each shell's command twice, with and without descriptions, and compares the output with a
// direct call of the matching generator.
TEST(ShellCommand, WritesTheScriptForTheRootsName) {
  struct Case {
    // The child command's name, paired below with the function that must produce its script.
    std::string shell;
    std::string (*script)(std::string_view, bool);
  };
  const Case cases[] = {{"bash", BashScript},
                        {"zsh", ZshScript},
                        {"fish", FishScript},
                        {"powershell", PowerShellScript}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shell);
    App app;
    EXPECT_EQ(app.Run({"completion", c.shell}), std::nullopt);
    // The name passed is the root's, "app", not that of the shell command.
    EXPECT_EQ(app.out, c.script("app", true));
    EXPECT_EQ(app.err, "");
    // The blank after the request word tells it from the no-descriptions alias, which continues
    // with "NoDesc".
    EXPECT_NE(app.out.find("app __complete "), std::string::npos);
    EXPECT_EQ(app.hook_calls, 1);

    // A second App, because `out` of the first already holds a script.
    App plain;
    EXPECT_EQ(plain.Run({"completion", c.shell, "--no-descriptions"}), std::nullopt);
    EXPECT_EQ(plain.out, c.script("app", false));
    EXPECT_NE(plain.out.find("__completeNoDesc"), std::string::npos);
    // Guards against a flag that is accepted but changes nothing.
    EXPECT_NE(plain.out, app.out);
  }
}

// Extra words must fail before any part of a script is written.
TEST(ShellCommand, RejectsPositionalWords) {
  App app;
  // Two extra words are given, but the message names just the first.
  EXPECT_EQ(app.Run({"completion", "bash", "extra", "more"}), "unknown command \"extra\" for \"app completion bash\"");
  EXPECT_EQ(app.out, "");
  // No " [flags]" on the use line of bash; the other shells have it.
  EXPECT_EQ(app.err,
            "Error: unknown command \"extra\" for \"app completion bash\"\n"
            "Usage:\n"
            "  app completion bash\n"
            "\n"
            "Flags:\n"
            "  -h, --help              help for bash\n"
            "      --no-descriptions   disable completion descriptions\n"
            "\n"
            "Global Flags:\n"
            "  -c, --config string   config file\n"
            "  -v, --verbose         talk more\n"
            "\n");
  App zsh;
  // The quote inside the word is escaped in the message, so x"y is shown as x\"y between the outer
  // quotes.
  EXPECT_EQ(zsh.Run({"completion", "zsh", "x\"y"}), "unknown command \"x\\\"y\" for \"app completion zsh\"");
  EXPECT_NE(zsh.err.find("\n  app completion zsh [flags]\n"), std::string::npos);
}

// The "completion" node has no action, so it prints its help and succeeds. An unknown shell name
// is treated the same way and is not reported as an error.
TEST(CompletionCommand, ShowsItsHelpWithoutAShell) {
  for (const Args& args : {Args{"completion"}, Args{"completion", "bogus"}}) {
    App app;
    EXPECT_EQ(app.Run(args), std::nullopt);
    EXPECT_EQ(app.out,
              "Generate the autocompletion script for app for the specified shell.\n"
              "See each sub-command's help for details on how to use the generated script.\n"
              "\n"
              "Usage:\n"
              "  app completion [command]\n"
              "\n"
              "Available Commands:\n"
              "  bash        Generate the autocompletion script for bash\n"
              "  fish        Generate the autocompletion script for fish\n"
              "  powershell  Generate the autocompletion script for powershell\n"
              "  zsh         Generate the autocompletion script for zsh\n"
              "\n"
              "Flags:\n"
              "  -h, --help   help for completion\n"
              "\n"
              "Global Flags:\n"
              "  -c, --config string   config file\n"
              "  -v, --verbose         talk more\n"
              "\n"
              "Use \"app completion [command] --help\" for more information about a command.\n");
    // Showing help must not trigger the init hook, unlike the script and request runs above.
    EXPECT_EQ(app.hook_calls, 0);
  }
}

// The help text must carry the exact load command of each shell, with the root's name filled in.
TEST(ShellCommand, LongHelpTellsHowToLoadTheScript) {
  const std::pair<std::string, std::string> cases[] = {
      {"bash", "source <(app completion bash)"},
      {"zsh", "source <(app completion zsh)"},
      {"fish", "app completion fish | source"},
      {"powershell", "app completion powershell | Out-String | Invoke-Expression"},
  };
  for (const auto& [shell, line] : cases) {
    App app;
    EXPECT_EQ(app.Run({"completion", shell, "--help"}), std::nullopt);
    // The tab and line break around the command make sure it stands alone on an indented line,
    // ready to copy.
    EXPECT_NE(app.out.find("\t" + line + "\n"), std::string::npos) << app.out;
    EXPECT_NE(app.out.find("every new shell"), std::string::npos) << app.out;
  }
}

TEST(FillScript, ReplacesEveryPlaceholderOnce) {
  EXPECT_EQ(FillScript("@NAME@|@QNAME@|@ID@|@REQUEST@|@DESC@|@NOFILES@|@ERROR@|@DIRS@|a@b@@", "my-app.x", true,
                       QuotePosix),
            "my-app.x|'my-app.x'|my_app_x|__complete|1|1|2|4|a@b@@");
  EXPECT_EQ(FillScript("@REQUEST@ @DESC@", "app", false, QuotePosix), "__completeNoDesc 0");
  // A value that looks like a placeholder is not filled again.
  EXPECT_EQ(FillScript("@NAME@", "@ID@", true, QuotePosix), "@ID@");
}

// The same text, it's a\b, goes through all three functions, so each one's handling of quotes and
// of backslashes can be compared.
TEST(FillScript, QuotesForEachShell) {
  EXPECT_EQ(QuotePosix("it's a\\b"), "'it'\\''s a\\b'");
  // Only fish doubles the backslash.
  EXPECT_EQ(QuoteFish("it's a\\b"), "'it\\'s a\\\\b'");
  EXPECT_EQ(QuotePowerShell("it's a\\b"), "'it''s a\\b'");
}

TEST(Scripts, HaveNoPlaceholderLeft) {
  // Matches capitals between two "@" signs. Other uses of "@", such as bash's ${words[@]}, do not
  // match. FillScript copies unknown names unchanged, so a misspelt placeholder in a template
  // shows up here.
  const std::regex placeholder("@[A-Z]+@");
  for (auto script : {BashScript, ZshScript, FishScript, PowerShellScript}) {
    for (bool descriptions : {true, false}) {
      std::string text = script("app", descriptions);
      EXPECT_FALSE(std::regex_search(text, placeholder)) << text;
      // The trailing blank keeps "__complete" from matching inside its longer alias.
      EXPECT_NE(text.find(descriptions ? "__complete " : "__completeNoDesc "), std::string::npos);
    }
  }
}

}  // namespace
}  // namespace cli
