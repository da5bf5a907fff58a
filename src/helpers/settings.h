// Wiring between the catalogue, the command tree and the configuration:
// child and flag registration.
#pragma once

#include <initializer_list>

#include "cli/command.h"
#include "models/flag.h"

namespace helpers {

// Attaches each child to the parent, in argument order.
void AddSubCommands(cli::Command& parentCmd, std::initializer_list<cli::Command*> subCommands);

// Registers each record of the table, in order, as a local text flag of the node.
void AddFlags(cli::Command& cmd, models::FlagTable flags);

}  // namespace helpers
