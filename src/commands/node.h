// Wiring the command tree: catalogue texts onto nodes, groups and their
// leaves attached, flag tables registered; and the first steps shared by the
// actions addressed by a remote path.
#pragma once

#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>

#include "cli/command.h"
#include "models/flag.h"
#include "models/help.h"

namespace commands {

// Sets the node's use text, short description and example from the record.
void SetTexts(cli::Command& node, const models::Command& record);

// One leaf of a group: its node, catalogue record, action (one of the two)
// and flag table (none: no table is registered).
struct Leaf {
  cli::Command& node;
  const models::Command& record;
  cli::ActionE run_e;
  cli::Action run = nullptr;
  const models::FlagTable* flags = nullptr;
};

// Wires a group: the texts of the group and of each leaf, the leaves'
// actions; attaches the group to the root and the leaves to the group, in
// order; then registers each leaf's flag table, in order.
void AddGroup(cli::Command& group, const models::Command& record, std::initializer_list<Leaf> leaves);

// How a path-addressed command turns a remote path into its address: the
// endpoint words put before a path of two or three slashes, and the fatal
// message for a path that does not begin with "/".
struct PathRoute {
  std::string_view twoSlashWord;
  std::string_view threeSlashWord;
  std::string_view invalidPath;
};

// What a path-addressed action does once it has its address.
using PathAction = std::function<void(cli::Command& cmd, const models::Command& record, const std::string& url)>;

// The action of a path-addressed leaf: binds the node's flags and checks the
// record's required ones (the check's error is the action's error), reads
// remote-path and turns it into the service address by `route` (a bad path
// ends the run with the fatal line), then runs `act` with the address.
cli::ActionE PathAddressed(const models::Command& record, PathRoute route, PathAction act);

}  // namespace commands
