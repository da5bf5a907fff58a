#include "commands/node.h"
#include "commands/root.h"
#include "helpers/http.h"
#include "helpers/json.h"
#include "helpers/log.h"
#include "helpers/settings.h"
#include "models/flag.h"
#include "net/url.h"

namespace commands {

cli::Command runCmd;
cli::Command runFilterCmd;

namespace {

cli::Error RunFilter(cli::Command& cmd, const cli::Args&) {
  const models::Command& record = models::RunFilterCmd;
  if (cli::Error error = helpers::BindAndCheckFlags(cmd, record.RequiredFlags)) return error;
  std::string filter = helpers::Settings().GetString("aql-filter");
  helpers::GetResult answer =
      helpers::MakeGetRequest(helpers::ServiceBaseAddress() + "/aql?query=" + net::QueryEscape(filter));
  if (answer.error) helpers::Fatalln(*answer.error);
  helpers::MarshalAndPrint(helpers::GenerateCommandResultData({cmd.parent()->use, cmd.use}, record.RequiredFlags,
                                                              helpers::UnmarshalJSONToSliceOfMap(answer.body),
                                                              "done"),
                           silent);
  return std::nullopt;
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
