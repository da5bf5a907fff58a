#include "cli/completion.h"

namespace cli {

std::unique_ptr<Command> NewCompletionCommand(Command& root) {
  std::string name(root.Name());
  auto completion = std::make_unique<Command>(
      "completion", "Generate the autocompletion script for the specified shell",
      "Generate the autocompletion script for " + name +
          " for the specified shell.\nSee each sub-command's help for details on how to use the "
          "generated script.\n");
  return completion;
}

std::unique_ptr<Command> NewCompleteRequestCommand(Command&) {
  auto request = std::make_unique<Command>(
      "__complete [command-line]", "Request shell completion choices for the specified command-line");
  request->aliases = {std::string(kCompleteRequestNoDescName)};
  request->hidden = true;
  request->disable_flag_parsing = true;
  return request;
}

}  // namespace cli
