#include "cli/completion.h"

#include <string>

#include "cli/completion_request.h"
#include "cli/completion_script.h"
#include "cli/quote.h"

namespace cli {
namespace {

using ScriptFn = std::string (*)(std::string_view program, bool descriptions);

struct Shell {
  std::string_view name;
  ScriptFn script;
  // How to load the script into the running shell and into every new one;
  // "%N" stands for the program's name.
  std::string_view how_to_load;
};

// Static storage matters here: the actions made by NewShellCommand keep a reference to their
// entry. The order of the entries is the order in which the children are added.
constexpr Shell kShells[] = {
    {"bash", BashScript,
     "The script works best with the bash-completion package; without it, words\n"
     "that contain \"=\" or \":\" are completed less precisely.\n"
     "\n"
     "To load completions into the current shell:\n"
     "\n"
     "\tsource <(%N completion bash)\n"
     "\n"
     "To load completions into every new shell, run once (bash-completion loads\n"
     "the script from there when %N is first completed):\n"
     "\n"
     "\tmkdir -p ~/.local/share/bash-completion/completions\n"
     "\t%N completion bash > ~/.local/share/bash-completion/completions/%N\n"
     "\n"
     "Without bash-completion, add the first command to ~/.bashrc instead.\n"},
    {"zsh", ZshScript,
     "Completion must be switched on in zsh; if it is not yet, add this line to\n"
     "~/.zshrc:\n"
     "\n"
     "\tautoload -U compinit; compinit\n"
     "\n"
     "To load completions into the current shell:\n"
     "\n"
     "\tsource <(%N completion zsh)\n"
     "\n"
     "To load completions into every new shell, save the script as _%N in a\n"
     "directory of $fpath, for example:\n"
     "\n"
     "\tmkdir -p ~/.zfunc\n"
     "\t%N completion zsh > ~/.zfunc/_%N\n"
     "\n"
     "and add this line to ~/.zshrc before the call to compinit:\n"
     "\n"
     "\tfpath=(~/.zfunc $fpath)\n"
     "\n"
     "The setup takes effect in shells started afterwards.\n"},
    {"fish", FishScript,
     "To load completions into the current shell:\n"
     "\n"
     "\t%N completion fish | source\n"
     "\n"
     "To load completions into every new shell, run once:\n"
     "\n"
     "\tmkdir -p ~/.config/fish/completions\n"
     "\t%N completion fish > ~/.config/fish/completions/%N.fish\n"},
    {"powershell", PowerShellScript,
     "To load completions into the current shell:\n"
     "\n"
     "\t%N completion powershell | Out-String | Invoke-Expression\n"
     "\n"
     "To load completions into every new shell, add the line above to your\n"
     "PowerShell profile (the file named by $PROFILE).\n"},
};

// Copies the text before a marker, then the name, and cuts the copied part and the marker off the
// front, so an inserted name is never searched again. With the name "tool", "_%N in a" yields
// "_tool" and leaves " in a"; no marker remains, so the loop ends and the return adds that rest.
std::string ReplaceName(std::string_view text, std::string_view name) {
  std::string out;
  for (size_t at; (at = text.find("%N")) != std::string_view::npos;) {
    out += text.substr(0, at);
    out += name;
    text.remove_prefix(at + 2);
  }
  return out += text;
}

std::unique_ptr<Command> NewShellCommand(const Shell& shell, Command& root, const Output& output) {
  std::string name(root.Name());
  auto node = std::make_unique<Command>(
      std::string(shell.name), "Generate the autocompletion script for " + std::string(shell.name),
      "Generate the autocompletion script for " + name + " for the " + std::string(shell.name) + " shell.\n\n" +
          ReplaceName(shell.how_to_load, name) +
          "\nWith --no-descriptions the script shows the candidates without their descriptions.\n");
  // The flag gets the raw pointer and the action holds a share, so the bool outlives this function
  // and lasts as long as the action does.
  auto descriptions_off = std::make_shared<bool>(false);
  node->LocalFlags().AddBool("no-descriptions", "", false, "disable completion descriptions", descriptions_off.get());
  node->args_check = [](Command& self, const Args& words) -> Error {
    if (words.empty()) return std::nullopt;
    return "unknown command " + Quote(words.front()) + " for " + Quote(self.CommandPath());
  };
  node->run = [&root, &shell, output, descriptions_off](Command&, const Args&) {
    output.out(shell.script(root.Name(), !*descriptions_off));
  };
  return node;
}

}  // namespace

std::unique_ptr<Command> NewCompletionCommand(Command& root, const Output& output) {
  auto completion = std::make_unique<Command>("completion", "");
  completion->unfold = [&root, output](Command& self) {
    self.short_desc = "Generate the autocompletion script for the specified shell";
    self.long_desc = "Generate the autocompletion script for " + std::string(root.Name()) +
                     " for the specified shell.\nSee each sub-command's help for details on how to use the "
                     "generated script.\n";
    for (const Shell& shell : kShells) {
      Command& node = self.AddOwnedCommand(NewShellCommand(shell, root, output));
      node.disable_flags_in_use_line = shell.name == "bash";
    }
  };
  return completion;
}

std::unique_ptr<Command> NewCompleteRequestCommand(Command& root, const Output& output) {
  auto request = std::make_unique<Command>(std::string(kCompleteRequestName) + " [command-line]",
                                           "Request shell completion choices for the specified command-line");
  request->aliases = {std::string(kCompleteRequestNoDescName)};
  request->hidden = true;
  // Words such as --name belong to the command line being completed, so they must reach Complete
  // as they are instead of being parsed as this node's flags.
  request->disable_flag_parsing = true;
  request->args_check = [](Command&, const Args& words) -> Error {
    if (!words.empty()) return std::nullopt;
    return "requires at least 1 arg(s), only received 0";
  };
  request->run = [&root, output](Command& self, const Args& words) {
    Completions completions = Complete(root, words);
    // One action serves both spellings: called by its alias, the command leaves descriptions out.
    // The directive line goes to err, so that out carries nothing but the formatted completions.
    output.out(FormatCompletions(completions, self.called_as != kCompleteRequestNoDescName));
    output.err("Completion ended with directive: " + DirectiveNames(completions.directive) + "\n");
  };
  return request;
}

}  // namespace cli
