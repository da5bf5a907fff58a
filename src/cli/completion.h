// Shell completion: the "completion" command with one child per shell, each
// writing a completion script, and the completion-request command that the
// scripts call to get candidates.
#pragma once

#include <memory>
#include <string_view>

#include "cli/command.h"

namespace cli {

// Name of the completion-request command and of its no-descriptions alias.
inline constexpr std::string_view kCompleteRequestName = "__complete";
inline constexpr std::string_view kCompleteRequestNoDescName = "__completeNoDesc";

// Creates the "completion" command (no action) with its bash, zsh, fish and
// powershell children, for the tree rooted at `root`. The scripts go to
// `output.out`. Only its name is made at once; its texts and children when
// a run reaches it (Command::unfold), or when Unfold is called.
std::unique_ptr<Command> NewCompletionCommand(Command& root, const Output& output = StandardOutput());

// Creates the hidden completion-request command for the tree rooted at `root`:
// it needs at least one word, writes the reply for those words to
// `output.out` and the directive's names to `output.err`.
std::unique_ptr<Command> NewCompleteRequestCommand(Command& root, const Output& output = StandardOutput());

}  // namespace cli
