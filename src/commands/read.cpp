#include "commands/node.h"
#include "commands/root.h"
#include "helpers/settings.h"
#include "models/flag.h"

namespace commands {

cli::Command readCmd;
cli::Command readDetailsCmd;
cli::Command readFilesCmd;
cli::Command readModelsCmd;

namespace {

cli::Error ReadDetails(cli::Command&, const cli::Args&) {
  return "read details is not available in this build yet";
}

cli::Error ReadFiles(cli::Command&, const cli::Args&) {
  return "read files is not available in this build yet";
}

cli::Error ReadModels(cli::Command&, const cli::Args&) {
  return "read models is not available in this build yet";
}

}  // namespace

void InitRead() {
  SetTexts(readCmd, models::ReadCmd);
  SetTexts(readDetailsCmd, models::ReadDetailsCmd);
  SetTexts(readFilesCmd, models::ReadFilesCmd);
  SetTexts(readModelsCmd, models::ReadModelsCmd);
  readDetailsCmd.run_e = ReadDetails;
  readFilesCmd.run_e = ReadFiles;
  readModelsCmd.run_e = ReadModels;

  rootCmd.AddCommand(readCmd);
  helpers::AddSubCommands(readCmd, {&readDetailsCmd, &readFilesCmd, &readModelsCmd});
  helpers::AddFlags(readDetailsCmd, models::ReadDetailsFlags);
  helpers::AddFlags(readFilesCmd, models::ReadFilesFlags);
  helpers::AddFlags(readModelsCmd, models::ReadModelsFlags);
}

}  // namespace commands
