/*
 * Wires the run group and its filter leaf, which sends an AQL filter to the service as a query and
 * prints the list it answers with. The filter is read from the settings after the flags are bound.
 */
#include <string>

#include "commands/node.h"
#include "commands/result.h"
#include "commands/root.h"
#include "helpers/http.h"
#include "helpers/json.h"
#include "helpers/settings.h"
#include "models/flag.h"

namespace commands {

cli::Command runCmd;
cli::Command runFilterCmd;

namespace {

cli::Error RunFilter(cli::Command& cmd, const cli::Args&) {
  const models::Command& record = models::RunFilterCmd;
  if (cli::Error error = helpers::BindAndCheckFlags(cmd, record.RequiredFlags)) return error;
  std::string filter = helpers::Settings().GetString("aql-filter");
  // The filter becomes the value of one query parameter, so it is escaped before it joins the
  // address.
  FetchAndPrint(cmd, record, helpers::ServiceBaseAddress() + "/aql?query=" + helpers::QueryEscape(filter),
                helpers::UnmarshalJSONToSliceOfMap);
  return std::nullopt;
}

}  // namespace

void InitRun() {
  AddGroup(runCmd, models::RunCmd, {{runFilterCmd, models::RunFilterCmd, RunFilter, nullptr, &models::RunFilterFlags}});
}

}  // namespace commands
