#include "commands/node.h"
#include "commands/root.h"
#include "helpers/settings.h"
#include "models/flag.h"

namespace commands {

cli::Command runCmd;
cli::Command runFilterCmd;

namespace {

cli::Error RunFilter(cli::Command&, const cli::Args&) {
  return "run filter is not available in this build yet";
}

}  // namespace

void InitRun() {
  SetTexts(runCmd, models::RunCmd);
  SetTexts(runFilterCmd, models::RunFilterCmd);
  runFilterCmd.run_e = RunFilter;

  rootCmd.AddCommand(runCmd);
  helpers::AddSubCommands(runCmd, {&runFilterCmd});
  helpers::AddFlags(runFilterCmd, models::RunFilterFlags);
}

}  // namespace commands
