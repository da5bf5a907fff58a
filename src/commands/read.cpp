#include "commands/node.h"
#include "commands/result.h"
#include "commands/root.h"
#include "helpers/http.h"
#include "helpers/json.h"
#include "helpers/log.h"
#include "helpers/settings.h"
#include "models/flag.h"

namespace commands {

cli::Command readCmd;
cli::Command readDetailsCmd;
cli::Command readFilesCmd;
cli::Command readModelsCmd;

namespace {

cli::Error ReadDetails(cli::Command& cmd, const cli::Args&) {
  const models::Command& record = models::ReadDetailsCmd;
  if (cli::Error error = helpers::BindAndCheckFlags(cmd, record.RequiredFlags)) return error;
  auto url = helpers::RemotePathAddress(helpers::Settings().GetString("remote-path"), "/meta", "");
  if (!url) helpers::Fatalln("invalid remote-path (/{itemId}/{categoryId}");
  FetchAndPrint(cmd, record, *url, helpers::UnmarshalJSONToMap);
  return std::nullopt;
}

cli::Error ReadFiles(cli::Command& cmd, const cli::Args&) {
  const models::Command& record = models::ReadFilesCmd;
  if (cli::Error error = helpers::BindAndCheckFlags(cmd, record.RequiredFlags)) return error;
  auto url = helpers::RemotePathAddress(helpers::Settings().GetString("remote-path"), "/entries", "/entry");
  if (!url) helpers::Fatalln(kInvalidRemotePath);
  FetchAndPrint(cmd, record, *url, helpers::UnmarshalJSONToMap);
  return std::nullopt;
}

cli::Error ReadModels(cli::Command& cmd, const cli::Args&) {
  const models::Command& record = models::ReadModelsCmd;
  if (cli::Error error = helpers::BindAndCheckFlags(cmd, record.RequiredFlags)) return error;
  std::string remoteType = helpers::Settings().GetString("remote-type");
  std::string url = helpers::ServiceBaseAddress();
  if (remoteType == "presets") url += "/aql/presets";
  if (remoteType == "categories") url += "/categories";
  if (remoteType == "compotypes") url += "/compotypes";
  FetchAndPrint(cmd, record, url, helpers::UnmarshalJSONToSliceOfMap);
  return std::nullopt;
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
