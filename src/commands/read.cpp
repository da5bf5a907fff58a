/*
 * Wires the read group, whose leaves fetch JSON from the service and print it in the result
 * envelope. Details and files get their address from PathAddressed and share FetchObject, while
 * ReadModels checks its flags and builds its own address. Both ways end in FetchAndPrint with a
 * decoder that fits the answer.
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

cli::Command readCmd;
cli::Command readDetailsCmd;
cli::Command readFilesCmd;
cli::Command readModelsCmd;

namespace {

// Fatal message of read details for a remote path without a leading "/".
constexpr std::string_view kInvalidDetailsPath = "invalid remote-path (/{itemId}/{categoryId}";

// Fits FetchAndPrint to the PathAction signature by fixing the decoder to the one for a single
// object.
void FetchObject(cli::Command& cmd, const models::Command& record, const std::string& url) {
  FetchAndPrint(cmd, record, url, helpers::UnmarshalJSONToMap);
}

cli::Error ReadModels(cli::Command& cmd, const cli::Args&) {
  const models::Command& record = models::ReadModelsCmd;
  if (cli::Error error = helpers::BindAndCheckFlags(cmd, record.RequiredFlags)) return error;
  std::string remoteType = helpers::Settings().GetString("remote-type");
  std::string url = helpers::ServiceBaseAddress();
  // At most one of these matches, so one suffix at most is added: "presets" gives the base address
  // followed by /aql/presets. Another type leaves the base address as it is.
  if (remoteType == "presets") url += "/aql/presets";
  if (remoteType == "categories") url += "/categories";
  if (remoteType == "compotypes") url += "/compotypes";
  FetchAndPrint(cmd, record, url, helpers::UnmarshalJSONToSliceOfMap);
  return std::nullopt;
}

}  // namespace

// For read files, a path such as /item/category goes to /entries and /item/category/file goes to
// /entry.
void InitRead() {
  AddGroup(readCmd, models::ReadCmd,
           {
               {readDetailsCmd, models::ReadDetailsCmd,
                PathAddressed(models::ReadDetailsCmd, {"/meta", "", kInvalidDetailsPath}, FetchObject), nullptr,
                &models::ReadDetailsFlags},
               {readFilesCmd, models::ReadFilesCmd,
                PathAddressed(models::ReadFilesCmd, {"/entries", "/entry", kInvalidRemotePath}, FetchObject), nullptr,
                &models::ReadFilesFlags},
               {readModelsCmd, models::ReadModelsCmd, ReadModels, nullptr, &models::ReadModelsFlags},
           });
}

}  // namespace commands
