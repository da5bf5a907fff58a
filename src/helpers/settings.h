// Wiring between the catalogue, the command tree and the configuration:
// child and flag registration, the process-wide configuration registry, flag
// binding with the required-option check, and the result envelope.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "cli/command.h"
#include "config/registry.h"
#include "json/value.h"
#include "models/flag.h"

namespace helpers {

// Attaches each child to the parent, in argument order.
void AddSubCommands(cli::Command& parentCmd, std::span<cli::Command* const> subCommands);

// Registers each record of the table, in order, as a local text flag of the
// node, its value completed as the catalogue's FlagValueCompletions say.
void AddFlags(cli::Command& cmd, models::FlagTable flags);

// The one configuration registry of the process, created empty on first use.
config::Registry& Settings();

// Binds every flag of `cmd` (its own, help, and the inherited persistent
// ones) into the registry under its lower-case name, then checks
// `requiredFlags` with CheckRequiredFlags.
[[nodiscard]] cli::Error BindAndCheckFlags(cli::Command& cmd, std::span<const std::string_view> requiredFlags);

// Returns "'KEY' flag value required." for the first key, in list order,
// whose resolved value is empty; nothing when all have values.
[[nodiscard]] cli::Error CheckRequiredFlags(std::span<const std::string_view> flags);

// The result envelope: {"command": {"options": {key: resolved text, ...},
// "query": [...]}, "result": {"body": resultMap, "status": status}}.
json::Value GenerateCommandResultData(const std::vector<std::string>& query,
                                      std::span<const std::string_view> optionKeys, json::Value resultMap,
                                      std::string_view status);

}  // namespace helpers
