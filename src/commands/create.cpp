#include "commands/node.h"
#include "commands/root.h"
#include "helpers/settings.h"
#include "models/flag.h"

namespace commands {

cli::Command createCmd;
cli::Command createDownloadCmd;

namespace {

cli::Error CreateDownload(cli::Command&, const cli::Args&) {
  return "create download is not available in this build yet";
}

}  // namespace

void InitCreate() {
  SetTexts(createCmd, models::CreateCmd);
  SetTexts(createDownloadCmd, models::CreateDownloadCmd);
  createDownloadCmd.run_e = CreateDownload;

  rootCmd.AddCommand(createCmd);
  helpers::AddSubCommands(createCmd, {&createDownloadCmd});
  helpers::AddFlags(createDownloadCmd, models::CreateDownloadFlags);
}

}  // namespace commands
