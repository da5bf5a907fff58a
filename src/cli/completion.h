// Shell completion: the "completion" command with one child per shell, each
// writing a completion script, and the completion-request command that the
// scripts call to get candidates.
#pragma once

#include <memory>

#include "cli/command.h"

namespace cli {

// Name of the completion-request command and of its no-descriptions alias.
inline constexpr std::string_view kCompleteRequestName = "__complete";
inline constexpr std::string_view kCompleteRequestNoDescName = "__completeNoDesc";

// Creates the "completion" command (no action) with its bash, zsh, fish and
// powershell children, for the tree rooted at `root`.
std::unique_ptr<Command> NewCompletionCommand(Command& root);

// Creates the hidden completion-request command for the tree rooted at `root`.
std::unique_ptr<Command> NewCompleteRequestCommand(Command& root);

}  // namespace cli
