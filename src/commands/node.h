// Copies a catalogue record's texts into a command node.
#pragma once

#include <string>

#include "cli/command.h"
#include "models/help.h"

namespace commands {

// Sets the node's use text, short description and example from the record.
inline void SetTexts(cli::Command& node, const models::Command& record) {
  node.use = std::string(record.Use);
  node.short_desc = std::string(record.Short);
  node.example = std::string(record.Example);
}

}  // namespace commands
