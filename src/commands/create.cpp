#include "commands/node.h"
#include "commands/root.h"
#include "helpers/http.h"
#include "helpers/json.h"
#include "helpers/log.h"
#include "helpers/settings.h"
#include "models/flag.h"

namespace commands {

cli::Command createCmd;
cli::Command createDownloadCmd;

namespace {

cli::Error CreateDownload(cli::Command& cmd, const cli::Args&) {
  const models::Command& record = models::CreateDownloadCmd;
  if (cli::Error error = helpers::BindAndCheckFlags(cmd, record.RequiredFlags)) return error;
  std::string localPath = helpers::Settings().GetString("local-path");
  auto url = helpers::RemotePathAddress(helpers::Settings().GetString("remote-path"), "/zip", "/bin");
  if (!url) helpers::Fatalln("invalid remote-path (/{itemId}/{categoryId} or /{itemId}/{categoryId}/{fileId}>)");
  helpers::SaveResult saved = helpers::MakeGetRequestAndSaveBinary(*url, localPath);
  if (saved.error) helpers::Fatalln(*saved.error);
  json::Value payload = json::Value::Object();
  payload.Set("filename", saved.path);
  helpers::MarshalAndPrint(
      helpers::GenerateCommandResultData({cmd.parent()->use, cmd.use}, record.RequiredFlags, payload, "done"),
      silent);
  return std::nullopt;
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
