#include "commands/node.h"
#include "commands/root.h"
#include "helpers/settings.h"
#include "models/flag.h"

namespace commands {

cli::Command versionCmd;
cli::Command versionApiCmd;
cli::Command versionCliCmd;

namespace {

cli::Error VersionApi(cli::Command&, const cli::Args&) {
  return "version api is not available in this build yet";
}

void VersionCli(cli::Command&, const cli::Args&) {}

}  // namespace

void InitVersion() {
  SetTexts(versionCmd, models::VersionCmd);
  SetTexts(versionApiCmd, models::VersionApiCmd);
  SetTexts(versionCliCmd, models::VersionCliCmd);
  versionApiCmd.run_e = VersionApi;
  versionCliCmd.run = VersionCli;

  rootCmd.AddCommand(versionCmd);
  helpers::AddSubCommands(versionCmd, {&versionApiCmd, &versionCliCmd});
  helpers::AddFlags(versionApiCmd, models::VersionApiFlags);
}

}  // namespace commands
