#include <string>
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

void CreateDownload(cli::Command& cmd, const models::Command& record, const std::string& url) {
  std::string localPath = helpers::Settings().GetString("local-path");
  // A quiet run is quiet on the terminal too.
  base::Result<std::string, helpers::SaveFailure> saved =
      helpers::MakeGetRequestAndSaveBinary(url, localPath,
                                           silent ? helpers::Progress::kNone : helpers::Progress::kOnTerminal);
  if (!saved.ok()) helpers::Fatalln(saved.error().message);
  json::Value payload = json::Value::Object();
  payload.Set("filename", *saved);
  PrintResult(cmd, record, std::move(payload));
}

}  // namespace

// A remote path with two slashes goes to the /zip endpoint and one with three to /bin.
void InitCreate() {
  AddGroup(createCmd, models::CreateCmd,
           {
               {createDownloadCmd, models::CreateDownloadCmd,
                PathAddressed(models::CreateDownloadCmd, {"/zip", "/bin", kInvalidRemotePath}, CreateDownload), nullptr,
                &models::CreateDownloadFlags},
           });
}

}  // namespace commands
