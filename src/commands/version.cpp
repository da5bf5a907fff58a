/*
 * Wires the version group, whose two leaves print a version in the usual result envelope without
 * asking the service. Both share PrintVersion and differ in where the version comes from and in
 * whether flags are checked first.
 */
#include <string_view>
#include <utility>

#include "commands/node.h"
#include "commands/result.h"
#include "commands/root.h"
#include "helpers/settings.h"
#include "json/value.h"
#include "models/agent.h"
#include "models/flag.h"

namespace commands {

cli::Command versionCmd;
cli::Command versionApiCmd;
cli::Command versionCliCmd;

namespace {

// Prints the envelope of a version command: no errors and `version`.
void PrintVersion(const cli::Command& cmd, const models::Command& record, std::string_view version) {
  json::Value body = json::Value::Object();
  body.Set("errors", json::Value::Array());
  body.Set("version", version);
  PrintResult(cmd, record, std::move(body));
}

// Needs the error-returning kind of action because the flag check can fail; the version itself is
// a constant.
cli::Error VersionApi(cli::Command& cmd, const cli::Args&) {
  if (cli::Error error = helpers::BindAndCheckFlags(cmd, models::VersionApiCmd.RequiredFlags)) return error;
  PrintVersion(cmd, models::VersionApiCmd, "3.0.0");
  return std::nullopt;
}

void VersionCli(cli::Command& cmd, const cli::Args&) {
  // Read when the command runs, by which time Execute has called FormUserAgentHttpHeader.
  PrintVersion(cmd, models::VersionCliCmd, models::UserAgent.Version);
}

}  // namespace

void InitVersion() {
  AddGroup(versionCmd, models::VersionCmd,
           {
               {versionApiCmd, models::VersionApiCmd, VersionApi, nullptr, &models::VersionApiFlags},
               {versionCliCmd, models::VersionCliCmd, nullptr, VersionCli},
           });
}

}  // namespace commands
