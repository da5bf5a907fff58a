// Help screens and usage blocks of command nodes.
//
// The help screen is the long description (or the short one) without trailing
// white space, an empty line and the usage block. The usage block lists, each
// section after an empty line: the usage lines, examples, available commands
// (sorted by name), local flags, inherited flags, and a pointer to per-command
// help. Flag lists are sorted by long name with their usage texts aligned three
// columns after the longest left part.
#pragma once

#include <string>
#include <vector>

#include "cli/command.h"

namespace cli {

// The node's complete help screen, ending with a line break.
std::string HelpText(const Command& node);

// The node's usage block, ending with a line break.
std::string UsageText(const Command& node);

// One line per flag, sorted by long name, aligned; no trailing white space.
std::string FlagUsages(std::vector<Flag*> flags);

}  // namespace cli
