#include "helpers/settings.h"

#include <string>

namespace helpers {

void AddSubCommands(cli::Command& parentCmd, std::initializer_list<cli::Command*> subCommands) {
  for (cli::Command* child : subCommands) parentCmd.AddCommand(*child);
}

void AddFlags(cli::Command& cmd, models::FlagTable flags) {
  for (const models::Flag& flag : flags) {
    cmd.LocalFlags().AddText(std::string(flag.Name), std::string(flag.Short),
                             std::string(flag.Value), std::string(flag.Usage));
  }
}

}  // namespace helpers
