/*
 * Builds groups of commands from catalogue records and supplies the shared opening of the
 * path-addressed actions. AddGroup runs at start-up and stores the actions; the closure made by
 * PathAddressed runs later, once a command line has selected its node.
 */
#include "commands/node.h"

#include <utility>
#include <vector>

#include "commands/root.h"
#include "helpers/http.h"
#include "helpers/log.h"
#include "helpers/settings.h"

namespace commands {

void SetTexts(cli::Command& node, const models::Command& record) {
  node.use = std::string(record.Use);
  node.short_desc = std::string(record.Short);
  node.example = std::string(record.Example);
}

void AddGroup(cli::Command& group, const models::Command& record, std::initializer_list<Leaf> leaves) {
  SetTexts(group, record);
  for (const Leaf& leaf : leaves) SetTexts(leaf.node, leaf.record);
  for (const Leaf& leaf : leaves) {
    // The elements of an initializer_list are const, so the actions are copied into the nodes.
    leaf.node.run_e = leaf.run_e;
    leaf.node.run = leaf.run;
  }
  std::vector<cli::Command*> nodes;
  for (const Leaf& leaf : leaves) nodes.push_back(&leaf.node);
  rootCmd.AddCommand(group);
  helpers::AddSubCommands(group, nodes);
  for (const Leaf& leaf : leaves) {
    if (leaf.flags) helpers::AddFlags(leaf.node, *leaf.flags);
  }
}

cli::ActionE PathAddressed(const models::Command& record, PathRoute route, PathAction act) {
  // The record is held by reference and the route by views, so both the record and the route's
  // texts must outlive the node's action.
  return [&record, route, act = std::move(act)](cli::Command& cmd, const cli::Args&) -> cli::Error {
    // Binding comes first so that the settings lookup below can see the remote-path given as a
    // flag.
    if (cli::Error error = helpers::BindAndCheckFlags(cmd, record.RequiredFlags)) return error;
    auto url = helpers::RemotePathAddress(helpers::Settings().GetString("remote-path"), route.twoSlashWord,
                                          route.threeSlashWord);
    if (!url) helpers::Fatalln(route.invalidPath);
    act(cmd, record, *url);
    return std::nullopt;
  };
}

}  // namespace commands
