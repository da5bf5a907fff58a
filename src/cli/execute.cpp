#include <algorithm>

#include "cli/command.h"
#include "cli/completion.h"
#include "cli/help.h"
#include "cli/quote.h"
#include "cli/resolve.h"
#include "text/controls.h"

namespace cli {
namespace {

// The default "help [command]" command of the root.
std::unique_ptr<Command> NewHelpCommand(Command& root, const Output& output) {
  auto help = std::make_unique<Command>("help [command]", "Help about any command",
                                        "Help provides help for any command in the application.\nSimply type " +
                                            std::string(root.Name()) + " help [path to command] for full details.");
  // Output is copied because the action runs after this function has returned; root is held by
  // reference and must outlive the command.
  help->run = [&root, output](Command&, const Args& words) {
    // Resolve reports an error only when it gets no further than the root, so "help get bogus"
    // shows the help of "get".
    Resolution found = Resolve(root, words);
    if (found.error) {
      output.err("Unknown help topic " + QuoteList(words) + "\n");
      output.err(UsageText(root));
      return;
    }
    // ExecuteArgs sets up the help flag just for the node it runs, which here is the help command
    // itself; without this call the topic's screen could lack its --help line.
    found.node->InitHelpFlag();
    output.out(HelpText(*found.node));
  };
  return help;
}

// Adds the framework's own children to the root once per run.
void AddFrameworkCommands(Command& root, const Output& output) {
  if (!root.FindChild("help")) root.AddOwnedCommand(NewHelpCommand(root, output));
  Command* completion = root.FindChild("completion");
  if (!completion) {
    completion = &root.AddOwnedCommand(NewCompletionCommand(root, output));
    completion->hidden = root.hide_completion_command;
  }
  // Help screens and suggestions list a completion command that is not
  // hidden: it is made whole at once. A hidden one waits for a run that names it.
  if (!completion->hidden) completion->Unfold();
}

}  // namespace

Error ExecuteArgs(Command& root, const Args& args, const Output& output) {
  AddFrameworkCommands(root, output);

  // The completion-request command exists only in runs that name it: it is
  // made when one of the words is its name (only then can it be resolved),
  // and taken away again unless the run resolves to it.
  Command* request = nullptr;
  if (std::any_of(args.begin(), args.end(), [](const std::string& word) {
        return word == kCompleteRequestName || word == kCompleteRequestNoDescName;
      })) {
    request = &root.AddOwnedCommand(NewCompleteRequestCommand(root, output));
  }
  Resolution found = Resolve(root, args);
  if (request != nullptr && found.node != request) root.RemoveCommand(*request);

  if (found.error) {
    output.err("Error: " + *found.error + "\n");
    output.err("Run '" + root.CommandPath() + " --help' for usage.\n");
    return found.error;
  }

  Command& node = *found.node;
  // Flag errors and actions' errors carry words from the command line, the
  // environment or files: their control characters are shown, not obeyed.
  auto fail = [&](const std::string& raw) -> Error {
    std::string message = text::EscapeControls(raw);
    output.err("Error: " + message + "\n");
    output.err(UsageText(node) + "\n");
    return message;
  };

  Args positional;
  node.InitHelpFlag();
  if (node.disable_flag_parsing) {
    positional = found.rest;
  } else {
    if (Error e = ParseFlags(node, found.rest, positional)) return fail(*e);
    if (const Flag* help = node.FindFlag("help"); help && help->value == "true") {
      output.out(HelpText(node));
      return std::nullopt;
    }
  }
  if (!node.HasAction()) {
    output.out(HelpText(node));
    return std::nullopt;
  }
  if (root.init_hook_) root.init_hook_();
  if (node.args_check) {
    if (Error e = node.args_check(node, positional)) return fail(*e);
  }
  if (node.run_e) {
    if (Error e = node.run_e(node, positional)) return fail(*e);
  } else {
    node.run(node, positional);
  }
  return std::nullopt;
}

}  // namespace cli
