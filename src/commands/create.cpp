#include <utility>

#include "commands/node.h"
#include "commands/result.h"
#include "commands/root.h"
#include "helpers/http.h"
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
  if (!url) helpers::Fatalln(kInvalidRemotePath);
  helpers::SaveResult saved = helpers::MakeGetRequestAndSaveBinary(*url, localPath);
  if (saved.error) helpers::Fatalln(*saved.error);
  json::Value payload = json::Value::Object();
  payload.Set("filename", saved.path);
  PrintResult(cmd, record, std::move(payload));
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
